// Encoding of names into the 41-character name alphabet.
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "discbuilder/DiscBuilder.h"

namespace KelvoDisc {

const char kAlphabet[42] = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ#+-.";

namespace {
constexpr uint8_t kSpaceIndex = 10;
}

Name::Name() { bytes.fill(kSpaceIndex); }

Name::Name(const char* text) : Name(std::string(text ? text : "")) {}

Name::Name(const std::string& text) {
  if (text.size() > kNameLength) throw std::invalid_argument("name longer than 12: " + text);
  bytes.fill(kSpaceIndex);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
    if (!at) throw std::invalid_argument("name character outside the alphabet: " + text);
    bytes[i] = static_cast<uint8_t>(at - kAlphabet);
  }
}

Name Name::Raw(const std::array<uint8_t, kNameLength>& raw) {
  Name name;
  name.bytes = raw;
  return name;
}

}  // namespace KelvoDisc
