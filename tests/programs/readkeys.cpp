// Test program: switches its terminal to raw mode, says "ready", reads the
// number of bytes given as its argument (default 1) and prints them in hex.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 1;
  termios saved{}, raw{};
  tcgetattr(0, &saved);
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  std::printf("ready\r\n");
  std::fflush(stdout);
  std::printf("keys:");
  for (int i = 0; i < count; ++i) {
    unsigned char c;
    if (read(0, &c, 1) != 1) break;
    std::printf(" %02x", c);
  }
  std::printf("\r\n");
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
