// What a sampler disc holds and which of its sectors can be read: the layout walked through
// the library, every sector a structure or a file uses read past the drive's cache (or taken
// as lost where a rescue map says it is not good), and the bytes each file lost.
#pragma once

#include <kelvo/DiscSectors.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RescueMap.h"

namespace KelvoTool {

// A place of the layout as the walk reported it.
struct SurveyedPlace {
  Kelvo::DruxUse use;
  int partition;
  int volume;
  int entry;
  std::string name;
  uint32_t bytes;
  std::vector<Kelvo::DruxSectorRun> runs;
  bool whole;
  Kelvo::DruxChainEnd chainEnd;
  uint32_t blocks;
};

// Bytes [first, last] of a file.
struct ByteRange {
  uint64_t first;
  uint64_t last;
};

// Why a sector cannot be had.
enum class SectorLoss : uint8_t { kNone, kUnreadable, kBadInMap };

class DiscSurvey {
 public:
  // The disc in drive `drive`, of `sectors` sectors; `map` (may be null) must outlive the
  // survey.
  DiscSurvey(char drive, uint32_t sectors, const RescueMap* map);

  // Walks the layout, reading the sectors of its structures. False when sector 0 cannot be
  // had or holds no partition.
  bool Walk();
  // Reads every sector of every file, so that Loss() knows them all.
  void ReadFiles();
  // Reads the file `place` into `out` (its size), zeros where a sector cannot be had or the
  // chain stops.
  void ReadFile(const SurveyedPlace& place, std::vector<uint8_t>* out);

  uint32_t Sectors() const { return uint32_t(m_state.size()); }
  const std::vector<SurveyedPlace>& Places() const { return m_places; }
  // Why sector `sector` cannot be had, as far as it was read; kNone for good or not yet read.
  SectorLoss Loss(uint32_t sector) const;
  // The bytes of file `place` that cannot be had: those of lost sectors, then everything past
  // a chain that stops short. Needs its sectors read.
  std::vector<ByteRange> LostBytes(const SurveyedPlace& place) const;

 private:
  enum : uint8_t { kUnknown, kGood, kFailed, kMapBad };

  static bool ReadForWalk(void* self, uint32_t sector, uint8_t* out);
  static void Found(void* self, const Kelvo::DruxPlace& place);
  // Reads sectors [first, first + count) into `out` (zeros where one cannot be had), in one
  // request where it can and one by one after a failure; notes each sector's state.
  void Read(uint32_t first, uint32_t count, uint8_t* out);

  char m_drive;
  const RescueMap* m_map;
  std::vector<uint8_t> m_state;
  std::vector<SurveyedPlace> m_places;
};

// Lost byte ranges as "0-8191, 16384-20000".
std::string RangesText(const std::vector<ByteRange>& ranges);

}  // namespace KelvoTool
