// Buffered streams with DOS semantics over host files. Text mode drops every
// CR and ends at Ctrl-Z on reading and writes LF as CR LF; binary mode
// passes bytes. Positions are always raw byte offsets.
//
// Every stream keeps its own buffer over the file descriptor, either
// reading (the file's bytes from `begin`) or writing (bytes that go to the
// file at `begin`, or at its end in append mode). A byte read or written is
// then a load or a store in the common case, made inline by the byte calls
// (platform/dos.h) through the stream's window, and a copy makes one system
// call per buffer each way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "host/dos/internal.h"
#include "host/dos/scratch.h"

namespace {
// The window of an empty slot: it holds nothing, and no stream owns it.
DosStreamWindow closed_window;
}  // namespace

DosStreamSlot dos_reading{nullptr, &closed_window}, dos_writing{nullptr, &closed_window};

namespace host {
namespace {

constexpr uint8_t kFlagRead = 0x01, kFlagWrite = 0x02, kFlagEof = 0x10, kFlagBoth = 0x80;
constexpr int kCtrlZ = 0x1A;
// A stream that only reads refills 16 KiB at a time; one that writes
// buffers 64 KiB, so a large copy makes few system calls.
constexpr size_t kReadBuffer = 16384;
constexpr size_t kWriteBuffer = 65536;

struct Mode {
  char kind;  // 'r', 'w' or 'a'
  bool plus = false;
  bool binary = false;
};

// Takes one letter, then at most one '+' and one of 'b' or 't' in either order, so "r+b" and "rb+"
// are the same, while "rbt" and "r++" are refused. With neither 'b' nor 't' the stream is text.
std::optional<Mode> parse_mode(const char* text) {
  // The test for an empty string must come first: strchr also finds the terminating zero.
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

// The open(2) flags of a mode, as fopen(3) has them.
int open_flags(const Mode& m) {
  const int access = m.plus ? O_RDWR : m.kind == 'r' ? O_RDONLY : O_WRONLY;
  switch (m.kind) {
    case 'r': return access | O_CLOEXEC;
    case 'w': return access | O_CREAT | O_TRUNC | O_CLOEXEC;
    default: return access | O_CREAT | O_APPEND | O_CLOEXEC;
  }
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

long file_size(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? long(st.st_size) : -1;
}

long position(const DosFile* f) { return f->begin + (f->next - f->buffer.get()); }

// The window that the inline byte calls use (platform/dos.h). Shut, every
// byte call comes in; every change of the buffer or of the place in it
// but a byte call's own shuts it, and fgetc and fputc open it again.
void shut_window(DosFile* f) { f->end = f->buffer.get(); }

// Reading: the bytes that pass as they are, up to the next CR or Ctrl-Z in
// text mode.
void open_reading_window(DosFile* f) {
  unsigned char* end = f->limit;
  if (f->text) {
    const size_t held = static_cast<size_t>(end - f->next);
    if (auto* cr = static_cast<unsigned char*>(std::memchr(f->next, '\r', held))) end = cr;
    if (auto* z = static_cast<unsigned char*>(std::memchr(f->next, kCtrlZ, static_cast<size_t>(end - f->next))))
      end = z;
  }
  f->end = end;
}

// Writing: the room in the buffer of a binary stream; a text stream's LF
// becomes two bytes, so every byte comes in.
void open_writing_window(DosFile* f) { f->end = f->text ? f->buffer.get() : f->limit; }

// "w": the file is written into a scratch file beside it (scratch.h),
// which takes the old file's permissions and, where we may give it, its
// owner; a link there is replaced, not written through. Where the directory
// takes no new file but the file itself may be written (a file of ours in a
// directory that is not), it is written in place, as DOS would. The
// descriptor, or -1 with errno set.
int open_anew(ScratchFiles& scratch, const ResolvedPath& r, const Mode& m, const struct stat* old,
              std::string* scratch_path) {
  const int fd = scratch.create(r.host_parent, m.plus, old ? 0600 : 0666, scratch_path);
  if (fd < 0) {
    struct stat entry;
    if (old && (errno == EACCES || errno == EPERM) && ::lstat(r.host.c_str(), &entry) == 0 &&
        S_ISREG(entry.st_mode)) {
      scratch_path->clear();
      return ::open(r.host.c_str(), open_flags(m), 0666);
    }
    return -1;
  }
  if (old) {
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) (void)!::fchown(fd, old->st_uid, old->st_gid);
    (void)::fchmod(fd, old->st_mode & 07777);
  }
  return fd;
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
  std::string scratch;
  const int fd = anew ? open_anew(*scratch_, r, *m, r.exists ? &st : nullptr, &scratch)
                      : ::open(r.host.c_str(), open_flags(*m), 0666);
  if (fd < 0) {
    fail(open_error(errno));
    return nullptr;
  }
  if (!r.exists) name_created(r);
  else if (!scratch.empty()) names_->invalidate(r.host_parent);
  if (writes) ++writes_;  // "w" empties the file
  auto* f = new DosFile;
  f->fd = fd;
  if (!scratch.empty()) {
    f->scratch = std::move(scratch);
    f->target = r.host;
  }
  f->capacity = writes ? kWriteBuffer : kReadBuffer;
  f->buffer.reset(new unsigned char[f->capacity]);
  f->next = f->limit = f->buffer.get();
  shut_window(f);
  f->text = !m->binary;
  f->readable = m->kind == 'r' || m->plus;
  f->writable = writes;
  f->append = m->kind == 'a';
  if (f->append) f->begin = std::max(file_size(fd), 0L);  // an appending stream starts at the end
  f->flags = m->plus ? kFlagBoth : (f->readable ? kFlagRead : kFlagWrite);
  files_.insert(f);
  last_error_ = 0;
  return f;
}

void DosKernel::take_slot(DosStreamSlot& slot, DosFile* file) {
  slot.file = file;
  slot.window = file;
}

void DosKernel::leave_slot(DosStreamSlot& slot, const DosFile* file) {
  if (slot.file == file) slot = DosStreamSlot{nullptr, &closed_window};
}

void DosKernel::leave_slots(const DosFile* file) {
  leave_slot(dos_reading, file);
  leave_slot(dos_writing, file);
}

// The pointer is looked up by its address and not followed, so one already closed gives
// DOSERR_INVALID_HANDLE rather than a read of freed memory. The hit is remembered for the short
// path in fgetc.
bool DosKernel::look_up(DosFile* file) {
  if (file && files_.count(file)) {
    last_valid_ = file;
    return true;
  }
  last_error_ = DOSERR_INVALID_HANDLE;
  return false;
}

// Writes out what the buffer holds; false (and the error flag) when the
// file takes less. What could not be written is dropped either way.
bool DosKernel::flush(DosFile* file) {
  const unsigned char* p = file->buffer.get();
  const size_t pending = static_cast<size_t>(file->next - p);
  file->next = file->buffer.get();
  if (pending == 0) return true;
  ++writes_;  // the file changes now
  size_t done = 0;
  while (done < pending) {
    const ssize_t n = file->append ? ::write(file->fd, p + done, pending - done)
                                   : ::pwrite(file->fd, p + done, pending - done,
                                              file->begin + static_cast<long>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  file->begin += static_cast<long>(done);
  if (done == pending) return true;
  file->flags |= DOSFILE_ERROR;
  return false;
}

// The buffer turns to reading at the current position: what was written
// goes out first.
void DosKernel::start_reading(DosFile* file) {
  if (file->state == DosFile::State::kReading) return;
  flush(file);
  leave_slot(dos_writing, file);
  file->next = file->limit = file->buffer.get();
  shut_window(file);
  file->state = DosFile::State::kReading;
}

// The buffer turns to writing at the current position (the end of the file
// in append mode); bytes read ahead are dropped.
void DosKernel::start_writing(DosFile* file) {
  if (file->state == DosFile::State::kWriting) return;
  leave_slot(dos_reading, file);
  if (file->append) {
    file->begin = std::max(file_size(file->fd), 0L);
  } else {
    file->begin = position(file);
  }
  file->next = file->buffer.get();
  file->limit = file->buffer.get() + file->capacity;
  shut_window(file);
  file->state = DosFile::State::kWriting;
}

// A reading stream's next bytes, from the end of what the buffer held;
// false at the end of the file or on an error.
bool DosKernel::refill(DosFile* file) {
  file->begin += file->limit - file->buffer.get();
  file->next = file->limit = file->buffer.get();
  shut_window(file);
  ssize_t n;
  do n = ::pread(file->fd, file->buffer.get(), file->capacity, file->begin);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    file->flags |= n < 0 ? uint8_t(DOSFILE_ERROR) : kFlagEof;
    return false;
  }
  file->limit += n;
  return true;
}

bool DosKernel::finish_anew(DosFile* file) {
  bool whole = !(file->flags & DOSFILE_ERROR) && (file->state != DosFile::State::kWriting || flush(file));
  whole = ::close(file->fd) == 0 && whole;
  file->fd = -1;
  if (!whole || ::rename(file->scratch.c_str(), file->target.c_str()) != 0) {
    ::unlink(file->scratch.c_str());
    whole = false;
  }
  names_->invalidate(file->target.substr(0, std::max<size_t>(file->target.rfind('/'), 1)));
  scratch_->finished();
  return whole;
}

// Closes the stream's file, what was written out first; false when that
// failed.
bool DosKernel::close_file(DosFile* file) {
  if (!file->scratch.empty()) return finish_anew(file);
  const bool flushed = file->state != DosFile::State::kWriting || flush(file);
  const bool closed = ::close(file->fd) == 0;
  file->fd = -1;
  return flushed && closed;
}

int DosKernel::fclose(DosFile* file) {
  if (!valid(file)) return DOS_EOF;
  if (file->writable) ++writes_;
  const bool closed = close_file(file);
  files_.erase(file);
  if (last_valid_ == file) last_valid_ = nullptr;
  leave_slots(file);
  delete file;
  return closed ? 0 : DOS_EOF;
}

// The byte calls of platform/dos.h, for callers inside the kernel. The
// slot's window, not the stream's: an empty slot matches a null stream.
int DosKernel::fgetc(DosFile* file) {
  if (file == dos_reading.file) [[likely]] {
    DosStreamWindow* w = dos_reading.window;
    if (w->next < w->end) [[likely]] return *w->next++;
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
  start_reading(file);
  take_slot(dos_reading, file);
  for (;;) {
    if (file->next == file->limit && !refill(file)) return DOS_EOF;
    const int c = *file->next++;
    if (file->text && c == '\r') continue;
    if (file->text && c == kCtrlZ) {
      --file->next;  // the end of a text file: stay on the Ctrl-Z, so it ends every read
      shut_window(file);
      file->flags |= kFlagEof;
      return DOS_EOF;
    }
    open_reading_window(file);
    return c;
  }
}

// The LF is kept and a dropped CR takes no room: with size 4, "ab" CR LF gives "ab", LF and the
// closing zero. An error or end of file in the middle of a line still returns what was read.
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
  // Null means that nothing could be read. A size of 1 has room for the zero alone, so it reads
  // nothing and returns an empty string.
  return n == 0 && size > 1 ? nullptr : buffer;
}

size_t DosKernel::fread(void* buffer, size_t size, size_t count, DosFile* file) {
  if (!valid(file) || !buffer || size == 0 || count == 0) return 0;
  if (count > std::numeric_limits<size_t>::max() / size) return 0;
  if (!file->readable) {
    file->flags |= DOSFILE_ERROR;
    return 0;
  }
  start_reading(file);
  auto* out = static_cast<unsigned char*>(buffer);
  size_t bytes = 0, total = size * count;
  if (!file->text) {
    while (bytes < total && (file->next < file->limit || refill(file))) {
      const size_t n = std::min(total - bytes, static_cast<size_t>(file->limit - file->next));
      std::memcpy(out + bytes, file->next, n);
      file->next += n;
      bytes += n;
    }
    return bytes / size;
  }
  while (bytes < total) {
    int c = fgetc(file);
    if (c == DOS_EOF) break;
    out[bytes++] = static_cast<unsigned char>(c);
  }
  return bytes / size;
}

int DosKernel::fputc(int c, DosFile* file) {
  const auto byte = static_cast<unsigned char>(c);
  if (file == dos_writing.file) [[likely]] {
    DosStreamWindow* w = dos_writing.window;
    if (w->next < w->end) [[likely]] {
      *w->next++ = byte;
      return byte;
    }
  }
  return fputc_rest(byte, file);
}

bool DosKernel::put(DosFile* file, unsigned char byte) {
  if (file->next == file->limit && !flush(file)) return false;
  *file->next++ = byte;
  return true;
}

int DosKernel::fputc_rest(unsigned char byte, DosFile* file) {
  if (!valid(file)) return DOS_EOF;
  if (!file->writable) {
    file->flags |= DOSFILE_ERROR;
    return DOS_EOF;
  }
  start_writing(file);
  take_slot(dos_writing, file);
  open_writing_window(file);
  if ((file->text && byte == '\n' && !put(file, '\r')) || !put(file, byte)) return DOS_EOF;
  return byte;
}

// Adds no line end. An empty string succeeds without a write, even on a stream open only for
// reading.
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
  const auto* in = static_cast<const unsigned char*>(buffer);
  size_t bytes = 0, total = size * count;
  if (!file->text) {
    start_writing(file);
    while (bytes < total) {
      if (file->next == file->limit && !flush(file)) break;
      const size_t n = std::min(total - bytes, static_cast<size_t>(file->limit - file->next));
      std::memcpy(file->next, in + bytes, n);
      file->next += n;
      bytes += n;
    }
    return bytes / size;
  }
  while (bytes < total && fputc(in[bytes], file) != DOS_EOF) ++bytes;
  return bytes / size;
}

long DosKernel::ftell(DosFile* file) {
  if (!valid(file)) return -1;
  const long at = position(file);
  return at > kMaxFilePosition ? -1 : at;
}

int DosKernel::fseek(DosFile* file, long offset, int whence) {
  if (!valid(file)) return -1;
  // DOS positions are signed 32-bit figures: a position past them (the end
  // of a host file of 2 GiB or more) fails rather than wrapping.
  long base = 0;
  if (whence == 1) {
    base = position(file);
  } else if (whence == 2) {
    if (file->state == DosFile::State::kWriting) flush(file);
    base = file_size(file->fd);
  }
  const bool in_range = base >= 0 && offset >= -kMaxFilePosition - 1 && offset <= kMaxFilePosition &&
                        base + offset >= 0 && base + offset <= kMaxFilePosition;
  if (whence < 0 || whence > 2 || !in_range) {
    last_error_ = DOSERR_INVALID_FUNCTION;
    return -1;
  }
  const long target = whence == 0 ? offset : base + offset;
  // Inside what a reading buffer holds the bytes are used again; elsewhere
  // the next read or write starts there.
  const long held = file->state == DosFile::State::kReading ? file->limit - file->buffer.get() : -1;
  if (target >= file->begin && target <= file->begin + held) {
    file->next = file->buffer.get() + (target - file->begin);
  } else {
    start_reading(file);
    file->begin = target;
    file->next = file->limit = file->buffer.get();
  }
  shut_window(file);
  file->flags &= static_cast<uint8_t>(~kFlagEof);
  return 0;
}

void DosKernel::rewind(DosFile* file) {
  if (!valid(file)) return;
  fseek(file, 0, 0);
  file->flags &= static_cast<uint8_t>(~(kFlagEof | DOSFILE_ERROR));
}

// Buffered bytes that cannot be written are an error now, when the caller
// asks, not only at close: a copy checks the flag before it closes.
void DosKernel::settle(DosFile* file) {
  if (file->state == DosFile::State::kWriting) flush(file);
}

// Set by a read that met the end, not by reading the last byte.
int DosKernel::feof(DosFile* file) { return valid(file) && (file->flags & kFlagEof) ? 1 : 0; }

int DosKernel::ferror(DosFile* file) {
  if (!valid(file)) return 0;
  settle(file);
  return file->flags & DOSFILE_ERROR ? 1 : 0;
}

// Settles first, like ferror, so the error bit covers bytes still buffered.
uint8_t DosKernel::fflags(DosFile* file) {
  if (!valid(file)) return 0;
  settle(file);
  return file->flags;
}

}  // namespace host
