// Sampler names as 12-byte fields: decoding a copy of the raw bytes, and the comparison with a
// path text (without regard to case, over at most 12 characters).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelvo/FSDrux.h"

namespace Kelvo {

// A decoded name, always NUL-terminated.
struct DruxNameText {
  char text[kDruxNameLength + 1];
};

// Decodes a copy of the 12 raw name bytes at `raw`; the bytes themselves are left alone.
DruxNameText DecodedName(const uint8_t* raw);

// How many characters the 12 raw name bytes at `raw` decode to: trailing spaces are not part
// of the name, so a blank name has none.
size_t DruxRawNameLength(const uint8_t* raw);

// Writes the DruxRawNameLength(raw) characters of the raw name at `raw` to `out`, then zeros
// up to 12 bytes in all (no 13th byte is written), and answers how many characters.
size_t DecodeDruxNameInto(const uint8_t* raw, char* out);

// Writes the characters of the raw name at `raw` to `out`, then the `tailLength` characters of
// `tail` and a NUL (`out` has room for 13 + `tailLength`), and answers how many characters the
// name and its tail have.
size_t DecodeDruxNameWithTail(const uint8_t* raw, const char* tail, size_t tailLength, char* out);

// The number of characters in a decoded 12-byte field (it holds no NUL when it has 12).
size_t DruxNameLength(const char* field);

// Whether the decoded field equals `text`, without regard to case, over at most 12
// characters: a longer text matches a name equal to its first 12 characters.
bool DruxNameEquals(const char* field, const char* text);

// DruxNameEquals(DecodedName(raw).text, text), decoding only as far as the comparison goes.
bool DruxRawNameEquals(const uint8_t* raw, const char* text);

// The first name byte that has no character in the alphabet; every such byte decodes alike.
constexpr uint8_t kDruxOutsideAlphabet = 41;

// Whether two raw 12-byte names decode to the same name, without decoding them.
inline bool DruxRawNamesSame(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < kDruxNameLength; ++i) {
    if (a[i] != b[i] && (a[i] < kDruxOutsideAlphabet || b[i] < kDruxOutsideAlphabet)) return false;
  }
  return true;
}

}  // namespace Kelvo
