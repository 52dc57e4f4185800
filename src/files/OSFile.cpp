// The host file: a stdio stream behind the File interface, with the ownership rules of File.
// A failed transfer shows in the stream's error flag (ferror), which Failed reports.
#include <cstdio>

#include "kelvo/File.h"

namespace Kelvo {

OSFile::~OSFile() {
  if (m_isOpen && m_stream != nullptr) std::fclose(m_stream);
  m_isOpen = false;
  m_stream = nullptr;
}

long OSFile::Read(long count, void* buffer) {
  if (!Usable() || count <= 0 || buffer == nullptr) return 0;
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), m_stream);
  // A short count is either the end of the file or a failure; only the error flag tells.
  if (got < static_cast<size_t>(count) && std::ferror(m_stream)) m_failed = true;
  return static_cast<long>(got);
}

long OSFile::Write(long count, void* data) {
  if (!Usable() || count <= 0 || data == nullptr) return 0;
  const size_t put = std::fwrite(data, 1, static_cast<size_t>(count), m_stream);
  if (put < static_cast<size_t>(count)) m_failed = true;
  return static_cast<long>(put);
}

long OSFile::Seek(long offset, int origin) {
  if (!Usable()) return -1;
  if (std::fseek(m_stream, offset, origin) == 0) return 1;
  // A seek first writes out what is buffered; that write may be the one that fails.
  if (std::ferror(m_stream)) m_failed = true;
  return 0;
}

long OSFile::Tell() {
  if (!Usable()) return -1;
  return std::ftell(m_stream);
}

bool OSFile::Close() {
  bool closed = false;
  if (Usable()) {
    // Buffered bytes are written at the close, and an earlier failed transfer may have lost
    // some: either way the file does not hold what the caller gave it.
    const bool whole = !std::ferror(m_stream);
    closed = std::fclose(m_stream) == 0 && whole;
    m_isOpen = false;
    m_stream = nullptr;
  }
  // The object goes in every case: the caller never touches or deletes it after Close.
  delete this;
  return closed;
}

}  // namespace Kelvo
