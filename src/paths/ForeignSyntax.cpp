// Conversions of the Mac syntax (HD:Samples:Kick.wav) and of the two sampler short forms
// (DA:VOLUME\KICK, DRUXD:A:VOLUME:KICK) into the internal slash syntax.
#include <cstring>

#include "kelvo/FString.h"
#include "paths/BoundedText.h"
#include "paths/PathLimits.h"
#include "paths/PathText.h"

namespace Kelvo {

namespace {

using ConversionText = BoundedText<kConversionTextMax>;

// Appends `text` in internal syntax: a single colon separates names and becomes "/"; a run of
// k >= 2 colons climbs k - 1 folders, as k - 1 copies of "../" at the very start of the whole
// text (`atTextStart`) and as "/" followed by them anywhere else.
void ExpandColonRuns(ConversionText& out, const char* text, bool atTextStart) {
  const char* p = text;
  while (*p && !out.Overflowed()) {
    if (*p != ':') {
      const size_t plain = strcspn(p, ":");
      out.Append(p, plain);
      p += plain;
      continue;
    }
    const char* run = p;
    while (*p == ':') ++p;
    const size_t length = static_cast<size_t>(p - run);
    if (length == 1) {
      out.Put('/');
      continue;
    }
    if (!(atTextStart && run == text)) out.Put('/');
    for (size_t i = 1; i < length && !out.Overflowed(); ++i) out.Append("../", 3);
  }
}

// A character taken by position into a Mac-style text, where a colon is a separator too.
char MacChar(char c) { return c == ':' ? '/' : c; }

}  // namespace

bool FString::MAC2UNIX(char* text) {
  ConversionText converted;
  // A leading colon makes the path relative to the current folder; otherwise the first name,
  // the Mac volume, becomes the drive component.
  const bool relative = text[0] == ':';
  if (!relative) converted.Put('/');
  // A single leading colon (:Samples:Kick.wav) only marks the text as relative.
  const char* from = (relative && text[1] != ':') ? text + 1 : text;
  ExpandColonRuns(converted, from, relative);
  return converted.CopyTo(text, kSetTextMax);
}

bool FString::DruxDOS2UNIX(char* text) {
  // Only reached with the first colon as the third character: drive letter, partition letter.
  ConversionText converted;
  converted.Append("/DRUX_", 6);
  converted.Put(text[0]);
  converted.Put('/');
  converted.Put(text[1]);
  converted.Put('/');
  converted.Append(text + 3);
  if (converted.Overflowed()) return false;
  // Separator runs collapse, so a separator right after the colon does no harm.
  UnifySeparators(converted.Data());
  converted.Shrunk();
  return converted.CopyTo(text, kSetTextMax);
}

bool FString::DruxMAC2UNIX(char* text) {
  // Characters are taken by position: the 5th is the drive letter, the 7th the partition, the
  // rest starts at the 9th. Positions past the end of a short text (DRUXD:) are absent and add
  // nothing, so DRUXD: names the drive's root.
  const size_t length = strlen(text);
  ConversionText converted;
  converted.Append("/DRUX_", 6);
  if (length >= 5) {
    converted.Put(MacChar(text[4]));
    converted.Put('/');
  }
  if (length >= 7) {
    converted.Put(MacChar(text[6]));
    converted.Put('/');
  }
  if (length >= 9) ExpandColonRuns(converted, text + 8, false);
  return converted.CopyTo(text, kSetTextMax);
}

}  // namespace Kelvo
