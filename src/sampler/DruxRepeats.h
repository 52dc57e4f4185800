// Names that come again on a sampler disc: the ordinal a listing gives each holder of a name
// (NAME, NAME~2, ...), and the holder a path's name reaches. The listings, the open and the
// volume record all count with these, so every caller names and finds the same entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kelvo/FSDrux.h"

namespace Kelvo {

// A name as a path asks for it: the name to compare and which of its holders is meant.
class DruxAskedName {
 public:
  explicit DruxAskedName(const char* text);
  DruxAskedName(const DruxAskedName&) = delete;
  DruxAskedName& operator=(const DruxAskedName&) = delete;

  // NAME of NAME~N, else the whole text (compared over at most 12 characters).
  const char* Name() const { return m_name; }
  // N of NAME~N, else 1.
  int Ordinal() const { return m_ordinal; }

 private:
  char m_base[kDruxNameLength + 1];
  const char* m_name;
  int m_ordinal;
};

// Entries are looked at through two callables: `holds(i)`, whether entry i is one of the
// entries that share names (the listed volumes of a partition, the listed samples of a
// volume, ...), and `nameIs(i, text)`, whether its name equals `text` as paths compare names.

// The Ordinal()-th of the holders among entries 0 .. count - 1 whose name equals asked.Name();
// -1 when there are fewer.
template <typename Holds, typename NameIs>
int FindHolder(const DruxAskedName& asked, int count, Holds holds, NameIs nameIs) {
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    if (holds(i) && nameIs(i, asked.Name()) && ++seen == asked.Ordinal()) return i;
  }
  return -1;
}

// A volume by name: the listed volume (`listed(i)`, among entries 0 .. 98) that `asked` names;
// for a plain name none is listed under, the first of entries 0 .. fallbackSlots - 1 of that
// name whatever its state, as a path may name a volume the listings do not show.
template <typename Listed, typename NameIs>
int FindVolumeSlot(const DruxAskedName& asked, int fallbackSlots, Listed listed, NameIs nameIs) {
  constexpr int kListedSlots = kDruxVolumeSlots - 1;
  const int found = FindHolder(asked, kListedSlots, listed, nameIs);
  if (found >= 0 || asked.Ordinal() != 1) return found;
  return FindHolder(
      asked, fallbackSlots, [](int) { return true; }, nameIs);
}

// The longest "~N" an ordinal adds to a name.
constexpr size_t kDruxRepeatTailLength = 4;

// Writes "~N" when `ordinal` is above 1, then the `tailLength` characters of `tail` and a NUL,
// into `out` (room for kDruxRepeatTailLength + tailLength + 1); answers the characters written.
size_t RepeatTail(int ordinal, const char* tail, size_t tailLength, char* out);

// The ordinal of listed volume `slot` of a raw partition header.
int ListedVolumeOrdinal(const uint8_t* header, int slot);

// A file listing numbers its directory once, when it reads it: the cursor's buffer holds the
// directory block followed by the ordinal of each entry, so that every step finds its number
// at once rather than comparing its name with every entry before it.
constexpr size_t kDruxListingBufferSize = kDruxBlockSize + kDruxDirEntries * sizeof(uint16_t);

// Numbers the directory block at the start of the listing buffer `listing`: the ordinal of
// every sample and program up to the first type byte 0, among the files of its type before
// it; other entries get 0.
void NumberListedFiles(uint8_t* listing);

// The ordinal NumberListedFiles gave entry `entry` of the listing buffer `listing`.
inline int ListedFileOrdinal(const uint8_t* listing, int entry) {
  uint16_t ordinal;
  std::memcpy(&ordinal, listing + kDruxBlockSize + size_t(entry) * sizeof ordinal, sizeof ordinal);
  return ordinal;
}

}  // namespace Kelvo
