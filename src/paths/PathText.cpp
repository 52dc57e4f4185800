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

const char* TakeComponent(char*& target, const char* text) {
  if (!text) return nullptr;
  const char* slash = strchr(text, '/');
  if (!slash) return nullptr;
  target = DupText(text, static_cast<size_t>(slash - text));
  return slash + 1;
}

int32_t FindSlashes(char* from, const char* end, char** slashes) {
  int32_t count = 0;
  char* p = from;
#if defined(__SSE2__)
  // Sixteen characters compared at once; a path holds a "/" every few characters, so one call
  // per "/" (memchr) or a store per character costs more than this.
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

bool FoldParentNames(char** names, int32_t& count, bool owned) {
  int32_t i = 0;
  while (i < count) {
    const char* name = names[i];
    if (name[0] != '.' || name[1] != '.' || name[2] != '\0') {
      ++i;
      continue;
    }
    if (i == 0) return false;
    if (owned) {
      free(names[i - 1]);
      free(names[i]);
    }
    memmove(names + i - 1, names + i + 1, sizeof(char*) * (count - i - 1));
    count -= 2;
    --i;  // the name after the pair now stands where its predecessor stood
  }
  return true;
}

// The loops below write every character and advance only past those kept: no branch per
// character, which matters on the parsing path.
void CollapseSlashesToUnix(char* text) {
  char* out = text;
  for (const char* in = text; *in; ++in) {
    *out = *in == '\\' ? '/' : *in;
    out += !(in[0] == '/' && in[1] == '/');
  }
  *out = '\0';
}

void UnifySeparators(char* text) {
  char* out = text;
  for (const char* in = text; *in; ++in) {
    const bool separator = *in == '/' || *in == '\\';
    *out = separator ? '/' : *in;
    out += !(separator && (in[1] == '/' || in[1] == '\\'));
  }
  *out = '\0';
}

char* DupText(const char* text, size_t length) {
  char* copy = CopyText(text, length);
  if (!copy) abort();
  return copy;
}

char* DupText(const char* text) { return DupText(text, strlen(text)); }

void* CheckedMalloc(size_t size) {
  void* block = malloc(size ? size : 1);
  if (!block) abort();
  return block;
}

void* CheckedRealloc(void* block, size_t size) {
  void* grown = realloc(block, size ? size : 1);
  if (!grown) abort();
  return grown;
}

}  // namespace Kelvo
