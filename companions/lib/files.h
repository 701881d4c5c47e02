// Reading and writing the small files the companions edit. Writes go to a
// temporary file beside the target that is then renamed over it, so an
// interrupted save never leaves a half-written file behind.
#pragma once
#include <optional>
#include <string>

namespace companion {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_text_file(const std::string& path);
// Replaces `path` with `content`. On failure returns a message for the user
// and leaves the old file as it was; "" on success. Refused on a read-only
// drive of the run's drive map and outside its drives.
std::string write_file_atomically(const std::string& path, const std::string& content);
// The entry of `dir` whose name equals `name` without regard to case (the
// shell matches names that way), or `dir/name` when there is none.
std::string find_case_insensitive(const std::string& dir, const std::string& name);

}  // namespace companion
