// INI-style text: sections, keys and numbers.
#include "disc/IniText.h"

#include "platform/Text.h"

namespace Kelvo {

namespace {

// The second loop stops at begin, so text of spaces alone gives an empty string.
std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsAsciiSpace(text[begin])) ++begin;
  while (end > begin && IsAsciiSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

// When a key is repeated, the first one wins. The pointer leads into values and lasts only until
// that vector changes or goes away.
const std::string* IniSection::Find(const char* key) const {
  for (const auto& value : values) {
    if (EqualNoCase(value.first.c_str(), key)) return &value.second;
  }
  return nullptr;
}

// Sections are appended as they are met, so a refusal leaves those before the bad line in out.
Status ParseIniText(const std::string& text, const char* what, std::vector<IniSection>* out) {
  out->clear();
  size_t lineNumber = 0;
  // A last line without a newline ends at text.size(), which moves at one past it and stops the
  // loop. Text ending in a newline yields one more, empty line, which is skipped.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trimmed(text.substr(at, end - at));
    at = end + 1;
    ++lineNumber;
    // Only a whole line can be a comment; a ';' after a value stays part of the value.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // This also refuses a lone "[", so the line has at least two characters when size() - 2 is
      // taken below.
      if (line.back() != ']') {
        return Status::Fail(StatusCode::kCorrupt, 0, "%s line %zu: unclosed section", what,
                            lineNumber);
      }
      out->push_back(IniSection{Trimmed(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    const size_t equals = line.find('=');
    // The first '=' splits the line: "A=B=C" is key "A" with value "B=C". Refusing a key before
    // any section is what makes back() valid below.
    if (equals == std::string::npos || out->empty()) {
      return Status::Fail(StatusCode::kCorrupt, 0, "%s line %zu: not a key in a section", what,
                          lineNumber);
    }
    out->back().values.emplace_back(Trimmed(line.substr(0, equals)),
                                    Trimmed(line.substr(equals + 1)));
  }
  return Status();
}

const IniSection* FindIniSection(const std::vector<IniSection>& sections, const std::string& name) {
  for (const IniSection& section : sections) {
    if (EqualNoCase(section.name.c_str(), name.c_str())) return &section;
  }
  return nullptr;
}

bool IniNumber(const std::string& text, int64_t* out) {
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++at;
  int base = 10;
  if (text.size() > at + 1 && text[at] == '0' && AsciiLower(text[at + 1]) == 'x') {
    base = 16;
    at += 2;
  }
  // Nine digits, leading zeros included, reach at most 0xFFFFFFFFF, so value can't overflow. A
  // bare "-" or "0x" has no digits left and is refused here.
  if (at >= text.size() || text.size() - at > 9) return false;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    const char c = AsciiLower(text[at]);
    int digit;
    if (IsAsciiDigit(c)) {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    // For "-0x1F", at starts the digits at 3 and value goes 1, then 1 * 16 + 15 = 31, stored as
    // -31.
    value = value * base + digit;
  }
  *out = negative ? -value : value;
  return true;
}

}  // namespace Kelvo
