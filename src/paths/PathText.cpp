// Text routines of the path module (see PathText.h).
#include "paths/PathText.h"

#include <cstdlib>
#include <cstring>

#include "platform/Text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kelvo {

int CountComponents(const char* text) {
  if (!text) return 0;
  int count = 0;
  for (const char* slash = strchr(text, '/'); slash; slash = strchr(slash + 1, '/')) ++count;
  return count;
}

const char* TakeComponent(PathPart& target, const char* text) {
  if (!text) return nullptr;
  const char* slash = strchr(text, '/');
  if (!slash) return nullptr;
  target = PathPart{text, static_cast<size_t>(slash - text)};
  return slash + 1;
}

int32_t FindSlashes(const char* from, const char* end, const char** slashes) {
  int32_t count = 0;
  const char* p = from;
#if defined(__SSE2__)
  // Needed for the path benchmark's target. Sixteen characters compared at once; a path holds a
  // "/" every few characters, so one call per "/" (memchr) or a store per character costs more.
  const __m128i slash = _mm_set1_epi8('/');
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, slash)));
    for (; mask; mask &= mask - 1) slashes[count++] = p + __builtin_ctz(mask);
  }
#endif
  for (; p < end; ++p) {
    if (*p == '/') slashes[count++] = p;
  }
  return count;
}

bool FoldParentNames(PathPart* names, int32_t& count) {
  int32_t i = 0;
  while (i < count) {
    if (names[i].length != 2 || names[i].text[0] != '.' || names[i].text[1] != '.') {
      ++i;
      continue;
    }
    if (i == 0) return false;
    memmove(names + i - 1, names + i + 1, sizeof(PathPart) * (count - i - 1));
    count -= 2;
    --i;  // the name after the pair now stands where its predecessor stood
  }
  return true;
}

void CollapseSlashesToUnix(char* text) {
  char* out = text;
  for (const char* in = text; *in; ++in) {
    // Decided on the text as given: a "\" turned into "/" never joins a run of slashes.
    if (in[0] == '/' && in[1] == '/') continue;
    *out++ = *in == '\\' ? '/' : *in;
  }
  *out = '\0';
}

void UnifySeparators(char* text) {
  char* out = text;
  for (const char* in = text; *in; ++in) {
    const bool separator = *in == '/' || *in == '\\';
    if (separator && (in[1] == '/' || in[1] == '\\')) continue;
    *out++ = separator ? '/' : *in;
  }
  *out = '\0';
}

char* CopyTextOrAbort(const char* text, size_t length) {
  char* copy = CopyText(text, length);
  if (!copy) abort();
  return copy;
}

char* CopyTextOrAbort(const char* text) { return CopyTextOrAbort(text, strlen(text)); }

void* CheckedMalloc(size_t size) {
  void* block = malloc(size ? size : 1);
  if (!block) abort();
  return block;
}

}  // namespace Kelvo
