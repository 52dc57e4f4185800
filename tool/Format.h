// How values are shown: sizes for people, attribute letters and local times.
#pragma once

#include <kelvo/DriveType.h>
#include <kelvo/FStat.h>

#include <cstdint>
#include <string>

namespace KelvoTool {

// 512 B, 1.5 KiB, 12.3 MiB, ...: powers of 1024, one decimal from KiB on.
std::string HumanSize(int64_t bytes);
// Five letters, "-" where the bit is clear: d folder, r read-only, h hidden, s system,
// a archive (a regular file on this host).
std::string AttributeLetters(uint32_t attrib);
// "2024-05-01 12:34" in local time; "-" when there is no time.
std::string LocalTime(Kelvo::FTime2 time);
// The same with seconds.
std::string LocalTimeWithSeconds(Kelvo::FTime2 time);
// `text` with every control character (C0, DEL and C1) and every byte that is no part of a
// well-formed UTF-8 character shown as "?": names from discs, folders and cue sheets reach the
// terminal, and none of them may steer it or garble it.
std::string Printable(const std::string& text);
// Whole seconds as "m:ss" (or "h:mm:ss" from an hour on).
std::string Duration(int64_t seconds);
// A drive or media type in a word: fixed, cd-rom, removable, ...
const char* DriveTypeName(Kelvo::DriveType type);

}  // namespace KelvoTool
