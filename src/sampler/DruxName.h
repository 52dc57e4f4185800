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

// The number of characters in a decoded 12-byte field (it holds no NUL when it has 12).
size_t DruxNameLength(const char* field);

// Whether the decoded field equals `text`, without regard to case, over at most 12
// characters: a longer text matches a name equal to its first 12 characters.
bool DruxNameEquals(const char* field, const char* text);

}  // namespace Kelvo
