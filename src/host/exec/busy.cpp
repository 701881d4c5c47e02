#include "host/exec/busy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {

namespace {

// The text of a small /proc file into `buffer`; its length, 0 when unread.
size_t read_proc(const char* path, char* buffer, size_t size) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t n = ::read(fd, buffer, size - 1);
  ::close(fd);
  buffer[n > 0 ? n : 0] = '\0';
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// A /proc/PID/stat line: the state and the name (which may hold blanks and
// parentheses, so it ends at the last ')').
bool read_stat(pid_t pid, char* state, std::string* name) {
  char path[64], line[512];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  if (!read_proc(path, line, sizeof line)) return false;
  const char* open = std::strchr(line, '(');
  const char* close = std::strrchr(line, ')');
  if (!open || !close || close < open || std::sscanf(close + 1, " %c", state) != 1) return false;
  name->assign(open + 1, close);
  return true;
}

// The children of `pid`'s main thread (Linux: /proc/PID/task/PID/children),
// which are those of a program that starts others from one thread.
void add_children(pid_t pid, std::vector<pid_t>* out) {
  char path[64], list[4096];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(pid),
                static_cast<int>(pid));
  if (!read_proc(path, list, sizeof list)) return;
  for (char* p = list; *p;) {
    char* end = nullptr;
    long child = std::strtol(p, &end, 10);
    if (end == p) break;
    out->push_back(static_cast<pid_t>(child));
    p = end;
  }
}

}  // namespace

bool program_tree_busy(pid_t root, const std::string& engine_name) {
  // Process names are cut to 15 characters.
  const std::string engine = engine_name.substr(engine_name.rfind('/') + 1).substr(0, 15);
  std::vector<pid_t> todo{root};
  for (size_t seen = 0; !todo.empty() && seen < 4096; ++seen) {
    const pid_t pid = todo.back();
    todo.pop_back();
    char state = 0;
    std::string name;
    if (!read_stat(pid, &state, &name)) continue;
    if (state == 'R' || state == 'D' || (!engine.empty() && name == engine)) return true;
    add_children(pid, &todo);
  }
  return false;
}

}  // namespace host
