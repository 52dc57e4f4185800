// The entry-name conventions of the enumeration records, shared by the cursors and the scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kelvo/FStat.h"

namespace Kelvo {

// Names are read and cleared a word at a time: the buffer is a whole number of words, so no
// word read or written from its start leaves it.
constexpr size_t kNameWord = sizeof(uint64_t);
static_assert(sizeof FStat::name % kNameWord == 0, "the name is a whole number of words");

// The length of a name in its buffer: the whole buffer when it holds no NUL.
inline size_t NameLength(const char* name) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  for (size_t at = 0; at < sizeof FStat::name; at += kNameWord) {
    uint64_t word;
    std::memcpy(&word, name + at, sizeof word);
    // The lowest byte flagged here is the first zero byte (flags above it may be false).
    const uint64_t zeros = (word - kOnes) & ~word & (kOnes << 7);
    if (zeros != 0) return at + size_t(__builtin_ctzll(zeros)) / 8;
  }
  return sizeof FStat::name;
#else
  return strnlen(name, sizeof FStat::name);
#endif
}

// Empties a name that reads all zeros past its text: the words up to the first all-zero one.
// The first words are cleared without being read: most names end within them, and a read of
// bytes just written by stores of other sizes would wait for those stores to finish.
inline void ClearNameText(char* name) {
  constexpr size_t kUnread = 4 * kNameWord;
  std::memset(name, 0, kUnread);
  for (size_t at = kUnread; at < sizeof FStat::name; at += kNameWord) {
    uint64_t word;
    std::memcpy(&word, name + at, sizeof word);
    if (word == 0) return;
    std::memset(name + at, 0, kNameWord);
  }
}

// The record after a failed or refused step: no attributes, all name characters 0.
inline void ClearEntry(FStat* record) {
  record->attrib = 0;
  std::memset(record->name, 0, sizeof record->name);
}

// Appends the "/" that marks a folder name. A folder whose name cannot take it is refused:
// the entry is cleared, so it is neither reported nor descended into.
inline void MarkFolderName(FStat* record) {
  if (!record->IsDir()) return;
  const size_t length = NameLength(record->name);
  if (length + 1 >= sizeof record->name) {
    ClearEntry(record);
    return;
  }
  record->name[length] = '/';
  record->name[length + 1] = '\0';
}

}  // namespace Kelvo
