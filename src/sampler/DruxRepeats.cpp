// Repeated names: the NAME~N form, and the ordinals of listed volumes and files.
#include "sampler/DruxRepeats.h"

#include <cstring>

#include "platform/Text.h"
#include "sampler/DruxName.h"
#include "sampler/DruxWalk.h"

namespace Kelvo {

namespace {

// No partition lists more volumes, no volume more files, than a directory has entries.
constexpr int kMostHolders = kDruxDirEntries;

}  // namespace

int DruxNameOrdinal(const char* name, size_t* baseLength) {
  const size_t length = name != nullptr ? std::strlen(name) : 0;
  if (baseLength != nullptr) *baseLength = length;
  const char* mark = length > 0 ? std::strrchr(name, kDruxRepeatMark) : nullptr;
  if (mark == nullptr) return 1;
  const size_t base = size_t(mark - name);
  const char* digits = mark + 1;
  if (base == 0 || base > size_t(kDruxNameLength) || *digits < '1' || *digits > '9') return 1;
  int ordinal = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (!IsAsciiDigit(*p) || ordinal > kMostHolders) return 1;
    ordinal = ordinal * 10 + (*p - '0');
  }
  if (ordinal < 2 || ordinal > kMostHolders) return 1;
  if (baseLength != nullptr) *baseLength = base;
  return ordinal;
}

DruxAskedName::DruxAskedName(const char* text) : m_base{}, m_name(text), m_ordinal(1) {
  size_t base = 0;
  m_ordinal = DruxNameOrdinal(text, &base);
  if (m_ordinal > 1) {
    std::memcpy(m_base, text, base);
    m_name = m_base;
  }
  if (m_name == nullptr) m_name = m_base;
}

size_t RepeatTail(int ordinal, const char* tail, size_t tailLength, char* out) {
  size_t length = 0;
  if (ordinal > 1) {
    char digits[kDruxRepeatTailLength];
    size_t count = 0;
    for (int n = ordinal; n > 0 && count < sizeof digits - 1; n /= 10) {
      digits[count++] = char('0' + n % 10);
    }
    out[length++] = kDruxRepeatMark;
    while (count > 0) out[length++] = digits[--count];
  }
  std::memcpy(out + length, tail, tailLength);
  length += tailLength;
  out[length] = '\0';
  return length;
}

int ListedVolumeOrdinal(const uint8_t* header, int slot) {
  const uint8_t* name = VolumeEntryAt(header, slot) + DruxLayout::kVolName;
  int ordinal = 1;
  for (int i = 0; i < slot; ++i) {
    // The name first: it tells most entries apart at their first bytes.
    if (DruxRawNamesSame(VolumeEntryAt(header, i) + DruxLayout::kVolName, name) &&
        IsListedVolume(header, i)) {
      ++ordinal;
    }
  }
  return ordinal;
}

namespace {

// A file's name and type as a key: equal keys are equal decoded names of one type. The bytes
// outside the alphabet, which all decode alike, read as one value.
struct FileKey {
  uint64_t low;
  uint64_t high;  // name bytes 8 .. 11, then the type

  bool operator==(const FileKey& other) const { return low == other.low && high == other.high; }
};

// Whether any of the 8 bytes of `word` lies outside the alphabet: adding 128 - 41 sets the top
// bit of each byte from 41 to 127, and bytes from 128 have it already (a carry out of such a
// byte only ever follows one that counts).
bool HasByteOutsideAlphabet(uint64_t word) {
  constexpr uint64_t kTopBits = 0x8080808080808080u;
  constexpr uint64_t kRaise = 0x0101010101010101u * (128u - kDruxOutsideAlphabet);
  return ((word + kRaise) | word) & kTopBits;
}

FileKey KeyOf(const uint8_t* entry) {
  // Straight from the entry: words built in a buffer first would wait for its byte stores.
  const uint8_t* name = entry + DruxLayout::kEntName;
  uint32_t tail;
  FileKey key;
  std::memcpy(&key.low, name, sizeof key.low);
  std::memcpy(&tail, name + sizeof key.low, sizeof tail);
  const uint64_t type = IsProgramType(entry[DruxLayout::kEntType]) ? 'P' : 'S';
  if (HasByteOutsideAlphabet(key.low) || HasByteOutsideAlphabet(tail)) {
    uint8_t bytes[kDruxNameLength];
    for (int i = 0; i < kDruxNameLength; ++i) {
      bytes[i] = name[i] < kDruxOutsideAlphabet ? name[i] : kDruxOutsideAlphabet;
    }
    std::memcpy(&key.low, bytes, sizeof key.low);
    std::memcpy(&tail, bytes + sizeof key.low, sizeof tail);
  }
  key.high = tail | type << 32;
  return key;
}

}  // namespace

void NumberListedFiles(uint8_t* listing) {
  // Open addressing in a table that the largest directory fills to two thirds at most.
  constexpr int kSlotBits = 9;
  constexpr size_t kSlots = size_t(1) << kSlotBits;
  static_assert(3 * size_t(kDruxDirEntries) <= 2 * kSlots, "probes stay short");
  uint16_t holders[kSlots] = {};  // 0: a free slot, whose key is never read
  FileKey keys[kSlots];
  uint16_t ordinals[kDruxDirEntries] = {};
  for (int j = 0; j < kDruxDirEntries; ++j) {
    const uint8_t* entry = DirEntryAt(listing, j);
    const uint8_t type = entry[DruxLayout::kEntType];
    if (type == 0) break;
    if (!IsProgramType(type) && !IsSampleType(type)) continue;
    const FileKey key = KeyOf(entry);
    const uint64_t hash = key.low * 0x9E3779B97F4A7C15u ^ key.high * 0xC2B2AE3D27D4EB4Fu;
    size_t at = size_t(hash >> (64 - kSlotBits));
    while (holders[at] != 0 && !(keys[at] == key)) at = (at + 1) % kSlots;
    keys[at] = key;
    ordinals[j] = ++holders[at];
  }
  std::memcpy(listing + kDruxBlockSize, ordinals, sizeof ordinals);
}

}  // namespace Kelvo
