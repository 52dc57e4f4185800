// The file types an extension or a pattern list selects on a sampler disc.
#include <cstring>

#include "kelvo/DruxFile.h"
#include "platform/Text.h"

namespace Kelvo {

namespace {

constexpr size_t kMaxElement = 99;

void SelectByLetter(DruxTypeFilter* filter, char letter) {
  switch (AsciiUpper(letter)) {
    case 'S':
      filter->sample = true;
      break;
    case 'P':
      filter->program = true;
      break;
    case 'E':
      filter->kindE = true;
      break;
    case 'D':
      filter->kindD = true;
      break;
    default:
      break;
  }
}

void ParseElement(DruxTypeFilter* filter, const char* element, size_t length) {
  const void* dot = std::memchr(element, '.', length);
  if (dot != nullptr) {
    const size_t after = static_cast<size_t>(static_cast<const char*>(dot) - element) + 1;
    if (after < length) SelectByLetter(filter, element[after]);
    return;
  }
  if (length == 0) return;
  if (element[0] == '*') {
    filter->program = filter->sample = filter->kindE = filter->kindD = true;
    return;
  }
  SelectByLetter(filter, element[0]);
}

}  // namespace

void DruxTypeFilter::Parse(const char* patterns) {
  program = sample = kindE = kindD = false;
  if (patterns == nullptr) return;
  const char* element = patterns;
  for (;;) {
    const char* end = std::strchr(element, ';');
    const size_t length = end ? static_cast<size_t>(end - element) : std::strlen(element);
    // An element that does not fit the element buffer is refused whole, never cut.
    if (length <= kMaxElement) ParseElement(this, element, length);
    if (end == nullptr) break;
    element = end + 1;
  }
}

}  // namespace Kelvo
