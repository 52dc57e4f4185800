// Fields of binary descriptors read from a byte span at named offsets, in either byte order.
// Every read is bounds-checked: a field past the span's end reads as absent (false).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Kelvo {

class ByteFields {
 public:
  ByteFields(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

  size_t Size() const { return m_size; }
  // Whether bytes [offset, offset + length) lie in the span, without overflow.
  bool Has(uint64_t offset, uint64_t length) const {
    return length <= m_size && offset <= m_size - length;
  }
  const uint8_t* At(size_t offset) const { return m_bytes + offset; }
  bool Equals(uint64_t offset, const char* text) const {
    const size_t length = std::strlen(text);
    return Has(offset, length) && std::memcmp(m_bytes + offset, text, length) == 0;
  }

  bool U8(uint64_t offset, uint32_t* out) const { return Read(offset, 1, false, out); }
  bool Be16(uint64_t offset, uint32_t* out) const { return Read(offset, 2, true, out); }
  bool Be32(uint64_t offset, uint32_t* out) const { return Read(offset, 4, true, out); }
  bool Be64(uint64_t offset, uint64_t* out) const { return Read(offset, 8, true, out); }
  bool Le16(uint64_t offset, uint32_t* out) const { return Read(offset, 2, false, out); }
  bool Le32(uint64_t offset, uint32_t* out) const { return Read(offset, 4, false, out); }
  bool Le64(uint64_t offset, uint64_t* out) const { return Read(offset, 8, false, out); }

 private:
  template <typename T>
  bool Read(uint64_t offset, size_t length, bool bigEndian, T* out) const {
    if (!Has(offset, length)) return false;
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i) {
      const size_t at = bigEndian ? i : length - 1 - i;
      value = (value << 8) | m_bytes[offset + at];
    }
    *out = T(value);
    return true;
  }

  const uint8_t* m_bytes;
  size_t m_size;
};

}  // namespace Kelvo
