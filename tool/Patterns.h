// The tool's -p patterns: ";"-separated shell globs ("*.S;K*", "C?.S", "[KS]*"), each matched
// against a whole entry name without regard to case. The library's own lists take a stem as a
// prefix and "*" only at the start of the stem or after the dot, which is not what people who
// type globs expect, so the tool lists everything and chooses by these rules itself.
#pragma once

#include <string>
#include <vector>

namespace KelvoTool {

class NamePatterns {
 public:
  explicit NamePatterns(const std::string& list);

  // Whether the last component of `name` (a relative path; folders end with "/") matches one
  // of the patterns.
  bool Matches(const std::string& name) const;
  // Whether every name matches ("*", the default).
  bool All() const { return m_all; }
  // Looks at a name that matched nothing: remembers a pattern that would have matched it.
  void Consider(const std::string& name);
  // "try NAME*", or empty when no name gave a hint.
  std::string Hint() const;

 private:
  std::vector<std::string> m_patterns;
  bool m_all = false;
  std::string m_hint;
};

// Whether `name` matches the glob `pattern` ("*" any run, "?" one character, "[...]" one of a
// set, with ranges and "!" or "^" for the others), ASCII letters without regard to case.
bool GlobMatches(const std::string& pattern, const std::string& name);

}  // namespace KelvoTool
