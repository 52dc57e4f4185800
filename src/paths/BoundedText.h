// A fixed-capacity text being built by appending. Appending past the capacity writes nothing
// and marks the text as overflowed, so a caller can refuse it instead of truncating.
#pragma once

#include <cstddef>
#include <cstring>

namespace Kelvo {

template <size_t MaxLength>
class BoundedText {
 public:
  BoundedText() { m_data[0] = '\0'; }

  void Put(char c) {
    if (m_length >= MaxLength) {
      m_overflow = true;
      return;
    }
    m_data[m_length++] = c;
    m_data[m_length] = '\0';
  }
  void Append(const char* text) { Append(text, strlen(text)); }
  void Append(const char* text, size_t length) {
    if (m_overflow || length > MaxLength - m_length) {
      m_overflow = true;
      return;
    }
    memcpy(m_data + m_length, text, length);
    m_length += length;
    m_data[m_length] = '\0';
  }

  // After the text in Data() was rewritten in place to a shorter one.
  void Shrunk() { m_length = strlen(m_data); }

  bool Overflowed() const { return m_overflow; }
  size_t Length() const { return m_length; }
  char* Data() { return m_data; }

  // Copies the text into `target`, which holds `targetMax` characters plus the NUL. False
  // (target untouched) when it overflowed or does not fit.
  bool CopyTo(char* target, size_t targetMax) const {
    if (m_overflow || m_length > targetMax) return false;
    memcpy(target, m_data, m_length + 1);
    return true;
  }

 private:
  char m_data[MaxLength + 1];
  size_t m_length = 0;
  bool m_overflow = false;
};

}  // namespace Kelvo
