// DOS services (interrupt 21h) of the virtual PC, as the shell calls them.
//
// Functions that DOS reports with the carry flag return a DOS error code
// (0 = success). Paths are DOS paths: drive letters, `\` or `/`, 8.3 names,
// matched without regard to case.
#pragma once
#include <cstddef>
#include <cstdint>

// DOS error codes the shell meets.
enum : uint16_t {
  DOSERR_NONE = 0,
  DOSERR_INVALID_FUNCTION = 1,
  DOSERR_FILE_NOT_FOUND = 2,
  DOSERR_PATH_NOT_FOUND = 3,
  DOSERR_TOO_MANY_FILES = 4,
  DOSERR_ACCESS_DENIED = 5,
  DOSERR_INVALID_HANDLE = 6,
  DOSERR_NO_MEMORY = 8,
  DOSERR_INVALID_FORMAT = 11,
  DOSERR_INVALID_DATA = 13,
  DOSERR_INVALID_DRIVE = 15,
  DOSERR_CURRENT_DIRECTORY = 16,
  DOSERR_NOT_SAME_DEVICE = 17,
  DOSERR_NO_MORE_FILES = 18,
  DOSERR_WRITE_PROTECT = 19,
  DOSERR_NOT_READY = 21,
  DOSERR_FILE_EXISTS = 80,
  DOSERR_FAIL = 83,  // the critical-error handler answered "fail"
};

// File attribute bits (4300h, find records).
enum : uint8_t {
  ATTR_READ_ONLY = 0x01,
  ATTR_HIDDEN = 0x02,
  ATTR_SYSTEM = 0x04,
  ATTR_VOLUME = 0x08,
  ATTR_DIRECTORY = 0x10,
  ATTR_ARCHIVE = 0x20,
};

// --- Keyboard ------------------------------------------------------------
// 0Bh: true when a key is waiting; never waits.
bool dos_key_waiting();
// 08h: waits for a key, no echo; an extended key gives 0, then its scan code.
// Ctrl+C / Ctrl+Break raise interrupt 23h while this waits.
uint8_t dos_read_key();

// --- Date and time -------------------------------------------------------
struct DosTime {
  uint8_t hour, minute, second, hundredths;
};
struct DosDate {
  uint16_t year;
  uint8_t month, day;
  uint8_t weekday;  // 0 = Sunday
};
DosTime dos_get_time();  // 2Ch
DosDate dos_get_date();  // 2Ah

// --- Interrupt vectors ---------------------------------------------------
// The registers an interrupt handler sees and answers in.
struct InterruptFrame {
  uint16_t ax, bx, cx, dx, si, di;
  uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
};
using InterruptHandler = void (*)(InterruptFrame& frame);
// 35h / 25h. The vectors the virtual PC raises: 23h (Ctrl-Break) and 24h
// (critical error: AH bit 7 = not a disk error, bit 0 = write, bits 1-2 =
// area; AL = drive, 0 = A; DI low byte = error code; answer in AL, 3 = fail).
InterruptHandler dos_get_vector(uint8_t number);
void dos_set_vector(uint8_t number, InterruptHandler handler);

// --- Drives and directories ---------------------------------------------
uint8_t dos_get_drive();                 // 19h: 0 = A
uint8_t dos_select_drive(uint8_t drive); // 0Eh: 0 = A; returns the number of drives
// 47h: the current directory of `drive` (0 = default, 1 = A) without drive
// and leading backslash, into a 64-byte buffer.
uint16_t dos_get_directory(uint8_t drive, char buffer[64]);
uint16_t dos_change_directory(const char* path);  // 3Bh
uint16_t dos_make_directory(const char* path);    // 39h
uint16_t dos_remove_directory(const char* path);  // 3Ah
uint16_t dos_delete_file(const char* path);       // 41h
// While on, the shell's deletes are the user's own: 41h moves a file on a
// host drive into the user's Trash, and a program started meanwhile
// (DELTREE) does the same with what it deletes. Off, they are permanent, as
// a move's removal of its source is (its data lives on at the target).
void dos_set_user_deletes(bool on);
uint16_t dos_rename(const char* from, const char* to);  // 56h
uint16_t dos_get_attributes(const char* path, uint16_t* attributes);  // 4300h
// True when both paths exist and name the same file or directory, however
// they reach it (another drive letter, an 8.3 alias, a link, "." or "..").
bool dos_same_file(const char* a, const char* b);

// 36h: drive 0 = default, 1 = A. ax = FFFFh for an invalid drive.
struct DiskFree {
  uint16_t ax;  // sectors per cluster
  uint16_t bx;  // available clusters
  uint16_t cx;  // bytes per sector
  uint16_t dx;  // total clusters
};
DiskFree dos_disk_free(uint8_t drive);

// --- Find first / find next ---------------------------------------------
// The disk transfer area record that 4Eh/4Fh fill in.
struct FindRecord {
  uint8_t reserved[21];  // search state, owned by DOS
  uint8_t attributes;    // 15h
  uint16_t time;         // 16h
  uint16_t date;         // 18h
  uint32_t size;         // 1Ah
  char name[13];         // 1Eh: 8.3 with its dot, upper case, terminated
} __attribute__((packed));
static_assert(sizeof(FindRecord) == 43 && offsetof(FindRecord, attributes) == 0x15 &&
              offsetof(FindRecord, time) == 0x16 && offsetof(FindRecord, date) == 0x18 &&
              offsetof(FindRecord, size) == 0x1A && offsetof(FindRecord, name) == 0x1E);

void dos_set_dta(FindRecord* record);        // 1Ah
FindRecord* dos_get_dta();                   // 2Fh
// 4Eh: attribute 0 = ordinary files; 10h adds directories (02h/04h add
// hidden and system files). 0 or an error code (2, 3, 18).
uint16_t dos_find_first(const char* pattern, uint16_t attributes);
uint16_t dos_find_next();                    // 4Fh: 0 or 18

// --- File streams --------------------------------------------------------
// Buffered streams with DOS semantics: "r"/"w"/"a" (text: CR dropped and
// 1Ah read as the end; LF written as CR LF) and "rb"/"wb"/"ab"/"r+b" (bytes
// unchanged). Positions are raw byte offsets.
struct DosFile;
enum : int { DOS_EOF = -1 };
enum : uint8_t { DOSFILE_ERROR = 0x20 };  // the stream's error flag

DosFile* dos_fopen(const char* path, const char* mode);
int dos_fclose(DosFile* file);
inline int dos_fgetc(DosFile* file);
char* dos_fgets(char* buffer, int size, DosFile* file);
size_t dos_fread(void* buffer, size_t size, size_t count, DosFile* file);
inline int dos_fputc(int c, DosFile* file);
int dos_fputs(const char* text, DosFile* file);
size_t dos_fwrite(const void* buffer, size_t size, size_t count, DosFile* file);
int dos_fprintf(DosFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
long dos_ftell(DosFile* file);
int dos_fseek(DosFile* file, long offset, int whence);  // 0 set, 1 current, 2 end
void dos_rewind(DosFile* file);
int dos_feof(DosFile* file);
int dos_ferror(DosFile* file);   // non-zero when DOSFILE_ERROR is set
uint8_t dos_fflags(DosFile* file);

// A byte at a time without a call into the kernel: a stream's window is
// what fgetc may hand out as it is (reading: bytes of the buffer that text
// mode passes unchanged) or what fputc may fill (writing: room in a binary
// stream's buffer), from `next` to `end`. The kernel opens the window of
// the stream read last and of the one written last and names them in these
// two slots; any other stream, an empty window and every other case take
// the call. A slot's window is never null, so a null or unknown stream
// goes in too, where it is refused.
struct DosStreamWindow {
  unsigned char* next = nullptr;
  unsigned char* end = nullptr;
};
struct DosStreamSlot {
  const DosFile* file;
  DosStreamWindow* window;
};
extern DosStreamSlot dos_reading, dos_writing;
int dos_fgetc_rest(DosFile* file);
int dos_fputc_rest(int c, DosFile* file);

inline int dos_fgetc(DosFile* file) {
  if (file == dos_reading.file) [[likely]] {
    DosStreamWindow* w = dos_reading.window;
    if (w->next < w->end) [[likely]] return *w->next++;
  }
  return dos_fgetc_rest(file);
}

inline int dos_fputc(int c, DosFile* file) {
  if (file == dos_writing.file) [[likely]] {
    DosStreamWindow* w = dos_writing.window;
    if (w->next < w->end) [[likely]] {
      *w->next++ = static_cast<unsigned char>(c);
      return static_cast<unsigned char>(c);
    }
  }
  return dos_fputc_rest(c, file);
}

// --- Programs ------------------------------------------------------------
// 4B00h: load and execute `path` with a 16-byte parameter block (environment
// segment, far addresses of the command tail and the two FCBs). Returns when
// the program has ended: 0, or the DOS error code when it did not start.
uint16_t dos_exec(const char* path, const void* parameter_block);
// 4Dh: how the last program started by 4B00h ended. AH is the way it ended
// (DOS_END_NORMAL, DOS_END_BREAK, DOS_END_CRITICAL), AL its return code.
// 4B00h clears it before each start, so after a failed start it is 0: a
// caller checks the start code first. A code that cannot be learned is 255.
uint16_t dos_get_return_code();
enum : uint8_t { DOS_END_NORMAL = 0, DOS_END_BREAK = 1, DOS_END_CRITICAL = 2 };
uint16_t dos_get_psp();  // 51h

// The value of an environment variable, or null.
const char* dos_getenv(const char* name);

// Console output (the text screen).
void dos_write_console(const char* text);
void dos_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 4Ch: end the program with a status. Never returns.
[[noreturn]] void dos_terminate(uint8_t status);
