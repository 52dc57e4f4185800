// Owned copies of texts for the cursor chain.
#include "scan/EntryText.h"

#include <cstdlib>

namespace Kelvo {

char* DupText(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace Kelvo
