// Test program: prints each argument in brackets, its working directory and
// the drive map it was given, then exits.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) std::printf("cwd=%s\n", cwd);
  const char* drives = std::getenv("ORVANDEL_DRIVES");
  std::printf("drives=%s\n", drives ? drives : "(none)");
  const char* term = std::getenv("TERM");
  std::printf("term=%s\n", term ? term : "(none)");
  return 3;  // a status nobody should report
}
