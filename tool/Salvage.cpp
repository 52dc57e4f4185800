// Salvaging a file: its place on the disc from the layout walk (a path's NAME~N the N-th holder
// of NAME, as the listings number them), its sectors read one request at a time, and the bytes
// written into a pending file that takes its name when whole.
#include "Salvage.h"

#include <kelvo/DiscSectors.h>
#include <kelvo/FPendingFile.h>
#include <kelvo/FSDrux.h>

#include <cstring>

#include "AsciiCase.h"
#include "OwnedText.h"

namespace KelvoTool {

namespace {

// A name of a path, NAME or NAME~N: NAME and N.
struct AskedName {
  std::string base;
  int ordinal;

  explicit AskedName(const std::string& text) {
    size_t length = 0;
    ordinal = Kelvo::DruxNameOrdinal(text.c_str(), &length);
    base = text.substr(0, length);
  }
};

// The last component of a walk's place name ("A/VOLUME/NAME.S" gives "NAME.S").
std::string Leaf(const std::string& name) { return name.substr(name.rfind('/') + 1); }

}  // namespace

const SurveyedPlace* Salvage::Find(const Kelvo::FString& source) {
  const char* drive = source.GetDrive();
  if (!source.IsDruxPath() || drive == nullptr || std::strlen(drive) < 6) return nullptr;
  if (m_survey == nullptr || m_letter != drive[5]) {
    m_letter = drive[5];
    const int64_t sectors = Kelvo::DiscSectorCount(m_letter);
    const bool sized = sectors > 0 && sectors <= int64_t(UINT32_MAX);
    m_survey.reset(new DiscSurvey(m_letter, sized ? uint32_t(sectors) : 0, m_map));
    m_walked = sized && m_survey->Walk();
  }
  if (!m_walked) return nullptr;
  // The path below its drive: PARTITION/VOLUME/FILE.
  const std::string path = TakeText(source.GetPath(true, true));
  const std::string prefix = std::string("/") + drive + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return nullptr;
  const std::string rest = path.substr(prefix.size());
  const size_t first = rest.find('/');
  const size_t second = first == std::string::npos ? first : rest.find('/', first + 1);
  if (first != 1 || second == std::string::npos || rest.find('/', second + 1) != std::string::npos)
    return nullptr;
  const int partition = AsciiUpper(rest[0]) - 'A';
  const AskedName volume(rest.substr(first + 1, second - first - 1));
  std::string file = rest.substr(second + 1);
  const size_t dot = file.rfind('.');
  const std::string tail = dot == std::string::npos ? "" : AsciiLowerCase(file.substr(dot));
  const AskedName asked(file.substr(0, dot));

  int slot = -1;
  int seen = 0;
  for (const SurveyedPlace& place : m_survey->Places()) {
    if (place.use == Kelvo::DruxUse::kDirectory && place.partition == partition &&
        SameIgnoringCase(Leaf(place.name), volume.base) && ++seen == volume.ordinal) {
      slot = place.volume;
      break;
    }
  }
  seen = 0;
  for (const SurveyedPlace& place : m_survey->Places()) {
    if (place.use != Kelvo::DruxUse::kFile || place.partition != partition ||
        place.volume != slot) {
      continue;
    }
    // Samples are numbered among samples, programs among programs.
    const std::string leaf = Leaf(place.name);
    const size_t leafDot = leaf.rfind('.');
    const std::string leafTail =
        leafDot == std::string::npos ? "" : AsciiLowerCase(leaf.substr(leafDot));
    if (leafTail == tail && SameIgnoringCase(leaf.substr(0, leafDot), asked.base) &&
        ++seen == asked.ordinal) {
      return &place;
    }
  }
  return nullptr;
}

bool Salvage::MapLoss(const Kelvo::FString& source, std::vector<ByteRange>* lost) {
  const SurveyedPlace* file = Find(source);
  if (file == nullptr) return false;
  *lost = m_survey->LostBytes(*file);
  return true;
}

bool Salvage::Write(const Kelvo::FString& source, const Kelvo::FString& destination, bool replace,
                    std::vector<ByteRange>* lost) {
  const SurveyedPlace* file = Find(source);
  if (file == nullptr) return false;
  std::vector<uint8_t> bytes;
  m_survey->ReadFile(*file, &bytes);
  *lost = m_survey->LostBytes(*file);
  std::unique_ptr<Kelvo::FPendingFile> out(Kelvo::FPendingFile::Begin(destination, replace));
  return out != nullptr && out->Write(bytes.data(), bytes.size()) && out->Commit();
}

}  // namespace KelvoTool
