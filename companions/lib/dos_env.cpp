#include "dos_env.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace companion {

std::unique_ptr<host::DosKernel> kernel_from_environment() {
  host::Options options;
  if (const char* map = std::getenv("ORVANDEL_DRIVES")) options.drives = host::parse_drive_map(map);
  if (const char* path = std::getenv("ORVANDEL_DOSPATH")) options.path = path;
  std::error_code ec;
  options.host_cwd = std::filesystem::current_path(ec).string();
  auto dos = std::make_unique<host::DosKernel>(options, nullptr);
  const char* dir = std::getenv("ORVANDEL_DOSDIR");
  if (dir && std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':') {
    dos->select_drive(static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(dir[0])) - 'A'));
    dos->change_directory(dir);
  }
  return dos;
}

std::string resolve_path(host::DosKernel& dos, const std::string& word) {
  const bool dos_form = word.find('\\') != std::string::npos ||
                        (word.size() >= 2 && word[1] == ':' &&
                         std::isalpha(static_cast<unsigned char>(word[0])));
  if (!dos_form) return word;
  uint16_t error = 0;
  auto host = dos.host_path(word.c_str(), &error, false);
  return host ? *host : "";
}

}  // namespace companion
