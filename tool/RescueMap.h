// The state of each sector of a disc being copied, kept in GNU ddrescue's mapfile format so
// that a copy begun by either tool can be carried on by the other: comment lines, a status
// line "0xPOS STATUS PASS", then one line "0xPOS 0xSIZE STATE" per stretch of bytes, covering
// the disc from byte 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KelvoTool {

// A sector's state, as the mapfile's letters have it.
enum class SectorState : char {
  kUntried = '?',     // not read yet
  kGood = '+',        // read and in the image
  kBad = '-',         // failed when read on its own
  kNonTrimmed = '*',  // failed as part of a longer read: its sectors are still to be tried
};

// What the copy was doing when the map was saved, as the status line's letter has it.
enum class CopyPhase : char {
  kCopying = '?',
  kTrimming = '*',
  kRetrying = '-',
  kFinished = '+',
};

class RescueMap {
 public:
  static constexpr uint32_t kSectorBytes = 2048;

  explicit RescueMap(uint32_t sectors) : m_states(sectors, SectorState::kUntried) {}

  uint32_t Sectors() const { return uint32_t(m_states.size()); }
  SectorState State(uint32_t sector) const { return m_states[sector]; }
  void Set(uint32_t first, uint32_t count, SectorState state);
  // Sectors in `state`.
  uint32_t Count(SectorState state) const;

  // Reads a mapfile's text into the map. A sector takes the worst state of its bytes (bad,
  // then non-trimmed or non-scraped, then untried; good only when every byte is), so a map
  // written with any block size fits. Stretches past the disc's end must be untried. False,
  // with `error` saying why, for text that is no mapfile.
  bool Parse(const std::string& text, std::string* error);
  // The mapfile's text, with `commandLine` in its comments.
  std::string Text(const std::string& commandLine, uint32_t position, CopyPhase phase,
                   int pass) const;

 private:
  std::vector<SectorState> m_states;
};

// Reads the mapfile at `path` into `map`; false, with `error`, when it cannot be read or parsed.
bool LoadRescueMap(const std::string& path, RescueMap* map, std::string* error);
// Writes the text beside `path` and renames it into place, so that the mapfile is always whole
// (the old one or the new one) whenever the tool stops.
bool SaveRescueMap(const std::string& path, const std::string& text);

}  // namespace KelvoTool
