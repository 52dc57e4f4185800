// Salvaging a file: its place on the disc from the layout walk, its sectors read one request at
// a time, and the bytes written beside the target and moved into place when whole.
#include "Salvage.h"

#include <kelvo/DiscSectors.h>
#include <kelvo/File.h>

#include <cstring>

#include "AsciiCase.h"
#include "OwnedText.h"
#include "PathArgs.h"

namespace KelvoTool {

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
  // The walk names files as the path does below its drive: A/VOLUME/NAME.S.
  const std::string path = TakeText(source.GetPath(true, true));
  const std::string prefix = std::string("/") + drive + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return nullptr;
  const std::string name = path.substr(prefix.size());
  for (const SurveyedPlace& place : m_survey->Places()) {
    if (place.use == Kelvo::DruxUse::kFile && SameIgnoringCase(place.name, name)) return &place;
  }
  return nullptr;
}

bool Salvage::MapLoss(const Kelvo::FString& source, std::vector<ByteRange>* lost) {
  const SurveyedPlace* file = Find(source);
  if (file == nullptr) return false;
  *lost = m_survey->LostBytes(*file);
  return true;
}

bool Salvage::Write(const Kelvo::FString& source, const Kelvo::FString& destination,
                    std::vector<ByteRange>* lost) {
  const SurveyedPlace* file = Find(source);
  if (file == nullptr) return false;
  DiscSurvey* survey = m_survey.get();
  std::vector<uint8_t> bytes;
  survey->ReadFile(*file, &bytes);
  *lost = survey->LostBytes(*file);

  Kelvo::FString pending(destination);
  pending.SetFile(("." + LastComponent(destination) + ".kelvo-salvage").c_str(), true);
  if (pending.Exists()) return false;
  Kelvo::File* out = pending.Open("wb");
  if (out == nullptr) return false;
  bool ok = bytes.empty() || out->Write(long(bytes.size()), bytes.data()) == long(bytes.size());
  ok = !out->Failed() && ok;
  ok = out->Close() && ok;
  // The old file goes only once the new one is whole beside it.
  if (ok && destination.Exists()) ok = destination.Delete(false);
  if (!ok || !pending.Move2(destination)) {
    pending.Delete(false);
    return false;
  }
  return true;
}

}  // namespace KelvoTool
