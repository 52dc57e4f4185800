// Builds inputs in the layout FuzzedDataProvider reads: texts from the front (each ended by a
// backslash and one more byte, a backslash in it doubled), integers from the back.
#pragma once

#include <cstdint>
#include <string>

namespace KelvoFuzz {

class SeedInput {
 public:
  // The next ConsumeRandomLengthString.
  void Text(const std::string& text) {
    for (char c : text) {
      m_front += c;
      if (c == '\\') m_front += '\\';
    }
    m_front += "\\\n";
  }
  // What the reader takes whole after the texts (ConsumeRemainingBytes and the like).
  void Tail(const std::string& bytes) { m_front += bytes; }
  // The next integer read with `bytes` bytes (ConsumeIntegral, ConsumeIntegralInRange, ...);
  // the reader takes the most significant byte first, from the end backwards.
  void Integer(uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) m_back.insert(m_back.begin(), char(value >> (8 * i)));
  }
  std::string Bytes() const { return m_front + m_back; }

 private:
  std::string m_front;
  std::string m_back;  // in file order: the first integer read is the last byte
};

}  // namespace KelvoFuzz
