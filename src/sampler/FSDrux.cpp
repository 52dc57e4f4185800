// The name alphabet and decoding, and the partition header image.
#include "kelvo/FSDrux.h"

#include <cstring>

#include "platform/Text.h"
#include "sampler/DruxName.h"

namespace Kelvo {

constexpr char kDruxAlphabet[42] = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ#+-.";

namespace {
constexpr int kAlphabetSize = 41;
constexpr char kUnknownCharacter = '?';
constexpr uint8_t kSpaceByte = 10;
static_assert(kDruxAlphabet[kSpaceByte] == ' ', "the byte that stands for a space");

// The character of every byte value, so decoding is one lookup per byte: bytes outside the
// alphabet have no character and must never index past it.
struct DruxDecodeTable {
  constexpr DruxDecodeTable() : character{} {
    for (int i = 0; i < 256; ++i)
      character[i] = i < kAlphabetSize ? kDruxAlphabet[i] : kUnknownCharacter;
  }
  char character[256];
};
constexpr DruxDecodeTable kDecode;
}  // namespace

size_t DruxRawNameLength(const uint8_t* raw) {
  size_t length = kDruxNameLength;
  while (length > 0 && raw[length - 1] == kSpaceByte) --length;
  return length;
}

namespace {

// Writes the characters of the raw name, trailing spaces left out; answers how many.
size_t PutDecodedCharacters(const uint8_t* raw, char* out) {
  const size_t length = DruxRawNameLength(raw);
  for (size_t i = 0; i < length; ++i) out[i] = kDecode.character[raw[i]];
  return length;
}

}  // namespace

size_t DecodeDruxNameWithTail(const uint8_t* raw, const char* tail, size_t tailLength, char* out) {
  const size_t length = PutDecodedCharacters(raw, out);
  std::memcpy(out + length, tail, tailLength);
  out[length + tailLength] = '\0';
  return length + tailLength;
}

size_t DecodeDruxNameInto(const uint8_t* raw, char* out) {
  const size_t length = PutDecodedCharacters(raw, out);
  std::memset(out + length, 0, kDruxNameLength - length);
  return length;
}

void DecodeDruxName(char* name) {
  if (name == nullptr) return;
  uint8_t raw[kDruxNameLength];
  std::memcpy(raw, name, sizeof raw);
  DecodeDruxNameInto(raw, name);
}

DruxNameText DecodedName(const uint8_t* raw) {
  DruxNameText name;
  DecodeDruxNameInto(raw, name.text);
  name.text[kDruxNameLength] = '\0';
  return name;
}

size_t DruxNameLength(const char* field) {
  size_t length = 0;
  while (length < size_t(kDruxNameLength) && field[length] != '\0') ++length;
  return length;
}

namespace {

// The comparison both forms share; `at(i)` is character i of the decoded field.
template <typename FieldAt>
bool NameEquals(FieldAt at, const char* text) {
  for (size_t i = 0; i < size_t(kDruxNameLength); ++i) {
    const char a = at(i);
    const char b = text[i];
    // Equal bytes need no case folding.
    if (a != b && AsciiLower(a) != AsciiLower(b)) return false;
    if (a == '\0') return true;
  }
  return true;
}

}  // namespace

bool DruxNameEquals(const char* field, const char* text) {
  if (field == nullptr || text == nullptr) return false;
  return NameEquals([field](size_t i) { return field[i]; }, text);
}

bool DruxRawNameEquals(const uint8_t* raw, const char* text) {
  if (raw == nullptr || text == nullptr) return false;
  const size_t length = DruxRawNameLength(raw);
  return NameEquals(
      [raw, length](size_t i) { return i < length ? kDecode.character[raw[i]] : '\0'; }, text);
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
