// Reading and writing ddrescue mapfiles, in whole 2048-byte sectors.
#include "RescueMap.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace KelvoTool {

namespace {

// How bad a state is, for a sector whose bytes the map gives different states.
int Rank(char state) {
  switch (state) {
    case '+':
      return 0;
    case '?':
      return 1;
    case '*':
    case '/':
      return 2;
    default:  // '-'
      return 3;
  }
}

SectorState FromLetter(char state) {
  switch (state) {
    case '+':
      return SectorState::kGood;
    case '?':
      return SectorState::kUntried;
    case '-':
      return SectorState::kBad;
    default:  // '*' and '/': failed in a longer read, not yet tried alone
      return SectorState::kNonTrimmed;
  }
}

bool ParseNumber(const std::string& text, uint64_t* out) {
  if (text.empty() || text[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0') return false;
  *out = value;
  return true;
}

}  // namespace

void RescueMap::Set(uint32_t first, uint32_t count, SectorState state) {
  for (uint32_t s = first; s < first + count && s < Sectors(); ++s) m_states[s] = state;
}

uint32_t RescueMap::Count(SectorState state) const {
  uint32_t count = 0;
  for (SectorState s : m_states) count += s == state ? 1 : 0;
  return count;
}

bool RescueMap::Parse(const std::string& text, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  bool statusSeen = false;
  uint64_t expected = 0;  // each stretch begins where the last ended
  std::vector<int> worst(m_states.size(), -1);
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream fields(line);
    std::string a, b, c;
    fields >> a >> b >> c;
    const std::string where = "line " + std::to_string(number);
    if (!statusSeen) {
      // "0xPOS STATUS [PASS]": where the copy stood; the stretches say all that is needed.
      uint64_t position = 0;
      if (!ParseNumber(a, &position) || b.size() != 1) {
        *error = where + ": not a mapfile status line";
        return false;
      }
      statusSeen = true;
      continue;
    }
    uint64_t pos = 0;
    uint64_t size = 0;
    if (!ParseNumber(a, &pos) || !ParseNumber(b, &size) || c.size() != 1 ||
        std::string("?*/-+").find(c[0]) == std::string::npos || size == 0) {
      *error = where + ": not a mapfile stretch (0xPOS 0xSIZE STATE)";
      return false;
    }
    if (pos != expected || size > UINT64_MAX - pos) {
      *error = where + ": the stretches do not follow one another";
      return false;
    }
    expected = pos + size;
    const uint64_t discBytes = uint64_t(m_states.size()) * kSectorBytes;
    const uint64_t end = std::min(pos + size, discBytes);
    if (pos + size > discBytes && c[0] != '?') {
      *error = where + ": the map holds more than the disc (is it another disc's?)";
      return false;
    }
    for (uint64_t s = pos / kSectorBytes; s * kSectorBytes < end; ++s) {
      if (Rank(c[0]) > worst[s]) worst[s] = Rank(c[0]);
      // Bytes of a sector that the map does not cover are untried.
      if (pos > s * kSectorBytes || end < (s + 1) * kSectorBytes) {
        worst[s] = std::max(worst[s], Rank('?'));
      }
    }
    for (uint64_t s = pos / kSectorBytes; s * kSectorBytes < end; ++s) {
      static const char kByRank[] = "+?*-";
      m_states[s] = FromLetter(kByRank[worst[s]]);
    }
  }
  if (!statusSeen) {
    *error = "no status line: not a mapfile";
    return false;
  }
  return true;
}

std::string RescueMap::Text(const std::string& commandLine, uint32_t position, CopyPhase phase,
                            int pass) const {
  std::string text = "# Mapfile. Created by kelvo image\n# Command line: " + commandLine +
                     "\n# current_pos  current_status  current_pass\n";
  char line[96];
  std::snprintf(line, sizeof line, "0x%08" PRIX64 "     %c               %d\n",
                uint64_t(position) * kSectorBytes, char(phase), pass);
  text += line;
  text += "#      pos        size  status\n";
  for (uint32_t first = 0; first < Sectors();) {
    uint32_t end = first;
    while (end < Sectors() && m_states[end] == m_states[first]) ++end;
    std::snprintf(line, sizeof line, "0x%08" PRIX64 "  0x%08" PRIX64 "  %c\n",
                  uint64_t(first) * kSectorBytes, uint64_t(end - first) * kSectorBytes,
                  char(m_states[first]));
    text += line;
    first = end;
  }
  return text;
}

bool LoadRescueMap(const std::string& path, RescueMap* map, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the map";
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  return map->Parse(text, error);
}

bool SaveRescueMap(const std::string& path, const std::string& text) {
  const std::string pending = path + ".kelvo-partial";
  std::FILE* out = std::fopen(pending.c_str(), "wb");
  if (out == nullptr) return false;
  // Whole in the system before the rename, so that a kill or a crash of the tool leaves the old
  // map or the new one. No fsync: it would wait for the image's pages too (the journal holds
  // them), and the image itself is not synced either: a power cut is not guarded against.
  bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  ok = std::fclose(out) == 0 && ok;
#ifdef _WIN32
  // Windows' rename does not replace; the old map goes just before the new one takes its name.
  if (ok) std::remove(path.c_str());
#endif
  if (!ok || std::rename(pending.c_str(), path.c_str()) != 0) {
    std::remove(pending.c_str());
    return false;
  }
  return true;
}

}  // namespace KelvoTool
