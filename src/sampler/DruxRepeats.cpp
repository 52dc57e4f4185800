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

bool SameFileType(uint8_t a, uint8_t b) {
  return IsProgramType(a) ? IsProgramType(b) : IsSampleType(a) && IsSampleType(b);
}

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
  const DruxNameText name = DecodedName(VolumeEntryAt(header, slot) + DruxLayout::kVolName);
  return HolderOrdinal(
      slot, name.text, [header](int i) { return IsListedVolume(header, i); },
      [header](int i, const char* text) {
        return DruxRawNameEquals(VolumeEntryAt(header, i) + DruxLayout::kVolName, text);
      });
}

int ListedFileOrdinal(const uint8_t* directory, int entry) {
  const uint8_t* listed = DirEntryAt(directory, entry);
  const uint8_t type = listed[DruxLayout::kEntType];
  const DruxNameText name = DecodedName(listed + DruxLayout::kEntName);
  return HolderOrdinal(
      entry, name.text,
      [directory, type](int i) {
        return SameFileType(DirEntryAt(directory, i)[DruxLayout::kEntType], type);
      },
      [directory](int i, const char* text) {
        return DruxRawNameEquals(DirEntryAt(directory, i) + DruxLayout::kEntName, text);
      });
}

}  // namespace Kelvo
