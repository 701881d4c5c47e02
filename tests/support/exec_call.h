// 4B00h as the launcher makes it, for tests of the program runner: the
// command tail and the parameter block in emulated memory below 1 MB.
#pragma once
#include <cstdint>

namespace testing_support {

// Starts `path` with the command tail `args` (at most 126 characters) on
// the attached machine; the DOS error code of the start, 0 when it ran.
uint16_t exec_with_tail(const char* path, const char* args);

}  // namespace testing_support
