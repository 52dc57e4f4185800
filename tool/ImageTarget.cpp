// Writing a disc copy's image in place.
#include "ImageTarget.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "AsciiCase.h"
#include "OwnedText.h"
#include "discbuilder/ImageWriter.h"

namespace KelvoTool {

namespace {

constexpr uint32_t kUserBytes = 2048;
constexpr uint32_t kRawUserOffset = 16;  // after the sync pattern and the header

bool IsCueSheet(const Kelvo::FString& image) {
  const char* ext = image.GetExtension();
  return ext != nullptr && AsciiLowerCase(ext) == "cue";
}

}  // namespace

ImageTarget::~ImageTarget() { Close(); }

bool ImageTarget::Open(Session& session, const std::string& text, const Kelvo::FString& image,
                       uint32_t sectors, bool resume) {
  m_sectors = sectors;
  m_raw = IsCueSheet(image);
  Kelvo::FString data(image);
  std::string dataText = text;
  if (m_raw) {
    const std::string binName = TakeText(image.GetFile(false)) + ".bin";
    if (binName.find_first_of("\"\r\n") != std::string::npos) {
      session.Fail("a cue sheet cannot name the .bin of", text);
      return false;
    }
    data.SetFile(binName.c_str(), true);
    dataText = text.substr(0, text.find_last_of("/\\") + 1) + binName;
    if (!resume) {
      if (image.Exists()) {
        session.Fail("already exists", text);
        return false;
      }
      errno = 0;
      Kelvo::File* cue = image.Open("wb");
      std::string sheet = KelvoDisc::CueSheetText(binName, sectors);
      const bool written =
          cue != nullptr && cue->Write(long(sheet.size()), &sheet[0]) == long(sheet.size());
      if (cue != nullptr) m_made.push_back(image);
      if (cue == nullptr || !cue->Close() || !written) {
        session.FailBecause("cannot write " + text, errno);
        Discard();
        return false;
      }
    }
  }
  m_name = dataText;
  if (resume != data.Exists()) {
    session.Fail(resume ? "the map names no image there" : "already exists", dataText);
    return false;
  }
  // Made empty by an append-mode open, which truncates nothing: a file truncated on opening
  // is flushed to the medium when it closes, which a long copy need not wait for.
  errno = 0;
  Kelvo::File* made = resume ? nullptr : data.Open("ab");
  if (made != nullptr) m_made.push_back(data);
  if (!resume && (made == nullptr || !made->Close())) {
    session.FailBecause("cannot write " + dataText, errno);
    Discard();
    return false;
  }
  m_file = data.Open("r+b");
  if (m_file == nullptr) {
    session.FailBecause("cannot write " + dataText, errno);
    Discard();
    return false;
  }
  // Whole sectors go out as they come: a buffer would only read back what a seek lands in.
  if (auto* host = dynamic_cast<Kelvo::OSFile*>(m_file))
    std::setvbuf(host->GetHandle(), nullptr, _IONBF, 0);
  // The full size from the start: the last byte of the last sector.
  const uint64_t size = uint64_t(sectors) * (m_raw ? KelvoDisc::kRawSectorSize : kUserBytes);
  uint8_t zero = 0;
  errno = 0;
  if (!resume && size > 0 && (!Seek(size - 1) || !Moved(m_file->Write(1, &zero), 1))) {
    session.FailBecause("cannot write " + dataText, errno);
    Discard();
    return false;
  }
  return true;
}

void ImageTarget::Discard() {
  Close();
  for (const Kelvo::FString& made : m_made) made.Delete(false);
  m_made.clear();
}

bool ImageTarget::Seek(uint64_t byte) {
  // Sequential writes need no seek: a seek costs a system call, and in an update stream a
  // read of the buffer's worth after it.
  if (byte == m_position) return true;
  // A CD's image stays below 2^31 bytes, which a long holds on every host.
  if (byte > uint64_t(0x7FFFFFFF) || m_file->Seek(long(byte), 0) != 1) {
    m_position = kUnknown;
    return false;
  }
  m_position = byte;
  return true;
}

bool ImageTarget::Moved(long done, long wanted) {
  if (done == wanted) {
    m_position += uint64_t(wanted);
    return true;
  }
  m_position = kUnknown;
  return Failing();
}

bool ImageTarget::Failing() {
  if (errno != 0) m_error = errno;
  return false;
}

bool ImageTarget::Write(uint32_t first, uint32_t count, const uint8_t* data) {
  if (m_file == nullptr || first > m_sectors || count > m_sectors - first) return false;
  errno = 0;
  if (!m_raw) {
    const long bytes = long(count) * long(kUserBytes);
    return Seek(uint64_t(first) * kUserBytes) &&
           Moved(m_file->Write(bytes, const_cast<uint8_t*>(data)), bytes);
  }
  std::vector<uint8_t> raw(size_t(count) * KelvoDisc::kRawSectorSize);
  for (uint32_t i = 0; i < count; ++i) {
    KelvoDisc::MakeRawSector(first + i, data + size_t(i) * kUserBytes,
                             raw.data() + size_t(i) * KelvoDisc::kRawSectorSize);
  }
  return Seek(uint64_t(first) * KelvoDisc::kRawSectorSize) &&
         Moved(m_file->Write(long(raw.size()), raw.data()), long(raw.size()));
}

bool ImageTarget::Read(uint32_t sector, uint8_t* out) {
  if (m_file == nullptr || sector >= m_sectors) return false;
  const uint64_t at = m_raw ? uint64_t(sector) * KelvoDisc::kRawSectorSize + kRawUserOffset
                            : uint64_t(sector) * kUserBytes;
  // A stream turning from writing to reading, or back, must be positioned in between.
  m_position = kUnknown;
  const bool read = Seek(at) && Moved(m_file->Read(long(kUserBytes), out), long(kUserBytes));
  m_position = kUnknown;
  return read;
}

bool ImageTarget::Flush() {
  if (m_file == nullptr) return false;
  errno = 0;
  auto* host = dynamic_cast<Kelvo::OSFile*>(m_file);
  if (host != nullptr)
    return (std::fflush(host->GetHandle()) == 0 && !m_file->Failed()) || Failing();
  // A seek hands a stream's buffered bytes to the system too.
  return m_file->Seek(0, 1) == 1 || Failing();
}

bool ImageTarget::Close() {
  if (m_file == nullptr) return true;
  const bool ok = !m_file->Failed();
  errno = 0;
  const bool closed = m_file->Close();
  m_file = nullptr;
  return (closed && ok) || Failing();
}

}  // namespace KelvoTool
