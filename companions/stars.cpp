// STARS.EXE: a screensaver for the text screen. Stars fly out from the
// middle of the 80 x 25 screen until a key is pressed, the mouse moves or a
// button is clicked. A terminal passes neither a modifier alone nor the
// mouse, so the virtual PC also reports every press and motion on the input
// channel it names in ORVANDEL_INPUT_FD; the first byte there ends the show.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <random>

namespace {

struct Star {
  double x, y, dx, dy;
  int age;
};

void place(Star& s, std::mt19937& rng) {
  std::uniform_real_distribution<double> angle(0, 6.2831853), speed(0.2, 1.2);
  const double a = angle(rng), v = speed(rng);
  s = {40, 12, v * std::cos(a) * 2.0, v * std::sin(a), 0};
}

// The input channel's descriptor, or -1 without one.
int input_channel() {
  const char* text = std::getenv("ORVANDEL_INPUT_FD");
  if (!text || !*text) return -1;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  if (*end || fd < 0 || fd > 65535 || ::fcntl(static_cast<int>(fd), F_GETFD) < 0) return -1;
  return static_cast<int>(fd);
}

}  // namespace

int main() {
  const int channel = input_channel();
  termios saved{};
  const bool tty = ::tcgetattr(0, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(0, TCSANOW, &raw);
  }
  std::mt19937 rng(12345);
  Star stars[60];
  for (Star& s : stars) {
    place(s, rng);
    s.age = static_cast<int>(rng() % 20);
  }
  std::printf("\x1b[?25l\x1b[40m\x1b[2J");
  for (;;) {
    for (Star& s : stars) {
      int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
      std::printf("\x1b[%d;%dH ", y + 1, x + 1);
      s.x += s.dx;
      s.y += s.dy;
      ++s.age;
      x = static_cast<int>(s.x);
      y = static_cast<int>(s.y);
      if (x < 0 || x > 79 || y < 0 || y > 24) {
        place(s, rng);
        continue;
      }
      const char* look = s.age < 6 ? "\x1b[90m." : s.age < 14 ? "\x1b[37m+" : "\x1b[97m*";
      std::printf("\x1b[%d;%dH%s", y + 1, x + 1, look);
    }
    std::fflush(stdout);
    pollfd in[2] = {{0, POLLIN, 0}, {channel, POLLIN, 0}};
    if (::poll(in, channel >= 0 ? 2 : 1, 80) > 0) {
      char c;
      (void)!::read(in[0].revents ? 0 : channel, &c, 1);
      break;
    }
  }
  std::printf("\x1b[0m\x1b[2J\x1b[H\x1b[?25h");
  std::fflush(stdout);
  if (tty) ::tcsetattr(0, TCSANOW, &saved);
  return 0;
}
