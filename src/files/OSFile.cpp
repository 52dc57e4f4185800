// The host file: a stdio stream behind the File interface, with the ownership rules of File.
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
  return static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(count), m_stream));
}

long OSFile::Write(long count, void* data) {
  if (!Usable() || count <= 0 || data == nullptr) return 0;
  return static_cast<long>(std::fwrite(data, 1, static_cast<size_t>(count), m_stream));
}

long OSFile::Seek(long offset, int origin) {
  if (!Usable()) return -1;
  return std::fseek(m_stream, offset, origin) == 0 ? 1 : 0;
}

long OSFile::Tell() {
  if (!Usable()) return -1;
  return std::ftell(m_stream);
}

bool OSFile::Close() {
  bool closed = false;
  if (Usable()) {
    closed = std::fclose(m_stream) == 0;
    m_isOpen = false;
    m_stream = nullptr;
  }
  // The object goes in every case: the caller never touches or deletes it after Close.
  delete this;
  return closed;
}

}  // namespace Kelvo
