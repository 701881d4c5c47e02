// Buffered streams with DOS semantics over host files. Text mode drops every
// CR and ends at Ctrl-Z on reading and writes LF as CR LF; binary mode
// passes bytes. Positions are always raw byte offsets.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "host/dos/internal.h"
#include "host/dos/scratch.h"

namespace host {
namespace {

constexpr uint8_t kFlagRead = 0x01, kFlagWrite = 0x02, kFlagEof = 0x10, kFlagBoth = 0x80;
constexpr int kCtrlZ = 0x1A;
constexpr size_t kReadBuffer = 16384;

struct Mode {
  char kind;  // 'r', 'w' or 'a'
  bool plus = false;
  bool binary = false;
};

std::optional<Mode> parse_mode(const char* text) {
  if (!text || !*text || !std::strchr("rwa", text[0])) return std::nullopt;
  Mode m{text[0]};
  bool seen_plus = false, seen_type = false;
  for (const char* p = text + 1; *p; ++p) {
    if (*p == '+' && !seen_plus) seen_plus = m.plus = true;
    else if ((*p == 'b' || *p == 't') && !seen_type) {
      seen_type = true;
      m.binary = *p == 'b';
    } else {
      return std::nullopt;
    }
  }
  return m;
}

const char* host_mode(const Mode& m) {
  switch (m.kind) {
    case 'r': return m.plus ? "r+b" : "rb";
    case 'w': return m.plus ? "w+b" : "wb";
    default: return m.plus ? "a+b" : "ab";
  }
}

// C streams need a flush or seek between reading and writing.
void switch_to(DosFile* f, DosFile::Last next) {
  if (f->last != DosFile::Last::kNone && f->last != next) std::fseek(f->fp, 0, SEEK_CUR);
  f->last = next;
}

uint16_t open_error(int host_errno) {
  switch (host_errno) {
    case ENOENT: return DOSERR_FILE_NOT_FOUND;
    case ENOTDIR: return DOSERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOSERR_TOO_MANY_FILES;
    case EROFS: return DOSERR_WRITE_PROTECT;
    default: return DOSERR_ACCESS_DENIED;
  }
}

// "w": the file is written into a scratch file beside it (scratch.h),
// which takes the old file's permissions and, where we may give it, its
// owner; a link there is replaced, not written through. Where the directory
// takes no new file but the file itself may be written (a file of ours in a
// directory that is not), it is written in place, as DOS would. Null with
// errno set when it cannot be opened.
std::FILE* open_anew(ScratchFiles& scratch, const ResolvedPath& r, const Mode& m, const struct stat* old,
                     std::string* scratch_path) {
  const int fd = scratch.create(r.host_parent, m.plus, old ? 0600 : 0666, scratch_path);
  if (fd < 0) {
    struct stat entry;
    if (old && (errno == EACCES || errno == EPERM) && ::lstat(r.host.c_str(), &entry) == 0 &&
        S_ISREG(entry.st_mode)) {
      scratch_path->clear();
      return std::fopen(r.host.c_str(), host_mode(m));
    }
    return nullptr;
  }
  if (old) {
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) (void)!::fchown(fd, old->st_uid, old->st_gid);
    (void)::fchmod(fd, old->st_mode & 07777);
  }
  std::FILE* fp = ::fdopen(fd, host_mode(m));
  if (!fp) {
    const int error = errno;
    ::close(fd);
    ::unlink(scratch_path->c_str());
    scratch.finished();
    scratch_path->clear();
    errno = error;
  }
  return fp;
}

}  // namespace

DosFile* DosKernel::fopen(const char* path, const char* mode) {
  auto m = parse_mode(mode);
  if (!m) {
    fail(DOSERR_INVALID_FUNCTION);
    return nullptr;
  }
  bool writes = m->kind != 'r' || m->plus;
  const bool anew = m->kind == 'w';  // replaced whole or not at all
  ResolvedPath r;
  if (uint16_t error = resolve(path, Want::kParent, &r)) {
    fail(error == DOSERR_INVALID_DRIVE ? uint16_t(DOSERR_PATH_NOT_FOUND) : error);
    return nullptr;
  }
  if (r.last.empty()) {
    fail(r.last_raw.empty() ? DOSERR_ACCESS_DENIED : DOSERR_PATH_NOT_FOUND);
    return nullptr;
  }
  struct stat st;
  if (r.exists) {
    if (r.is_dir || ::stat(r.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      fail(DOSERR_ACCESS_DENIED);  // directories, devices and pipes are not files here
      return nullptr;
    }
    if (writes && (host_attributes(r.host, "", st) & ATTR_READ_ONLY)) {
      fail(DOSERR_ACCESS_DENIED);
      return nullptr;
    }
    if (writes) {
      if (uint16_t error =
              ensure_writable(r.drive, "", area_of(r), r.host, anew ? Through::kEntry : Through::kLinks)) {
        fail(error);
        return nullptr;
      }
    }
  } else {
    if (m->kind == 'r') {
      fail(DOSERR_FILE_NOT_FOUND);
      return nullptr;
    }
    if (uint16_t error = ensure_writable(r.drive, r.host_parent, area_of(r))) {
      fail(error);
      return nullptr;
    }
  }
  std::FILE* fp = nullptr;
  int fd = -1;
  std::string scratch;
  if (anew) {
    fp = open_anew(*scratch_, r, *m, r.exists ? &st : nullptr, &scratch);
  } else if (writes) {
    fp = std::fopen(r.host.c_str(), host_mode(*m));
  } else {
    fd = ::open(r.host.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (!fp && fd < 0) {
    fail(open_error(errno));
    return nullptr;
  }
  if (!r.exists) name_created(r);
  else if (!scratch.empty()) names_->invalidate(r.host_parent);
  if (writes) ++writes_;  // "w" empties the file
  auto* f = new DosFile;
  f->fp = fp;
  f->fd = fd;
  if (!scratch.empty()) {
    f->scratch = std::move(scratch);
    f->target = r.host;
  }
  if (fd >= 0) f->buffer.reset(new unsigned char[kReadBuffer]);
  f->text = !m->binary;
  f->readable = m->kind == 'r' || m->plus;
  f->writable = writes;
  f->flags = m->plus ? kFlagBoth : (f->readable ? kFlagRead : kFlagWrite);
  files_.insert(f);
  last_error_ = 0;
  return f;
}

bool DosKernel::look_up(DosFile* file) {
  if (file && files_.count(file)) {
    last_valid_ = file;
    return true;
  }
  last_error_ = DOSERR_INVALID_HANDLE;
  return false;
}

bool DosKernel::refill(DosFile* file) {
  file->begin += static_cast<long>(file->end);
  file->at = file->end = 0;
  ssize_t n;
  do n = ::pread(file->fd, file->buffer.get(), kReadBuffer, file->begin);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    file->flags |= n < 0 ? uint8_t(DOSFILE_ERROR) : kFlagEof;
    return false;
  }
  file->end = static_cast<size_t>(n);
  return true;
}

bool DosKernel::finish_anew(DosFile* file) {
  bool whole = !(file->flags & DOSFILE_ERROR) && std::fflush(file->fp) == 0;
  whole = std::fclose(file->fp) == 0 && whole;
  file->fp = nullptr;
  if (!whole || ::rename(file->scratch.c_str(), file->target.c_str()) != 0) {
    ::unlink(file->scratch.c_str());
    whole = false;
  }
  names_->invalidate(file->target.substr(0, std::max<size_t>(file->target.rfind('/'), 1)));
  scratch_->finished();
  return whole;
}

int DosKernel::fclose(DosFile* file) {
  if (!valid(file)) return DOS_EOF;
  if (file->writable) ++writes_;  // what was buffered lands now
  int r = !file->scratch.empty() ? (finish_anew(file) ? 0 : EOF)
          : file->fp              ? std::fclose(file->fp)
                                  : ::close(file->fd);
  files_.erase(file);
  if (last_valid_ == file) last_valid_ = nullptr;
  delete file;
  return r == 0 ? 0 : DOS_EOF;
}

int DosKernel::fgetc(DosFile* file) {
  // The common case first: the stream of the call before, reading, with an
  // ordinary byte in its buffer.
  if (file && file == last_valid_ && file->fd >= 0 && file->at < file->end) {
    const int c = file->buffer[file->at];
    if (!file->text || (c != '\r' && c != kCtrlZ)) {
      ++file->at;
      return c;
    }
  }
  return fgetc_rest(file);
}

// Everything but the common case, apart so that the common one stays small.
int DosKernel::fgetc_rest(DosFile* file) {
  if (!valid(file)) return DOS_EOF;
  if (!file->readable) {
    file->flags |= DOSFILE_ERROR;
    return DOS_EOF;
  }
  if (file->fd >= 0) {
    for (;;) {
      if (file->at == file->end && !refill(file)) return DOS_EOF;
      const int c = file->buffer[file->at++];
      if (!file->text) return c;
      if (c == '\r') continue;
      if (c == kCtrlZ) {
        --file->at;  // the end of a text file: stay on the Ctrl-Z, so it ends every read
        file->flags |= kFlagEof;
        return DOS_EOF;
      }
      return c;
    }
  }
  switch_to(file, DosFile::Last::kRead);
  for (;;) {
    int c = std::getc(file->fp);
    if (c == EOF) {
      file->flags |= std::ferror(file->fp) ? uint8_t(DOSFILE_ERROR) : kFlagEof;
      return DOS_EOF;
    }
    if (!file->text) return c;
    if (c == '\r') continue;
    if (c == kCtrlZ) {
      // The end of a text file: stay on the Ctrl-Z, so it ends every read.
      std::ungetc(c, file->fp);
      file->flags |= kFlagEof;
      return DOS_EOF;
    }
    return c;
  }
}

char* DosKernel::fgets(char* buffer, int size, DosFile* file) {
  if (!valid(file) || !buffer || size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    int c = fgetc(file);
    if (c == DOS_EOF) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n == 0 && size > 1 ? nullptr : buffer;
}

size_t DosKernel::fread(void* buffer, size_t size, size_t count, DosFile* file) {
  if (!valid(file) || !buffer || size == 0 || count == 0) return 0;
  if (count > std::numeric_limits<size_t>::max() / size) return 0;
  if (!file->readable) {
    file->flags |= DOSFILE_ERROR;
    return 0;
  }
  if (!file->text && file->fd >= 0) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t bytes = 0, total = size * count;
    while (bytes < total && (file->at < file->end || refill(file))) {
      const size_t n = std::min(total - bytes, file->end - file->at);
      std::memcpy(out + bytes, file->buffer.get() + file->at, n);
      file->at += n;
      bytes += n;
    }
    return bytes / size;
  }
  if (!file->text) {
    switch_to(file, DosFile::Last::kRead);
    size_t got = std::fread(buffer, size, count, file->fp);
    if (got < count) file->flags |= std::ferror(file->fp) ? uint8_t(DOSFILE_ERROR) : kFlagEof;
    return got;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  size_t bytes = 0, total = size * count;
  while (bytes < total) {
    int c = fgetc(file);
    if (c == DOS_EOF) break;
    out[bytes++] = static_cast<unsigned char>(c);
  }
  return bytes / size;
}

int DosKernel::fputc(int c, DosFile* file) {
  if (!valid(file)) return DOS_EOF;
  if (!file->writable) {
    file->flags |= DOSFILE_ERROR;
    return DOS_EOF;
  }
  switch_to(file, DosFile::Last::kWrite);
  ++writes_;
  unsigned char byte = static_cast<unsigned char>(c);
  if ((file->text && byte == '\n' && std::putc('\r', file->fp) == EOF) || std::putc(byte, file->fp) == EOF) {
    file->flags |= DOSFILE_ERROR;
    return DOS_EOF;
  }
  return byte;
}

int DosKernel::fputs(const char* text, DosFile* file) {
  if (!valid(file) || !text) return DOS_EOF;
  size_t n = std::strlen(text);
  return n == 0 || fwrite(text, 1, n, file) == n ? 0 : DOS_EOF;
}

size_t DosKernel::fwrite(const void* buffer, size_t size, size_t count, DosFile* file) {
  if (!valid(file) || !buffer || size == 0 || count == 0) return 0;
  if (count > std::numeric_limits<size_t>::max() / size) return 0;
  if (!file->writable) {
    file->flags |= DOSFILE_ERROR;
    return 0;
  }
  if (!file->text) {
    switch_to(file, DosFile::Last::kWrite);
    ++writes_;
    size_t put = std::fwrite(buffer, size, count, file->fp);
    if (put < count) file->flags |= DOSFILE_ERROR;
    return put;
  }
  const auto* in = static_cast<const unsigned char*>(buffer);
  size_t bytes = 0, total = size * count;
  while (bytes < total && fputc(in[bytes], file) != DOS_EOF) ++bytes;
  return bytes / size;
}

long DosKernel::ftell(DosFile* file) {
  if (!valid(file)) return -1;
  long at = file->fp ? std::ftell(file->fp) : file->begin + static_cast<long>(file->at);
  return at > kMaxFilePosition ? -1 : at;
}

int DosKernel::fseek(DosFile* file, long offset, int whence) {
  if (!valid(file)) return -1;
  static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // DOS positions are signed 32-bit figures: a position past them (the end
  // of a host file of 2 GiB or more) fails rather than wrapping.
  long base = 0;
  if (whence == 1) {
    base = file->fp ? std::ftell(file->fp) : file->begin + static_cast<long>(file->at);
  } else if (whence == 2) {
    struct stat st;
    if (file->fp) std::fflush(file->fp);
    base = ::fstat(file->fp ? fileno(file->fp) : file->fd, &st) == 0 ? long(st.st_size) : -1;
  }
  const bool in_range = base >= 0 && offset >= -kMaxFilePosition - 1 && offset <= kMaxFilePosition &&
                        base + offset >= 0 && base + offset <= kMaxFilePosition;
  if (whence < 0 || whence > 2 || !in_range ||
      (file->fp && std::fseek(file->fp, offset, kWhence[whence]) != 0)) {
    last_error_ = DOSERR_INVALID_FUNCTION;
    return -1;
  }
  if (!file->fp) {
    // Inside what the buffer holds the bytes are used again; elsewhere the
    // next read starts there.
    const long target = whence == 0 ? offset : base + offset;
    if (target >= file->begin && target <= file->begin + static_cast<long>(file->end)) {
      file->at = static_cast<size_t>(target - file->begin);
    } else {
      file->begin = target;
      file->at = file->end = 0;
    }
  }
  file->flags &= static_cast<uint8_t>(~kFlagEof);
  file->last = DosFile::Last::kNone;
  return 0;
}

void DosKernel::rewind(DosFile* file) {
  if (!valid(file)) return;
  if (file->fp) {
    std::rewind(file->fp);
  } else if (file->begin == 0) {
    file->at = 0;
  } else {
    file->begin = 0;
    file->at = file->end = 0;
  }
  file->flags &= static_cast<uint8_t>(~(kFlagEof | DOSFILE_ERROR));
  file->last = DosFile::Last::kNone;
}

// Buffered bytes that cannot be written are an error now, when the caller
// asks, not only at close: a copy checks the flag before it closes.
void DosKernel::settle(DosFile* file) {
  if (file->last == DosFile::Last::kWrite && std::fflush(file->fp) != 0) file->flags |= DOSFILE_ERROR;
}

int DosKernel::feof(DosFile* file) { return valid(file) && (file->flags & kFlagEof) ? 1 : 0; }

int DosKernel::ferror(DosFile* file) {
  if (!valid(file)) return 0;
  settle(file);
  return file->flags & DOSFILE_ERROR ? 1 : 0;
}

uint8_t DosKernel::fflags(DosFile* file) {
  if (!valid(file)) return 0;
  settle(file);
  return file->flags;
}

}  // namespace host
