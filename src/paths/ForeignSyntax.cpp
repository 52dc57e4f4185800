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

// Appends `text` with every run of k >= 2 colons climbing k - 1 folders: "../" per step at the
// very start of the whole text (`atTextStart`), "/" then "../" per step anywhere else. Single
// colons are kept for the caller.
void ExpandColonRuns(ConversionText& out, const char* text, bool atTextStart) {
  const char* p = text;
  while (*p && !out.Overflowed()) {
    if (*p != ':') {
      const size_t plain = strcspn(p, ":");
      out.Append(p, plain);
      p += plain;
      continue;
    }
    const size_t run = strspn(p, ":");
    if (run == 1) {
      out.Put(':');
    } else {
      if (!(atTextStart && p == text)) out.Put('/');
      for (size_t i = 1; i < run && !out.Overflowed(); ++i) out.Append("../", 3);
    }
    p += run;
  }
}

// Stores the converted text from `offset` back into Set's working text, colons turned into
// separators; false when it does not fit there.
bool StoreWithSlashes(ConversionText& converted, char* text, size_t offset) {
  ReplaceChar(converted.Data(), ':', '/');
  return converted.CopyTo(text, kSetTextMax, offset);
}

}  // namespace

bool FString::MAC2UNIX(char* text) {
  ConversionText converted;
  // A leading colon makes the path relative to the current folder; otherwise the first name,
  // the Mac volume, becomes the drive component.
  const bool relative = text[0] == ':';
  if (!relative) converted.Put('/');
  ExpandColonRuns(converted, text, relative);
  // A single leading colon is left over from a relative text such as :Samples:Kick.wav.
  const size_t offset = converted.Data()[0] == ':' ? 1 : 0;
  return StoreWithSlashes(converted, text, offset);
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
  ReplaceChar(converted.Data(), '\\', '/');
  CollapseSlashes(converted.Data());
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
    converted.Put(text[4]);
    converted.Put('/');
  }
  if (length >= 7) {
    converted.Put(text[6]);
    converted.Put('/');
  }
  if (length >= 9) ExpandColonRuns(converted, text + 8, false);
  return StoreWithSlashes(converted, text, 0);
}

}  // namespace Kelvo
