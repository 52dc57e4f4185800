// What went wrong inside the library: a code, the errno behind it and a short text. Internal
// code hands a Status up; the host layer's services turn it into their bool / null / -1
// answers (and errno), and Kelvo::Host keeps the last one for Host::LastError.
#pragma once

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

// Texts are formatted by the C library's standard printf: on Windows, mingw-w64's own
// (__USE_MINGW_ANSI_STDIO), not the run time's, which knows no %zu.
#ifdef _WIN32
#define KELVO_PRINTF gnu_printf
#else
#define KELVO_PRINTF printf
#endif

namespace Kelvo {

// Running out of memory, the one rule the whole library follows:
// - Nothing throws across the library's boundary: the exported classes, Kelvo::Host and the
//   CD access module's calls.
// - Above the host layer, memory comes from malloc or new (std::nothrow) and every result is
//   checked: an operation that gets none fails with its usual failure answer and leaves what it
//   was given as it was.
// - The host layer and the CD access module use standard containers, which throw
//   std::bad_alloc. Each of their entry points catches it there and fails with kNoMemory,
//   errno ENOMEM: every OS service and Host API call through GuardMemory below, the module's
//   calls through their own. State they change is built first and put in place only when
//   nothing more can fail.
// - Where a contract has no failure answer (parsing, copying, editing and rendering a path
//   value, whose null rendering means an empty path), the process stops instead
//   (CheckedMalloc, CopyTextOrAbort): carrying on with half a value would be worse.

enum class StatusCode {
  kOk,
  kNotFound,     // no such file, folder, drive or disc
  kExists,       // the name or the slot is taken
  kReadOnly,     // the owner-write bit is clear, or the medium cannot be written
  kNotEmpty,     // a folder still holds entries
  kCrossDevice,  // the move would cross file systems
  kNoSpace,      // the file system is full
  kIO,           // the host or the medium failed a read or write
  kCorrupt,      // outside input (a disc, a cue sheet) is malformed
  kBadInput,     // an argument no call accepts: a bad letter, a wrong kind of file
  kNoMemory,
};

class Status {
 public:
  // Success, with an empty text.
  Status() = default;

  // A failure with `code`, the errno behind it (0 when none) and a text made from the printf
  // `format`; a text longer than kTextSize - 1 characters is cut there, and control characters
  // become "?".
  static Status Fail(StatusCode code, int error, const char* format, ...)
      __attribute__((format(KELVO_PRINTF, 3, 4))) {
    Status status;
    status.m_code = code;
    status.m_error = error;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(status.m_text, sizeof status.m_text, format, arguments);
    va_end(arguments);
    // Texts quote outside input (a cue sheet's words, file names): no control character of it
    // reaches whoever prints the text.
    for (char& c : status.m_text) {
      if ((c > '\0' && c < ' ') || c == '\x7f') c = '?';
    }
    return status;
  }

  // A failure for the errno `error` of a host call: its code, and "`what`: <the host's text>".
  // A call that failed without saying why (a file that ended early) counts as EIO.
  static Status FromErrno(int error, const char* what) {
    if (error == 0) error = EIO;
    return Fail(CodeOfErrno(error), error, "%s: %s", what, std::strerror(error));
  }

  static StatusCode CodeOfErrno(int error) {
    switch (error) {
      case ENOENT:
      case ENOTDIR:
      case ENODEV:
      case ENXIO:
        return StatusCode::kNotFound;
      case EEXIST:
        return StatusCode::kExists;
      case EACCES:
      case EPERM:
      case EROFS:
        return StatusCode::kReadOnly;
      case ENOTEMPTY:
        return StatusCode::kNotEmpty;
      case EXDEV:
        return StatusCode::kCrossDevice;
      case ENOSPC:
#ifdef EDQUOT  // the Windows run time has no quotas
      case EDQUOT:
#endif
        return StatusCode::kNoSpace;
      case ENOMEM:
        return StatusCode::kNoMemory;
      case EINVAL:
      case ENAMETOOLONG:
      case EISDIR:
        return StatusCode::kBadInput;
      default:
        return StatusCode::kIO;
    }
  }

  bool Ok() const { return m_code == StatusCode::kOk; }
  StatusCode Code() const { return m_code; }
  int Error() const { return m_error; }
  // Never null; empty on success.
  const char* Text() const { return m_text; }

  static constexpr size_t kTextSize = 256;

 private:
  StatusCode m_code = StatusCode::kOk;
  int m_error = 0;
  char m_text[kTextSize] = {};
};

// The one guard of the host layer's entry points: answers what `work` answers, or, when its
// standard containers find no memory, `failed` with errno ENOMEM. Every OS service is a
// forwarder through it (platform/OS.cpp), as is every call of the Host API.
template <typename Answer, typename Work>
Answer GuardMemory(Answer failed, Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return failed;
  }
}

}  // namespace Kelvo
