// Surveying a disc: the library's walk of its layout, with reads that say which sectors fail.
#include "DiscSurvey.h"

#include <algorithm>
#include <cstring>

namespace KelvoTool {

namespace {

constexpr uint32_t kSectorBytes = RescueMap::kSectorBytes;
constexpr uint32_t kSectorsPerRequest = 32;  // 64 KiB, as a drive transfers it at once

}  // namespace

DiscSurvey::DiscSurvey(char drive, uint32_t sectors, const RescueMap* map)
    : m_drive(drive), m_map(map), m_state(sectors, kUnknown) {
  // A sector the map does not call good holds nothing that was read from the disc.
  for (uint32_t s = 0; m_map != nullptr && s < sectors && s < m_map->Sectors(); ++s) {
    if (m_map->State(s) != SectorState::kGood) m_state[s] = kMapBad;
  }
}

bool DiscSurvey::ReadForWalk(void* self, uint32_t sector, uint8_t* out) {
  DiscSurvey* survey = static_cast<DiscSurvey*>(self);
  survey->Read(sector, 1, out);
  return survey->m_state[sector] == kGood;
}

void DiscSurvey::Found(void* self, const Kelvo::DruxPlace& place) {
  static_cast<DiscSurvey*>(self)->m_places.push_back(
      SurveyedPlace{place.use, place.partition, place.volume, place.entry, place.name, place.bytes,
                    std::vector<Kelvo::DruxSectorRun>(place.runs, place.runs + place.runCount),
                    place.whole, place.chainEnd, place.blocks});
}

bool DiscSurvey::Walk() {
  m_places.clear();
  return Kelvo::WalkDruxLayout(Sectors(), &ReadForWalk, &Found, this);
}

void DiscSurvey::Read(uint32_t first, uint32_t count, uint8_t* out) {
  bool fresh = true;
  for (uint32_t s = first; s < first + count; ++s) fresh = fresh && m_state[s] == kUnknown;
  if (fresh && Kelvo::ReadDiscSectors(m_drive, first, count, out)) {
    for (uint32_t s = first; s < first + count; ++s) m_state[s] = kGood;
    return;
  }
  // One bad sector must not cost its neighbours: each one on its own, none known bad again.
  std::memset(out, 0, size_t(count) * kSectorBytes);
  for (uint32_t s = first; s < first + count; ++s) {
    uint8_t* at = out + size_t(s - first) * kSectorBytes;
    if (m_state[s] == kMapBad || m_state[s] == kFailed) continue;
    if (Kelvo::ReadDiscSectors(m_drive, s, 1, at)) {
      m_state[s] = kGood;
    } else {
      m_state[s] = kFailed;
      std::memset(at, 0, kSectorBytes);
    }
  }
}

void DiscSurvey::ReadFile(const SurveyedPlace& place, std::vector<uint8_t>* out) {
  out->assign(place.bytes, 0);
  std::vector<uint8_t> piece(size_t(kSectorsPerRequest) * kSectorBytes);
  uint64_t at = 0;
  for (const Kelvo::DruxSectorRun& run : place.runs) {
    for (uint32_t done = 0; done < run.count;) {
      const uint32_t count = std::min(kSectorsPerRequest, run.count - done);
      Read(run.first + done, count, piece.data());
      const uint64_t bytes = std::min<uint64_t>(uint64_t(count) * kSectorBytes, place.bytes - at);
      std::memcpy(out->data() + at, piece.data(), size_t(bytes));
      at += bytes;
      done += count;
    }
  }
}

void DiscSurvey::ReadFiles() {
  std::vector<uint8_t> piece(size_t(kSectorsPerRequest) * kSectorBytes);
  for (const SurveyedPlace& place : m_places) {
    if (place.use != Kelvo::DruxUse::kFile) continue;
    for (const Kelvo::DruxSectorRun& run : place.runs) {
      for (uint32_t done = 0; done < run.count; done += kSectorsPerRequest) {
        Read(run.first + done, std::min(kSectorsPerRequest, run.count - done), piece.data());
      }
    }
  }
}

SectorLoss DiscSurvey::Loss(uint32_t sector) const {
  if (sector >= m_state.size()) return SectorLoss::kUnreadable;
  switch (m_state[sector]) {
    case kFailed:
      return SectorLoss::kUnreadable;
    case kMapBad:
      return SectorLoss::kBadInMap;
    default:
      return SectorLoss::kNone;
  }
}

std::vector<ByteRange> DiscSurvey::LostBytes(const SurveyedPlace& place) const {
  std::vector<ByteRange> lost;
  uint64_t at = 0;
  for (const Kelvo::DruxSectorRun& run : place.runs) {
    for (uint32_t s = run.first; s < run.first + run.count && at < place.bytes; ++s) {
      const uint64_t end = std::min<uint64_t>(at + kSectorBytes, place.bytes);
      if (Loss(s) != SectorLoss::kNone) {
        if (!lost.empty() && lost.back().last + 1 == at) {
          lost.back().last = end - 1;
        } else {
          lost.push_back(ByteRange{at, end - 1});
        }
      }
      at = end;
    }
  }
  if (at < place.bytes) {
    if (!lost.empty() && lost.back().last + 1 == at) {
      lost.back().last = place.bytes - 1;
    } else {
      lost.push_back(ByteRange{at, uint64_t(place.bytes) - 1});
    }
  }
  return lost;
}

std::string RangesText(const std::vector<ByteRange>& ranges) {
  std::string text;
  for (const ByteRange& range : ranges) {
    if (!text.empty()) text += ", ";
    text += std::to_string(range.first) + "-" + std::to_string(range.last);
  }
  return text;
}

}  // namespace KelvoTool
