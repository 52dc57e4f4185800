// The name alphabet and decoding, and the partition header image.
#include "kelvo/FSDrux.h"

#include <algorithm>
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
  static_assert(kDruxNameLength == 12, "a name is read as 8 bytes and 4");
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The last byte that is not a space, found in two words: bytes 8 .. 11 first.
  uint64_t low = 0;
  uint32_t high = 0;
  std::memcpy(&low, raw, sizeof low);
  std::memcpy(&high, raw + sizeof low, sizeof high);
  high ^= 0x01010101u * kSpaceByte;
  if (high != 0) return 12 - size_t(__builtin_clz(high)) / 8;
  low ^= 0x0101010101010101ull * kSpaceByte;
  if (low != 0) return 8 - size_t(__builtin_clzll(low)) / 8;
  return 0;
#else
  size_t length = kDruxNameLength;
  while (length > 0 && raw[length - 1] == kSpaceByte) --length;
  return length;
#endif
}

namespace {

// The 12 decoded bytes of a raw name as two words, lowest byte first (bytes 0 .. 7, 8 .. 11),
// zeros past its characters. Built in registers and stored a word at a time: a word read of
// bytes just stored one at a time would wait for every one of those stores.
struct NameWords {
  uint64_t low;
  uint64_t high;
  size_t length;
};

NameWords DecodeWords(const uint8_t* raw) {
  NameWords words{0, 0, DruxRawNameLength(raw)};
  for (size_t i = 0; i < 8; ++i)
    words.low |= uint64_t(uint8_t(kDecode.character[raw[i]])) << (8 * i);
  for (size_t i = 8; i < size_t(kDruxNameLength); ++i)
    words.high |= uint64_t(uint8_t(kDecode.character[raw[i]])) << (8 * (i - 8));
  const size_t bits = 8 * words.length;
  if (bits < 64) {
    words.low &= (uint64_t(1) << bits) - 1;
    words.high = 0;
  } else {
    words.high &= (uint64_t(1) << (bits - 64)) - 1;
  }
  return words;
}

// Writes the `count` (at most 8) low bytes of `word`, lowest first.
inline void StoreLowBytes(uint64_t word, char* out, size_t count) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(out, &word, count);
#else
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>(word >> (8 * i));
#endif
}

}  // namespace

size_t DecodeDruxNameWithTail(const uint8_t* raw, const char* tail, size_t tailLength, char* out) {
  NameWords words = DecodeWords(raw);
  uint64_t bytes = 0;
  for (size_t i = 0; i < tailLength && i < kDruxNameTailMax; ++i)
    bytes |= uint64_t(uint8_t(tail[i])) << (8 * i);
  const size_t at = 8 * words.length;
  if (at < 64) {
    words.low |= bytes << at;
    // A tail that crosses into the second word; `at` is above 0 whenever it does.
    if (at + 8 * kDruxNameTailMax > 64) words.high |= bytes >> (64 - at);
  } else {
    words.high |= bytes << (at - 64);
  }
  StoreLowBytes(words.low, out, 8);
  StoreLowBytes(words.high, out + 8, 8);
  return words.length + std::min(tailLength, kDruxNameTailMax);
}

size_t DecodeDruxNameInto(const uint8_t* raw, char* out) {
  char text[16];
  const size_t length = DecodeDruxNameWithTail(raw, "", 0, text);
  std::memcpy(out, text, kDruxNameLength);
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
