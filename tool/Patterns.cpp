// Glob matching by backtracking over the last "*": linear in practice, and never recursive, so
// a hostile pattern costs at most pattern length times name length.
#include "Patterns.h"

#include "AsciiCase.h"

namespace KelvoTool {

namespace {

std::string LastComponent(const std::string& name) {
  std::string last = name;
  if (!last.empty() && last.back() == '/') last.pop_back();
  const size_t slash = last.rfind('/');
  return slash == std::string::npos ? last : last.substr(slash + 1);
}

// Matches the set that starts at `pattern[*at]` ("[") against `c`; moves `*at` past the set.
// False, with `*at` unchanged, for a "[" that no "]" closes: it is then a plain character.
bool SetMatches(const std::string& pattern, size_t* at, char c, bool* matched) {
  size_t i = *at + 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  const size_t first = i;
  bool found = false;
  const char upper = AsciiUpper(c);
  for (; i < pattern.size() && (pattern[i] != ']' || i == first); ++i) {
    const char low = AsciiUpper(pattern[i]);
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      const char high = AsciiUpper(pattern[i + 2]);
      if (upper >= low && upper <= high) found = true;
      i += 2;
    } else if (upper == low) {
      found = true;
    }
  }
  if (i >= pattern.size()) return false;
  *at = i + 1;
  *matched = found != negated;
  return true;
}

}  // namespace

bool GlobMatches(const std::string& pattern, const std::string& name) {
  size_t p = 0;
  size_t n = 0;
  size_t starP = std::string::npos;  // just after the last "*" met
  size_t starN = 0;                  // where the name stood when it was met
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      size_t next = p;
      bool matched = false;
      if (pattern[p] == '[' && SetMatches(pattern, &next, name[n], &matched)) {
        if (matched) {
          p = next;
          ++n;
          continue;
        }
      } else if (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n])) {
        ++p;
        ++n;
        continue;
      }
    }
    if (starP == std::string::npos) return false;
    p = starP;  // let the last "*" take one more character
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

NamePatterns::NamePatterns(const std::string& list) {
  size_t start = 0;
  for (;;) {
    const size_t end = list.find(';', start);
    m_patterns.push_back(list.substr(start, end == std::string::npos ? end : end - start));
    if (m_patterns.back() == "*") m_all = true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

bool NamePatterns::Matches(const std::string& name) const {
  if (m_all) return true;
  const std::string last = LastComponent(name);
  for (const std::string& pattern : m_patterns) {
    if (GlobMatches(pattern, last)) return true;
  }
  return false;
}

void NamePatterns::Consider(const std::string& name) {
  if (!m_hint.empty()) return;
  const std::string last = LastComponent(name);
  for (const std::string& pattern : m_patterns) {
    if (pattern.empty()) continue;
    // The usual slips: a name given without its extension, or a part of a name.
    for (const std::string& wider : {pattern + "*", "*" + pattern + "*"}) {
      if (GlobMatches(wider, last)) {
        m_hint = wider;
        return;
      }
    }
  }
}

std::string NamePatterns::Hint() const {
  return m_hint.empty() ? std::string() : "try \"" + m_hint + "\"";
}

}  // namespace KelvoTool
