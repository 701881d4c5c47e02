// DOS paths to host paths. The DOS side is resolved lexically first (`..`
// stops at the drive's root), then each component is looked up in the name
// table of the host directory reached so far.
#include <sys/stat.h>

#include <cstring>
#include <string_view>

#include "host/dos/internal.h"

namespace host {

std::string ResolvedPath::dos_directory() const {
  std::string out;
  for (const std::string& c : components) {
    if (!out.empty()) out += '\\';
    out += c;
  }
  return out;
}

std::string ResolvedPath::dos_full() const {
  std::string dir = dos_directory();
  if (last.empty()) return dir;
  return dir.empty() ? last : dir + "\\" + last;
}

std::string join_host(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == "/") return "/" + name;
  return dir + "/" + name;
}

uint16_t DosKernel::resolve(const char* dos_path, Want want, ResolvedPath* out) {
  if (!dos_path) return DOSERR_PATH_NOT_FOUND;
  size_t length = std::strlen(dos_path);
  if (length == 0 || length > kMaxPathInput) return DOSERR_PATH_NOT_FOUND;
  std::string_view path(dos_path, length);

  uint8_t drive = current_drive_;
  if (path.size() >= 2 && path[1] == ':') {
    int letter = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
    if (letter < 0 || letter >= 26) return DOSERR_INVALID_DRIVE;
    drive = static_cast<uint8_t>(letter);
    path.remove_prefix(2);
  }
  if (uint16_t error = ensure_ready(drive, Access::kRead)) return error;

  // Split into raw components; the last one is set apart unless the path
  // ends in a separator or names "." or "..".
  auto is_sep = [](char c) { return c == '\\' || c == '/'; };
  std::vector<std::string> raw;
  bool absolute = !path.empty() && is_sep(path[0]);
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_sep(path[i])) {
      if (i > start) raw.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string last_raw;
  bool trailing = path.empty() || is_sep(path.back());
  if (!trailing && !raw.empty() && raw.back() != "." && raw.back() != "..") {
    last_raw = raw.back();
    raw.pop_back();
  }

  // Each component with its host name, known for the current directory's
  // (it is held as a host directory) and looked up for the rest.
  std::vector<std::string> components, hosts;
  if (!absolute) {
    const std::string& cur = drives_[drive].directory;
    size_t s = 0;
    for (size_t i = 0; i <= cur.size(); ++i) {
      if (i == cur.size() || cur[i] == '\\') {
        if (i > s) components.push_back(cur.substr(s, i - s));
        s = i + 1;
      }
    }
    hosts = drives_[drive].directory_hosts;
    hosts.resize(components.size());
  }
  for (const std::string& c : raw) {
    if (c == ".") continue;
    if (c == "..") {
      if (!components.empty()) {
        components.pop_back();
        hosts.pop_back();
      }
      continue;
    }
    auto name = dos_component(c, false);
    if (!name) return DOSERR_PATH_NOT_FOUND;
    components.push_back(*name);
    hosts.emplace_back();
  }

  // With an existing target the last directory component is the target.
  std::string last, last_host;
  if (want == Want::kExisting) {
    if (!last_raw.empty()) {
      auto name = dos_component(last_raw, false);
      if (!name) return DOSERR_FILE_NOT_FOUND;
      last = *name;
    } else if (!components.empty()) {
      last = components.back();
      last_host = hosts.back();
      components.pop_back();
      hosts.pop_back();
    }
  } else if (!last_raw.empty()) {
    if (auto name = dos_component(last_raw, false)) last = *name;
  }

  out->drive = drive;
  out->last_raw = last_raw;
  out->last = last;
  std::string host = root_path(drive);
  for (size_t i = 0; i < components.size(); ++i) {
    if (hosts[i].empty()) {
      auto table = names_->table(host);
      const NamedEntry* e = table ? table->find(components[i]) : nullptr;
      if (!e || !e->is_dir) return DOSERR_PATH_NOT_FOUND;
      note_resolved(*e);
      hosts[i] = e->host_name;
    }
    host = join_host(host, hosts[i]);
  }
  out->components = components;
  out->host_components = hosts;
  out->host_parent = host;
  if (out->dos_directory().size() > kMaxDirectory) return DOSERR_PATH_NOT_FOUND;

  if (last.empty()) {
    out->exists = want == Want::kExisting || last_raw.empty();
    out->is_dir = out->exists;
    out->host = host;
    return 0;
  }
  auto table = names_->table(host);
  if (!table) return DOSERR_PATH_NOT_FOUND;
  if (!last_host.empty()) {
    // The current directory itself: it is what it was set to.
    struct stat st;
    std::string full = join_host(host, last_host);
    if (::stat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DOSERR_FILE_NOT_FOUND;
    out->exists = out->is_dir = true;
    out->host = full;
  } else if (const NamedEntry* e = table->find(last)) {
    note_resolved(*e);
    out->exists = true;
    out->is_dir = e->is_dir;
    out->host = join_host(host, e->host_name);
  } else {
    if (want == Want::kExisting) return DOSERR_FILE_NOT_FOUND;
    // A new entry keeps the case it was written in; lookups ignore case.
    std::string name = dos_component(last_raw, false, KeepCase::kYes).value_or(last);
    // Made under an alias the run handed out for a long host name, it gets
    // that long name, unless the long name is taken here.
    struct stat st;
    if (auto long_name = long_name_of(last); long_name && ::lstat(join_host(host, *long_name).c_str(), &st) != 0)
      name = *long_name;
    // A name no entry answers to never reaches a host entry that answers
    // to another (a stale alias whose text a host file has).
    if (::lstat(join_host(host, name).c_str(), &st) == 0) return DOSERR_FILE_NOT_FOUND;
    out->host = join_host(host, name);
  }
  return 0;
}

void DosKernel::note_resolved(const NamedEntry& e) {
  if (is_alias(e)) alias_resolved_[e.dos_name] = e.host_name;
}

std::optional<std::string> DosKernel::long_name_of(const std::string& dos_name) const {
  if (dos_name.find('~') == std::string::npos) return std::nullopt;  // every alias has its ~N
  if (auto it = alias_resolved_.find(dos_name); it != alias_resolved_.end()) return it->second;
  return names_->sole_host_name_of(dos_name);
}

void DosKernel::name_created(const ResolvedPath& r) {
  names_->name_new_entry(r.host_parent, r.host.substr(r.host.rfind('/') + 1), r.last);
}

}  // namespace host
