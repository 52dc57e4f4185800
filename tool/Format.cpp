// Value formats. Sizes and times go through snprintf into fixed buffers sized for their widest
// value.
#include "Format.h"

#include <cstdio>

namespace KelvoTool {

std::string HumanSize(int64_t bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
    return text;
  }
  double value = double(bytes) / 1024.0;
  size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
    value /= 1024.0;
    ++unit;
  }
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

namespace {

// The length of the well-formed UTF-8 sequence of a printable character at `at`, or 0. C1
// controls (U+0080 to U+009F) steer terminals as the 7-bit ones do, so they do not count.
size_t PrintableSequence(const std::string& text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[at + i]);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = PrintableSequence(text, at);
    if (length == 0) {
      shown += '?';
      ++at;
    } else {
      shown.append(text, at, length);
      at += length;
    }
  }
  return shown;
}

std::string AttributeLetters(uint32_t attrib) {
  std::string letters = "-----";
  if (attrib & Kelvo::kAttribFolder) letters[0] = 'd';
  if (attrib & Kelvo::kAttribReadOnly) letters[1] = 'r';
  if (attrib & Kelvo::kAttribHidden) letters[2] = 'h';
  if (attrib & Kelvo::kAttribSystem) letters[3] = 's';
  if (attrib & Kelvo::kAttribArchive) letters[4] = 'a';
  return letters;
}

namespace {

std::string Calendar(Kelvo::FTime2 time, bool seconds) {
  const Kelvo::GTime local(time);
  if (local.year == 0 && local.month == 0 && local.day == 0 && local.hour == 0 &&
      local.minute == 0 && local.second == 0) {
    return "-";
  }
  char text[40];
  if (seconds) {
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(local.year),
                  unsigned(local.month), unsigned(local.day), unsigned(local.hour),
                  unsigned(local.minute), unsigned(local.second));
  } else {
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", unsigned(local.year),
                  unsigned(local.month), unsigned(local.day), unsigned(local.hour),
                  unsigned(local.minute));
  }
  return text;
}

}  // namespace

std::string LocalTime(Kelvo::FTime2 time) { return Calendar(time, false); }

std::string LocalTimeWithSeconds(Kelvo::FTime2 time) { return Calendar(time, true); }

std::string Duration(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  int(seconds / 60 % 60), int(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%d:%02d", int(seconds / 60), int(seconds % 60));
  }
  return text;
}

const char* DriveTypeName(Kelvo::DriveType type) {
  switch (type) {
    case Kelvo::DRIVE_NO_ROOT_DIR:
      return "no-root";
    case Kelvo::DRIVE_REMOVABLE:
      return "removable";
    case Kelvo::DRIVE_FIXED:
      return "fixed";
    case Kelvo::DRIVE_REMOTE:
      return "remote";
    case Kelvo::DRIVE_CDROM:
      return "cd-rom";
    case Kelvo::DRIVE_RAMDISK:
      return "ramdisk";
    case Kelvo::DRIVE_UNKNOWN:
      break;
  }
  return "unknown";
}

}  // namespace KelvoTool
