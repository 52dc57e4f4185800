// Expansion of "#name#" macro tokens in Set's working text, from the process's macro table.
#include <cstring>

#include "kelvo/FString.h"
#include "paths/MacroTable.h"
#include "paths/PathLimits.h"

namespace Kelvo {

namespace {

// Expansions accepted in one text before it counts as never ending (a replacement holding its
// own token, directly or through other macros). The working text holds at most 170 tokens, so
// this leaves each of them a chain of 24 macros naming macros, beyond any sensible table, while
// a cycle that neither grows nor shrinks the text is stopped within a millisecond or so.
constexpr int kMaxExpansions = 4096;

// Replaces characters `start` to `end` (both included) of `text`, `length` characters long, by
// `replacement`. False, with `text` untouched, when the result would exceed kSetTextMax.
bool SpliceText(char* text, size_t& length, size_t start, size_t end, const char* replacement) {
  const size_t replacementLength = strnlen(replacement, kSetTextMax + 1);
  const size_t removed = end - start + 1;
  if (length - removed + replacementLength > kSetTextMax) return false;
  // Move the rest, NUL included, to just after where the replacement will end.
  memmove(text + start + replacementLength, text + end + 1, length - end);
  memcpy(text + start, replacement, replacementLength);
  length = length - removed + replacementLength;
  return true;
}

}  // namespace

bool FString::ReplaceMacros(char* text) {
  if (!strchr(text, '#')) return true;  // the common case, without measuring the text
  size_t length = strlen(text);
  size_t scan = 0;
  int expansions = 0;
  for (;;) {
    const char* open = strchr(text + scan, '#');
    if (!open) return true;
    const char* close = strchr(open + 1, '#');
    if (!close) return true;
    const size_t start = static_cast<size_t>(open - text);
    const size_t end = static_cast<size_t>(close - text);
    // The name is part of the working text, so it always fits a buffer of the same size.
    char name[kSetTextMax + 1];
    const size_t nameLength = end - start - 1;
    memcpy(name, open + 1, nameLength);
    name[nameLength] = '\0';

    const int index = PathMacros().Find(name);
    const char* replacement = index >= 0 ? PathMacros().Replacement(index) : nullptr;
    if (!replacement) {
      // The token stays; its closing "#" never opens another one.
      scan = end + 1;
      continue;
    }
    if (++expansions > kMaxExpansions) return false;
    // The scan position stays, so the replacement is scanned for further tokens.
    if (!SpliceText(text, length, start, end, replacement)) return false;
  }
}

}  // namespace Kelvo
