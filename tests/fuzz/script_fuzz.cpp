// The script language: any text either parses into commands or is refused
// with a ScriptError naming one of its lines.
#include <string_view>

#include "fuzz_support.h"
#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int line_count = 1;
  for (char c : text) line_count += c == '\n';
  try {
    auto player = host::ScriptPlayer::parse(text);
    int previous = 1;
    for (const auto& command : player->commands()) {
      if (command.line < previous || command.line > line_count)
        fuzz::fail("a command's line number is out of order", text);
      previous = command.line;
    }
  } catch (const host::ScriptError& error) {
    if (error.line < 1 || error.line > line_count) fuzz::fail("an error names no line", text);
  }
  return 0;
}
