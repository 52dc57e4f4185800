// The INI-style text of CloneCD control files: "[Section]" lines and "Key=Value" lines below
// them, names compared without regard to case. Outside input: malformed lines are refused
// with their number.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Status.h"

namespace Kelvo {

struct IniSection {
  std::string name;  // as written, without the brackets
  std::vector<std::pair<std::string, std::string>> values;

  // The value of `key` (any case), or null.
  const std::string* Find(const char* key) const;
};

// Parses `text` into its sections in order; `what` names the file in the reasons.
Status ParseIniText(const std::string& text, const char* what, std::vector<IniSection>* out);

// The section named `name` (any case), or null.
const IniSection* FindIniSection(const std::vector<IniSection>& sections, const std::string& name);

// A whole number in decimal or in hexadecimal after "0x", with an optional "-", of at most 9
// digits; false for anything else.
bool IniNumber(const std::string& text, int64_t* out);

}  // namespace Kelvo
