// Temporary names: a per-process counter mixed with the address of a static, which differs
// between processes where addresses are randomised.
#include "platform/PendingName.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Kelvo {
namespace Platform {
namespace {

constexpr char kPrefix[] = ".kelvo-";
constexpr char kSuffix[] = ".part";
constexpr size_t kDigits = 16;

}  // namespace

std::string NewPendingName() {
  static uint64_t counter = 0;
  static const uint64_t seed = reinterpret_cast<uintptr_t>(&counter) * 0x9E3779B97F4A7C15ull;
  char name[32];
  std::snprintf(name, sizeof name, "%s%016" PRIx64 "%s", kPrefix, seed + ++counter, kSuffix);
  return name;
}

bool IsPendingName(const char* name) {
  const size_t prefix = sizeof kPrefix - 1;
  const size_t suffix = sizeof kSuffix - 1;
  if (name == nullptr || std::strlen(name) != prefix + kDigits + suffix) return false;
  if (std::strncmp(name, kPrefix, prefix) != 0) return false;
  if (std::strcmp(name + prefix + kDigits, kSuffix) != 0) return false;
  for (size_t i = prefix; i < prefix + kDigits; ++i) {
    if (std::strchr("0123456789abcdef", name[i]) == nullptr || name[i] == '\0') return false;
  }
  return true;
}

}  // namespace Platform
}  // namespace Kelvo
