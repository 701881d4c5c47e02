/*
 * Carries requests about the engine's window, as newline-ended text over a Unix socket pair,
 * between the shell and a program it started. On the shell's side serve() drains the socket into a
 * buffer that outlives the call and hands each complete line to answer(), which calls the frontend
 * and replies only to "place". The program's side takes its descriptor from the environment and
 * sends one line per call; only place() waits for a reply. The running flag records whether the
 * window must still be taken back, on "end" or in the destructor.
 */
#include "host/exec/engine_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/frontend.h"

namespace host {

namespace {

// How long the program waits for the shell's answer: the shell serves the
// channel on every pass of its loop, well within this.
constexpr int kAnswerWaitMs = 2000;

// MSG_NOSIGNAL turns a send to a closed peer into an ignored error; without it the SIGPIPE would
// by default end the process.
void send_line(int fd, const std::string& line) {
  const std::string text = line + "\n";
  (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

}  // namespace

EngineChannel::EngineChannel(Frontend& frontend) : frontend_(frontend) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) fds_[0] = fds_[1] = -1;
  // Only the shell's end is non-blocking, because serve() reads until nothing is left and must not
  // stall its caller; place() bounds its wait on the other end with poll().
  if (fds_[1] >= 0) ::fcntl(fds_[1], F_SETFL, ::fcntl(fds_[1], F_GETFL) | O_NONBLOCK);
}

EngineChannel::~EngineChannel() {
  if (running_) frontend_.take_back();
  close_program_end();
  if (fds_[1] >= 0) ::close(fds_[1]);
}

void EngineChannel::close_program_end() {
  if (fds_[0] >= 0) ::close(fds_[0]);
  fds_[0] = -1;
}

void EngineChannel::serve() {
  if (fds_[1] < 0) return;
  char buffer[256];
  for (ssize_t n; (n = ::recv(fds_[1], buffer, sizeof buffer, 0)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // nothing more for now, or the program has gone
    }
    pending_.append(buffer, static_cast<size_t>(n));
    // A line beyond reason is no request of ours.
    if (pending_.size() > 4096) pending_.clear();
  }
  // An unfinished line stays for the next call: after "place\nbeg" the place is answered and "beg"
  // waits for its rest.
  for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    const std::string request = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    answer(request);
  }
}

void EngineChannel::answer(const std::string& request) {
  if (request == "place") {
    const auto place = frontend_.guest_place();
    char line[96];
    if (place)
      std::snprintf(line, sizeof line, "place %d %d %d %d", place->x, place->y, place->width, place->height);
    send_line(fds_[1], place ? line : "none");
  } else if (request.rfind("begin ", 0) == 0) {
    char* end = nullptr;
    const long pid = std::strtol(request.c_str() + 6, &end, 10);
    if (end && *end == '\0' && pid > 0) {
      running_ = true;
      frontend_.hand_over(static_cast<pid_t>(pid));
    }
  } else if (request == "end") {
    if (running_) frontend_.take_back();
    running_ = false;
  }
}

EngineChannelClient EngineChannelClient::from_environment() {
  EngineChannelClient client;
  if (const char* fd = std::getenv("ORVANDEL_ENGINE_FD"); fd && *fd) {
    char* end = nullptr;
    const long n = std::strtol(fd, &end, 10);
    // The fcntl() call refuses a number that is well formed but names no open descriptor in this
    // process.
    if (end && *end == '\0' && n >= 0 && n < 1 << 20 && ::fcntl(static_cast<int>(n), F_GETFD) >= 0)
      client.fd_ = static_cast<int>(n);
  }
  return client;
}

std::optional<EnginePlace> EngineChannelClient::place() const {
  if (fd_ < 0) return std::nullopt;
  send_line(fd_, "place");
  std::string reply;
  while (reply.find('\n') == std::string::npos && reply.size() < 256) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, kAnswerWaitMs) <= 0) return std::nullopt;
    char buffer[128];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    reply.append(buffer, static_cast<size_t>(n));
  }
  EnginePlace place;
  // "none" fails the scan, so it ends as no place, like an empty rectangle.
  if (std::sscanf(reply.c_str(), "place %d %d %d %d", &place.x, &place.y, &place.width, &place.height) != 4 ||
      place.width <= 0 || place.height <= 0)
    return std::nullopt;
  return place;
}

void EngineChannelClient::begin(pid_t engine) const {
  if (fd_ >= 0) send_line(fd_, "begin " + std::to_string(engine));
}

void EngineChannelClient::end() const {
  if (fd_ >= 0) send_line(fd_, "end");
}

}  // namespace host
