// What kelvo mount does with each -o option: the kernel's and FUSE's options that keep the
// mount what it is (read-only, named kelvo, its caches told of every disc change) are handed
// on; those that would change that are refused, as is anything unknown.
#include "MountOptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace KelvoTool {

namespace {

enum class Value { kNone, kCount, kSeconds, kId, kOctal };

struct Known {
  const char* name;
  Value value;
  const char* refusal;  // null: honoured
};

constexpr const char* kReadOnly = "the mount is read-only";
constexpr const char* kNamed = "kelvo names its mounts itself, so that kelvo umount can tell them";
constexpr const char* kCaches =
    "the mount tells the kernel itself what it may keep, so that a changed disc shows no old "
    "bytes";

const Known kKnown[] = {
    {"ro", Value::kNone, nullptr},
    {"allow_other", Value::kNone, nullptr},
    {"allow_root", Value::kNone, nullptr},
    {"default_permissions", Value::kNone, nullptr},
    {"nosuid", Value::kNone, nullptr},
    {"nodev", Value::kNone, nullptr},
    {"noexec", Value::kNone, nullptr},
    {"noatime", Value::kNone, nullptr},
    {"sync", Value::kNone, nullptr},
    {"async", Value::kNone, nullptr},
    {"dirsync", Value::kNone, nullptr},
    {"nonempty", Value::kNone, nullptr},
    {"max_read", Value::kCount, nullptr},
    {"entry_timeout", Value::kSeconds, nullptr},
    {"attr_timeout", Value::kSeconds, nullptr},
    {"negative_timeout", Value::kSeconds, nullptr},
    {"uid", Value::kId, nullptr},
    {"gid", Value::kId, nullptr},
    {"umask", Value::kOctal, nullptr},
    {"rw", Value::kNone, kReadOnly},
    {"fsname", Value::kNone, kNamed},
    {"subtype", Value::kNone, kNamed},
    {"kernel_cache", Value::kNone, kCaches},
    {"auto_cache", Value::kNone, kCaches},
};

// Whether `text` is a whole unsigned number in `base` up to `limit`; its value into `out`.
bool ParseUnsigned(const std::string& text, int base, unsigned long limit, unsigned long* out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, base);
  if (errno != 0 || *end != '\0' || value > limit) return false;
  *out = value;
  return true;
}

// Whether `text` suits an option taking `value`; a count's value into `count`.
bool ValueFits(Value value, const std::string& text, unsigned long* count) {
  switch (value) {
    case Value::kNone:
      return false;
    case Value::kCount:
      return ParseUnsigned(text, 10, UINT_MAX, count) && *count > 0;
    case Value::kId:
      return ParseUnsigned(text, 10, UINT_MAX, count);
    case Value::kOctal:
      return ParseUnsigned(text, 8, 0777, count);
    case Value::kSeconds: {
      if (text.empty() || ((text[0] < '0' || text[0] > '9') && text[0] != '.')) return false;
      char* end = nullptr;
      const double seconds = std::strtod(text.c_str(), &end);
      return *end == '\0' && std::isfinite(seconds) && seconds >= 0;
    }
  }
  return false;
}

const char* ValueWanted(Value value) {
  switch (value) {
    case Value::kCount:
      return "takes a number of bytes above 0";
    case Value::kSeconds:
      return "takes a number of seconds";
    case Value::kId:
      return "takes a number";
    case Value::kOctal:
      return "takes an octal mask";
    case Value::kNone:
      break;
  }
  return "takes no value";
}

}  // namespace

bool ParseMountOptions(Session& session, const std::string& text, MountOptions* options) {
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string option = text.substr(start, comma - start);
    start = comma + 1;
    if (option.empty()) continue;
    const size_t equals = option.find('=');
    const std::string name = option.substr(0, equals);
    const Known* known = nullptr;
    for (const Known& k : kKnown) {
      if (name == k.name) known = &k;
    }
    if (known == nullptr) {
      session.Fail("not a mount option kelvo takes", "-o " + option);
      return false;
    }
    if (known->refusal != nullptr) {
      session.Fail(known->refusal, "-o " + option);
      return false;
    }
    unsigned long count = 0;
    const bool hasValue = equals != std::string::npos;
    if (hasValue != (known->value != Value::kNone) ||
        (hasValue && !ValueFits(known->value, option.substr(equals + 1), &count))) {
      session.Fail(std::string(known->name) + " " + ValueWanted(known->value), "-o " + option);
      return false;
    }
    if (name == "nonempty") {
      options->nonempty = true;  // kelvo's own check; FUSE 3 knows no such option
      continue;
    }
    if (name == "max_read") options->maxRead = unsigned(count);
    if (name == "entry_timeout") options->entryTimeout = true;
    if (name == "attr_timeout") options->attrTimeout = true;
    if (name == "negative_timeout") options->negativeTimeout = true;
    options->fuse += (options->fuse.empty() ? "" : ",") + option;
  }
  return true;
}

}  // namespace KelvoTool
