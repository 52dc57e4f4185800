// Plain images and optical drives: sector n at byte n * 2048.
#include "disc/LinearSource.h"

#include <cerrno>
#include <cstring>

#include "disc/ReadAhead.h"
#include "platform/OpticalDriveToc.h"

namespace Kelvo {

// An image shorter than one sector still opens, with a sector count of 0; CheckImage refuses such
// a disc itself.
std::unique_ptr<SectorSource> LinearSource::OpenImage(const Sys::Table& calls, const char* path,
                                                      Status* why) {
  DiscFile file = DiscFile::Open(calls, path);
  uint64_t bytes = 0;
  if (!file.IsOpen()) {
    *why = Status::FromErrno(errno, "cannot open the image");
    return nullptr;
  }
  if (!file.RegularFileSize(&bytes)) {
    *why = Status::Fail(StatusCode::kBadInput, 0, "the image is not a regular file");
    return nullptr;
  }
  // Rounds down: a file of 5000 bytes has 2 sectors, and its last 904 bytes can't be read through
  // this source.
  uint64_t sectors = bytes / kUserSectorSize;
  // A TOC address is 32-bit; nothing larger is a CD.
  if (sectors > UINT32_MAX) {
    *why = Status::Fail(StatusCode::kCorrupt, 0, "the image is too large for a CD");
    return nullptr;
  }
  return std::make_unique<LinearSource>(std::move(file), sectors, SingleDataTrackToc(sectors),
                                        false);
}

std::unique_ptr<SectorSource> LinearSource::OpenDrive(const Sys::Table& calls, const char* path,
                                                      Status* why) {
  DiscFile file = DiscFile::Open(calls, path);
  if (!file.IsOpen()) {
    *why = Status::FromErrno(errno, "cannot open the drive");
    return nullptr;
  }
  if (!file.IsBlockDevice()) {
    *why = Status::Fail(StatusCode::kBadInput, 0, "the drive is not a block device");
    return nullptr;
  }
  Toc toc;
  if (!ReadOpticalDriveToc(file, &toc)) {
    *why = Status::Fail(StatusCode::kNotFound, 0, "the drive holds no readable disc");
    return nullptr;
  }
  // The lead-out address is the first one after the tracks, so valid sectors run from 0 to
  // leadOutLba - 1.
  uint64_t sectors = toc.leadOutLba;
  return std::make_unique<LinearSource>(std::move(file), sectors, toc, true);
}

bool LinearSource::ReadSectors(uint64_t first, uint32_t count, void* out) {
  // Testing first before subtracting keeps the difference from wrapping, and a sum of first and
  // count is avoided as it could wrap. With 10 sectors, first 8 and count 3 fail since 3 > 2; a
  // count of 0 at sector 10 passes.
  if (first > m_sectorCount || count > m_sectorCount - first) return false;
  return ReadBytes(first * kUserSectorSize, size_t(count) * kUserSectorSize, out);
}

bool LinearSource::ReadBytes(uint64_t offset, size_t size, void* out) {
  const uint64_t total = m_sectorCount * kUserSectorSize;
  // The same order of tests as in ReadSectors, in bytes, as callers may come here directly with
  // any offset and size.
  if (size > total || offset > total - size) return false;
  // Each drive read passes the same m_driveState, so state kept there carries over from one read
  // to the next.
  if (m_isDrive) return ReadOpticalDrive(m_file, &m_driveState, offset, size, out);
  return m_file.ReadAt(offset, size, out);
}

void LinearSource::WillRead(const std::vector<DiscRange>& ranges) {
  // A drive would spend seconds reading ahead whole files that a caller may only look into.
  if (m_isDrive) return;
  std::vector<FileRange> wanted;
  for (const DiscRange& range : OnDisc(ranges)) {
    // Disc offsets serve as file offsets unchanged because sectors lie from byte 0 without gaps.
    // The entries point at m_file, so it must outlive the sweep that uses them.
    wanted.push_back(FileRange{&m_file, range.offset, range.size});
  }
  WillNeedUnlessCached(wanted, &m_sweep);
}

// Hands out a copy of the table taken at opening, so it can't fail and doesn't touch the drive
// again.
bool LinearSource::ReadToc(Toc* out) {
  *out = m_toc;
  return true;
}

}  // namespace Kelvo
