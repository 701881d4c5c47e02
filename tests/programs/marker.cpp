// Test program: appends one line, "ran" and its arguments, to MARKER.TXT in
// its working directory, so a test can count how often it was started and
// see where, then exits without touching the screen.
#include <cstdio>

int main(int argc, char** argv) {
  std::FILE* out = std::fopen("MARKER.TXT", "a");
  if (!out) return 1;
  std::fputs("ran", out);
  for (int i = 1; i < argc; ++i) std::fprintf(out, " %s", argv[i]);
  std::fputs("\n", out);
  return std::fclose(out) == 0 ? 0 : 1;
}
