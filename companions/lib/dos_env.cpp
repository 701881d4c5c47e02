#include "dos_env.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "files.h"

namespace companion {

std::unique_ptr<host::DosKernel> kernel_from_environment() {
  host::Options options;
  if (const char* map = std::getenv("ORVANDEL_DRIVES")) options.drives = host::parse_drive_map(map);
  if (const char* path = std::getenv("ORVANDEL_DOSPATH")) options.path = path;
  std::error_code ec;
  options.host_cwd = std::filesystem::current_path(ec).string();
  auto dos = std::make_unique<host::DosKernel>(options, nullptr);
  // Started by the file manager's Delete: what we delete goes to the Trash.
  if (const char* trash = std::getenv("ORVANDEL_TRASH"); trash && std::string_view(trash) == "1")
    dos->set_user_deletes(true);
  // The names the shell handed out, so an alias names here what it names there.
  if (const char* names = std::getenv("ORVANDEL_NAMES"); names && *names) {
    if (auto text = read_text_file(names); text && text->size() <= (16u << 20)) dos->adopt_names_table(*text);
  }
  // The runner starts us in the host directory of its current directory:
  // that directory is current here, on the drive the runner named. Its DOS
  // text is never looked up again, since our name tables are our own.
  const char* dir = std::getenv("ORVANDEL_DOSDIR");
  int drive = -1;
  if (dir && std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':')
    drive = std::toupper(static_cast<unsigned char>(dir[0])) - 'A';
  if (!options.host_cwd.empty()) dos->set_current_host_directory(options.host_cwd, drive);
  return dos;
}

std::string write_refusal(host::DosKernel& dos, const std::string& host_path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(host_path, ec).lexically_normal();
  const std::string shown = dos.dos_path(p.string());
  using Change = host::DosKernel::Change;
  switch (shown.empty() ? Change::kOffMap : dos.change_verdict(p.string())) {
    case Change::kOffMap: return "Access denied - " + p.string() + " is on no drive";
    case Change::kReadOnlyDrive: return "Write protect error - " + shown + " is on a read-only drive";
    case Change::kReadOnlyArea:
      return "Write protect error - " + shown +
             " is read-only (C: is writable only in your home, the runtime and the temporary directory)";
    case Change::kAllowed: break;
  }
  return "";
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

std::string shown_path(host::DosKernel& dos, const std::string& host_path, const std::string& word) {
  std::string dos_form = dos.dos_path(host_path);
  return dos_form.empty() ? word : dos_form;
}

}  // namespace companion
