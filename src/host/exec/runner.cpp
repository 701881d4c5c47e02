#include "host/exec/runner.h"

#include "host/machine.h"
#include "platform/dos.h"

namespace host {

std::string decode_command_tail(const uint8_t* tail) {
  if (!tail) return {};
  size_t n = tail[0];
  if (n > 126) n = 126;
  std::string text;
  for (size_t i = 0; i < n && tail[1 + i] != 0x0D; ++i) text += static_cast<char>(tail[1 + i]);
  return text;
}

std::vector<std::string> split_arguments(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

bool looks_like_dos_path(std::string_view word) {
  if (word.size() >= 2 && word[1] == ':' &&
      ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z')))
    return true;
  return word.find('\\') != std::string_view::npos;
}

ProgramRunner::ProgramRunner(Machine& machine) : machine_(machine) {}
ProgramRunner::~ProgramRunner() = default;

uint16_t ProgramRunner::exec(const char* dos_path, const void* parameter_block) {
  (void)dos_path;
  (void)parameter_block;
  return DOSERR_INVALID_FORMAT;  // the pty runner lands in the next commit
}

uint16_t ProgramRunner::run_host(const std::string&, const std::vector<std::string>&,
                                 const std::string&) {
  return DOSERR_INVALID_FORMAT;
}

std::string ProgramRunner::translate_argument(const std::string& word) { return word; }

}  // namespace host
