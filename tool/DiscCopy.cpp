// The passes of a disc copy: layout, files, the rest; splitting failed runs; retries.
#include "DiscCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "Format.h"
#include "Interrupt.h"
#include "Progress.h"

namespace KelvoTool {

namespace {

constexpr uint32_t kSectorsPerBlock = 4;
constexpr auto kSaveEvery = std::chrono::seconds(3);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);
// The reads' buffer starts on a page: the kernel copies into and out of it faster than into
// the 16-byte alignment of a large allocation.
constexpr size_t kBufferAlignment = 4096;

const char* PhaseName(CopyPhase phase) {
  switch (phase) {
    case CopyPhase::kCopying:
      return "copying";
    case CopyPhase::kTrimming:
      return "splitting failed runs";
    case CopyPhase::kRetrying:
      return "retrying";
    case CopyPhase::kFinished:
      return "finished";
  }
  return "";
}

}  // namespace

DiscCopy::DiscCopy(Session& session, char drive, ImageTarget* image, RescueMap* map,
                   const CopyOptions& options)
    : m_session(session),
      m_drive(drive),
      m_image(image),
      m_map(map),
      m_options(options),
      m_wanted(map->Sectors(), false),
      m_layout(map->Sectors(), false),
      m_fileSectors(map->Sectors(), false),
      m_tries(map->Sectors(), 0),
      m_buffer(size_t(std::max<uint32_t>(options.runSectors, 1)) * RescueMap::kSectorBytes +
               kBufferAlignment),
      m_start(std::chrono::steady_clock::now()),
      m_lastSave(m_start),
      m_lastDraw(m_start),
      m_goodAtStart(map->Count(SectorState::kGood)) {
  const size_t skip =
      kBufferAlignment - reinterpret_cast<uintptr_t>(m_buffer.data()) % kBufferAlignment;
  m_data = m_buffer.data() + skip % kBufferAlignment;
}

uint32_t DiscCopy::Wanted() const {
  return uint32_t(std::count(m_wanted.begin(), m_wanted.end(), true));
}

bool DiscCopy::Stopped() { return m_failed || Interrupted(); }

bool DiscCopy::ReadIntoImage(uint32_t first, uint32_t count) {
  m_position = first;
  m_sectorsRead += count;
  const bool read = Kelvo::ReadDiscSectors(m_drive, first, count, m_data);
  if (read && !m_image->Write(first, count, m_data)) {
    ImageFailed();
    return false;
  }
  Draw(false);
  return read;
}

// The walk reads a sector the map has as good from the image, and any other from the drive,
// unless it failed on its own before: those wait for the retries.
bool DiscCopy::ReadForWalk(void* self, uint32_t sector, uint8_t* out) {
  auto& copy = *static_cast<DiscCopy*>(self);
  copy.m_wanted[sector] = true;
  copy.m_layout[sector] = true;
  const SectorState state = copy.m_map->State(sector);
  if (state == SectorState::kGood) return copy.m_image->Read(sector, out);
  if (state == SectorState::kBad || copy.Stopped()) return false;
  const bool read = copy.ReadIntoImage(sector, 1);
  copy.m_map->Set(sector, 1, read ? SectorState::kGood : SectorState::kBad);
  if (!read) ++copy.m_tries[sector];
  if (read) std::copy(copy.m_data, copy.m_data + RescueMap::kSectorBytes, out);
  copy.Save(false);
  return read;
}

void DiscCopy::Found(void* self, const Kelvo::DruxPlace& place) {
  auto& copy = *static_cast<DiscCopy*>(self);
  CopiedPlace copied{place.use, place.name, place.bytes,
                     std::vector<Kelvo::DruxSectorRun>(place.runs, place.runs + place.runCount),
                     place.whole};
  for (const Kelvo::DruxSectorRun& run : copied.runs) {
    for (uint32_t s = run.first; s < run.first + run.count && s < copy.m_map->Sectors(); ++s) {
      copy.m_wanted[s] = true;
      if (place.use != Kelvo::DruxUse::kFile) copy.m_layout[s] = true;
      if (place.use == Kelvo::DruxUse::kFile) copy.m_fileSectors[s] = true;
    }
  }
  copy.m_places.push_back(std::move(copied));
}

void DiscCopy::Walk() {
  m_places.clear();
  m_fileSectors.assign(m_map->Sectors(), false);
  m_foundLayout = Kelvo::WalkDruxLayout(m_map->Sectors(), &ReadForWalk, &Found, this);
}

bool DiscCopy::CopyUntried(uint32_t first, uint32_t count) {
  const uint32_t end = first + count;
  for (uint32_t s = first; s < end;) {
    if (Stopped()) return false;
    if (m_map->State(s) != SectorState::kUntried) {
      ++s;
      continue;
    }
    // Runs end on multiples of their length, which with the page-aligned buffer lets the
    // kernel copy whole aligned pages, as for a plain copy's reads and writes.
    uint32_t n = 1;
    while (n < m_options.runSectors && s + n < end && (s + n) % m_options.runSectors != 0 &&
           m_map->State(s + n) == SectorState::kUntried)
      ++n;
    const bool read = ReadIntoImage(s, n);
    if (m_failed) return false;
    m_map->Set(s, n, read ? SectorState::kGood : SectorState::kNonTrimmed);
    // A single sector that failed has been tried on its own already.
    if (!read && n == 1) {
      m_map->Set(s, 1, SectorState::kBad);
      ++m_tries[s];
    }
    if (!Save(false)) return false;
    s += n;
  }
  return true;
}

bool DiscCopy::ReadOneByOne(SectorState state, int tries, CopyPhase phase) {
  m_phase = phase;
  for (uint32_t s = 0; s < m_map->Sectors(); ++s) {
    if (!m_wanted[s] || m_map->State(s) != state || m_tries[s] >= tries) continue;
    if (Stopped()) return false;
    ++m_tries[s];
    const bool read = ReadIntoImage(s, 1);
    if (m_failed) return false;
    m_map->Set(s, 1, read ? SectorState::kGood : SectorState::kBad);
    if (!Save(false)) return false;
  }
  return true;
}

bool DiscCopy::Run() {
  bool ok = true;
  for (bool again = true; ok && again;) {
    m_phase = CopyPhase::kCopying;
    m_pass = 1;
    std::vector<bool> badLayout(m_map->Sectors(), false);
    Walk();
    if (!m_foundLayout || m_options.all) m_wanted.assign(m_map->Sectors(), true);
    for (uint32_t s = 0; s < m_map->Sectors(); ++s) {
      badLayout[s] = m_layout[s] && m_map->State(s) != SectorState::kGood;
    }
    // The files' sectors in disc order, then every other wanted one. Runs that meet are read
    // as one: the blocks of scattered files lie side by side. With --all, the unused tails of
    // files' last blocks between them are read with them too. Found from a mark per sector
    // rather than by sorting the files' runs: a disc of scattered files has a run per block.
    const uint32_t gap = m_options.all ? kSectorsPerBlock : 0;
    std::vector<Kelvo::DruxSectorRun> merged;
    for (uint32_t s = 0; s < m_map->Sectors(); ++s) {
      if (!m_fileSectors[s]) continue;
      if (!merged.empty() && s <= merged.back().first + merged.back().count + gap) {
        merged.back().count = s + 1 - merged.back().first;
      } else {
        merged.push_back(Kelvo::DruxSectorRun{s, 1});
      }
    }
    for (const Kelvo::DruxSectorRun& run : merged) ok = ok && CopyUntried(run.first, run.count);
    if (ok && (!m_foundLayout || m_options.all)) ok = CopyUntried(0, m_map->Sectors());
    ok = ok && ReadOneByOne(SectorState::kNonTrimmed, 1, CopyPhase::kTrimming);
    for (int pass = 1; ok && pass <= m_options.retries; ++pass) {
      m_pass = pass;
      ok = ReadOneByOne(SectorState::kBad, pass + 1, CopyPhase::kRetrying);
    }
    // A structure that read on a retry may lead to files not yet seen: walk again.
    again = false;
    for (uint32_t s = 0; ok && s < m_map->Sectors(); ++s) {
      if (badLayout[s] && m_map->State(s) == SectorState::kGood) again = true;
    }
  }
  if (ok) m_phase = CopyPhase::kFinished;
  Draw(true);
  const bool saved = Save(true);
  return ok && saved && !Interrupted();
}

bool DiscCopy::Save(bool now) {
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - m_lastSave < kSaveEvery) return true;
  m_lastSave = time;
  // The image first: the map must promise nothing that is not written.
  if (!m_image->Flush()) {
    ImageFailed();
    return false;
  }
  const std::string text = m_map->Text(m_options.commandLine, m_position, m_phase, m_pass);
  errno = 0;
  if (!SaveRescueMap(m_options.mapPath, text)) {
    const int error = errno;
    m_failed = true;
    MapFailed(error);
    return false;
  }
  m_mapSaved = true;
  return true;
}

void DiscCopy::ImageFailed() {
  // Once: a full or read-only file system fails every later write and flush alike.
  if (!m_imageFailed) m_session.FailBecause("cannot write " + m_image->Name(), m_image->Error());
  m_imageFailed = true;
  m_failed = true;
}

void DiscCopy::MapFailed(int error) {
  if (!m_mapFailed) m_session.FailBecause("cannot save the map " + m_options.mapPath, error);
  m_mapFailed = true;
}

void DiscCopy::Draw(bool last) {
  if (!Progress::WantedOn(m_session.Err(), m_session.options.quiet)) return;
  const auto time = std::chrono::steady_clock::now();
  if (!last && time - m_lastDraw < kRedrawEvery) return;
  m_lastDraw = time;
  const int64_t sector = RescueMap::kSectorBytes;
  const int64_t good = int64_t(m_map->Count(SectorState::kGood));
  const int64_t bad =
      int64_t(m_map->Count(SectorState::kBad) + m_map->Count(SectorState::kNonTrimmed));
  int64_t left = 0;
  for (uint32_t s = 0; s < m_map->Sectors(); ++s) {
    if (m_wanted[s] && m_map->State(s) == SectorState::kUntried) ++left;
  }
  const double seconds = std::chrono::duration<double>(time - m_start).count();
  const double rate = seconds > 0 ? double(good - int64_t(m_goodAtStart)) * sector / seconds : 0;
  const std::string eta = rate > 0 ? Duration(int64_t(double(left * sector) / rate)) : "-";
  std::string pass = PhaseName(m_phase);
  if (m_phase == CopyPhase::kRetrying) {
    pass += " " + std::to_string(m_pass) + "/" + std::to_string(m_options.retries);
  }
  std::fprintf(m_session.Err(), "\rgood %s  bad %s  left %s  %s/s  %s left  %s\x1b[K",
               HumanSize(good * sector).c_str(), HumanSize(bad * sector).c_str(),
               HumanSize(left * sector).c_str(), HumanSize(int64_t(rate)).c_str(), eta.c_str(),
               pass.c_str());
  if (last) std::fputc('\n', m_session.Err());
  std::fflush(m_session.Err());
}

}  // namespace KelvoTool
