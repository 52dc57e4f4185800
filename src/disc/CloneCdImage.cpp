// CloneCD control files: the TOC entries give each track's start and control, the lead-out
// the disc's end; [TRACK n] MODE says where a data track's user data lies in its raw sectors.
#include "disc/CloneCdImage.h"

#include "disc/IniText.h"
#include "disc/TrackedSource.h"
#include "platform/Text.h"

namespace Kelvo {

namespace {

constexpr uint64_t kMaxControlFileBytes = 256 * 1024;
constexpr int64_t kMaxEntries = 400;  // 99 tracks and three points per session, many sessions
constexpr int64_t kLeadOutPoint = 0xA2;
constexpr int64_t kFramesPerSecond = 75;
// Disc times count from two seconds before LBA 0, so 00:02:00 is LBA 0.
constexpr int64_t kLeadInFrames = 150;

Status Corrupt(const std::string& why) {
  return Status::Fail(StatusCode::kCorrupt, 0, "ccd: %s", why.c_str());
}

// False both when the key is missing and when IniNumber() refuses its text, so callers treat the
// two alike.
bool Field(const IniSection& section, const char* key, int64_t* out) {
  const std::string* text = section.Find(key);
  return text != nullptr && IniNumber(*text, out);
}

struct Entry {
  int64_t session;
  int64_t point;
  int64_t adrControl;
  int64_t lba;
};

// One [Entry n]: its point, ADR and control, and the LBA of PLBA or of PMin:PSec:PFrame.
bool ReadEntry(const IniSection& section, Entry* out) {
  int64_t adr = 1, control = 0, m = 0, s = 0, f = 0;
  if (!Field(section, "Point", &out->point) || !Field(section, "Control", &control)) {
    return false;
  }
  Field(section, "ADR", &adr);
  if (!Field(section, "Session", &out->session)) out->session = 1;
  // PLBA wins when it can be read. Otherwise the time is converted: 00:02:00 gives (0 * 60 + 2) *
  // 75 + 0 - 150 = 0.
  if (!Field(section, "PLBA", &out->lba)) {
    if (!Field(section, "PMin", &m) || !Field(section, "PSec", &s) ||
        !Field(section, "PFrame", &f)) {
      return false;
    }
    out->lba = (m * 60 + s) * kFramesPerSecond + f - kLeadInFrames;
  }
  // ADR goes in the high nibble and control in the low one: ADR 1 with control 4 gives 0x14.
  out->adrControl = ((adr & 0xF) << 4) | (control & 0xF);
  // These ranges are what make the narrowing casts in Lay() lossless. A position before LBA 0 is
  // refused.
  return out->point >= 0 && out->point <= 0xFF && out->lba >= 0 && out->lba <= UINT32_MAX;
}

// Works in two passes: the first gathers track entries and the lead-out, the second lays the runs.
// They cannot be merged, because a track's length depends on the entry after it or on the
// lead-out.
Status Lay(const std::vector<IniSection>& sections, DiscLayout* layout) {
  if (sections.empty() || !EqualNoCase(sections[0].name.c_str(), "CloneCD")) {
    return Corrupt("no [CloneCD] section first");
  }
  const IniSection* disc = FindIniSection(sections, "Disc");
  int64_t count = 0;
  if (disc == nullptr || !Field(*disc, "TocEntries", &count) || count < 1 || count > kMaxEntries) {
    return Corrupt("no [Disc] TocEntries of 1 to 400");
  }
  std::vector<Entry> tracks;
  int64_t leadOut = -1, leadOutSession = 0;
  for (int64_t i = 0; i < count; ++i) {
    // Entries are numbered from 0 and each one up to `count` must be present; a hole fails the
    // whole file.
    const std::string name = "Entry " + std::to_string(i);
    const IniSection* section = FindIniSection(sections, name);
    Entry entry{};
    if (section == nullptr || !ReadEntry(*section, &entry)) return Corrupt("bad [" + name + "]");
    if (entry.point >= 1 && entry.point <= 99) tracks.push_back(entry);
    // Each session has a lead-out of its own. The one from the highest session ends the disc,
    // wherever it stands in the list; of two in the same session the later entry wins.
    if (entry.point == kLeadOutPoint && entry.session >= leadOutSession) {
      leadOut = entry.lba;
      leadOutSession = entry.session;
    }
  }
  if (tracks.empty() || leadOut < 0) return Corrupt("no tracks or no lead-out");
  for (size_t i = 0; i < tracks.size(); ++i) {
    const Entry& track = tracks[i];
    const int64_t end = i + 1 < tracks.size() ? tracks[i + 1].lba : leadOut;
    // Tracks must be listed by rising position. This also guards the unsigned subtraction below
    // and the run length from wrapping.
    if (uint64_t(track.lba) < layout->End() || end < track.lba) {
      return Corrupt("the track table goes backwards");
    }
    // Each run reaches to the next track's start, so only the first track can have a gap to fill
    // before it.
    layout->AppendEmpty(uint64_t(track.lba) - layout->End(), RunKind::Absent);
    const bool data = (track.adrControl & 0x4) != 0;
    // Without a MODE the control bit decides: data counts as mode 1, the rest as audio. A MODE of
    // 0 makes the track audio even if its control bit says data.
    int64_t mode = data ? 1 : 0;
    const IniSection* modes = FindIniSection(sections, "TRACK " + std::to_string(track.point));
    if (modes != nullptr && Field(*modes, "MODE", &mode) && (mode < 0 || mode > 2)) {
      return Corrupt("track " + std::to_string(track.point) + " has an unknown MODE");
    }
    layout->tracks.push_back(
        TocTrack{uint8_t(track.point), uint8_t(track.adrControl), uint32_t(track.lba)});
    const RunKind kind = data && mode != 0 ? RunKind::Data : RunKind::Audio;
    const uint32_t dataOffset = mode == 2 ? kMode2RawDataOffset : kMode1RawDataOffset;
    // The image starts at LBA 0, so the file offset follows from the position alone: LBA 1000 lies
    // at byte 2352000.
    layout->runs.push_back(SectorRun{uint64_t(end - track.lba), kind, 0,
                                     uint64_t(track.lba) * kRawSectorSize, kRawSectorSize,
                                     kind == RunKind::Data ? dataOffset : 0});
  }
  return Status();
}

}  // namespace

bool ProbeCloneCd(const ImageProbe& probe) { return probe.extension == "ccd"; }

std::unique_ptr<SectorSource> OpenCloneCd(const Sys::Table& calls, const char* path, Status* why) {
  std::string text;
  std::vector<IniSection> sections;
  *why = ReadDescriptor(calls, path, kMaxControlFileBytes, "the ccd control file", &text);
  if (why->Ok()) *why = ParseIniText(text, "ccd", &sections);
  if (!why->Ok()) return nullptr;
  DiscLayout layout;
  // The only data file; the runs that Lay() adds refer to it as file 0.
  layout.files.emplace_back();
  // The image is named after the control file, so it stays in the control file's folder.
  *why = OpenDataFile(calls, WithoutExtension(path) + ".img", "the .img", &layout.files[0]);
  if (why->Ok()) *why = Lay(sections, &layout);
  if (!why->Ok()) return nullptr;
  return TrackedSource::Make(std::move(layout), why);
}

}  // namespace Kelvo
