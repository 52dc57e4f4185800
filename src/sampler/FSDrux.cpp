// The name alphabet and decoding, and the partition header image.
#include "kelvo/FSDrux.h"

#include <cctype>
#include <cstring>

#include "sampler/DruxName.h"

namespace Kelvo {

const char kDruxAlphabet[42] = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ#+-.";

namespace {
constexpr uint8_t kAlphabetSize = 41;
constexpr char kUnknownCharacter = '?';
}  // namespace

void DecodeDruxName(char* name) {
  if (name == nullptr) return;
  for (int i = 0; i < kDruxNameLength; ++i) {
    const uint8_t index = static_cast<uint8_t>(name[i]);
    // Bytes outside the alphabet have no character; they must never index past it.
    name[i] = index < kAlphabetSize ? kDruxAlphabet[index] : kUnknownCharacter;
  }
  for (int i = kDruxNameLength - 1; i >= 0 && name[i] == ' '; --i) name[i] = '\0';
}

DruxNameText DecodedName(const uint8_t* raw) {
  DruxNameText name{};
  std::memcpy(name.text, raw, kDruxNameLength);
  DecodeDruxName(name.text);
  return name;
}

size_t DruxNameLength(const char* field) {
  size_t length = 0;
  while (length < size_t(kDruxNameLength) && field[length] != '\0') ++length;
  return length;
}

bool DruxNameEquals(const char* field, const char* text) {
  if (field == nullptr || text == nullptr) return false;
  for (int i = 0; i < kDruxNameLength; ++i) {
    const unsigned char a = static_cast<unsigned char>(field[i]);
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
    if (a == '\0') return true;
  }
  return true;
}

FSDruxPart::FSDruxPart() : header{}, startSector(0) {}

bool FSDruxPart::PassCheck() const {
  using namespace DruxLayout;
  return LoadU16(header + kPartWordZero) == 0 && LoadU16(header + kPartWord3333) == 3333 &&
         LoadU16(header + kPartWord6666) == 6666;
}

FSDruxPartEntry FSDruxPart::Volume(int index) const {
  FSDruxPartEntry entry{};
  if (index < 0 || index >= kDruxVolumeSlots) return entry;
  std::memcpy(entry.bytes,
              header + DruxLayout::kPartVolumeTable + size_t(index) * DruxLayout::kVolumeEntrySize,
              sizeof entry.bytes);
  return entry;
}

}  // namespace Kelvo
