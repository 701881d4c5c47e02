// The front-end of no window: no host input, no picture, sleeps when asked.
#include <chrono>
#include <thread>

#include "host/frontend.h"

namespace host {

namespace {

class HeadlessFrontend final : public Frontend {
 public:
  bool pump(Machine&) override { return false; }
  void present(Adapter&) override {}
  // Nothing can arrive here, so "until input" is a long sleep.
  void wait(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds < 0 ? 1000 : milliseconds));
  }
};

}  // namespace

std::unique_ptr<Frontend> make_headless_frontend() { return std::make_unique<HeadlessFrontend>(); }

}  // namespace host
