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

DiscSurvey* Salvage::SurveyOf(char letter) {
  if (m_survey != nullptr && m_letter == letter) return m_walked ? m_survey.get() : nullptr;
  m_letter = letter;
  const int64_t sectors = Kelvo::DiscSectorCount(letter);
  m_survey.reset(new DiscSurvey(
      letter, sectors > 0 && sectors <= int64_t(UINT32_MAX) ? uint32_t(sectors) : 0, nullptr));
  m_walked = sectors > 0 && m_survey->Walk();
  return m_walked ? m_survey.get() : nullptr;
}

bool Salvage::Write(const Kelvo::FString& source, const Kelvo::FString& destination,
                    std::vector<ByteRange>* lost) {
  const char* drive = source.GetDrive();
  if (!source.IsDruxPath() || drive == nullptr || std::strlen(drive) < 6) return false;
  DiscSurvey* survey = SurveyOf(drive[5]);
  if (survey == nullptr) return false;
  // The walk names files as the path does below its drive: A/VOLUME/NAME.S.
  const std::string path = TakeText(source.GetPath(true, true));
  const std::string prefix = std::string("/") + drive + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string name = path.substr(prefix.size());
  const SurveyedPlace* file = nullptr;
  for (const SurveyedPlace& place : survey->Places()) {
    if (place.use == Kelvo::DruxUse::kFile && SameIgnoringCase(place.name, name)) {
      file = &place;
      break;
    }
  }
  if (file == nullptr) return false;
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
