// Optical drive table of contents on Windows, through IOCTL_CDROM_READ_TOC_EX (format 0, the
// LBA form), which answers the drive's own MMC READ TOC response.
#include "platform/OpticalDriveToc.h"

#include <cstring>

#include "platform/win32/Syscalls.h"
#include "platform/win32/Win32.h"

namespace Kelvo {

namespace {

// The request and its answer, as the Windows DDK declares them (ntddcdrm.h), which mingw's
// user-mode headers leave out.
constexpr DWORD kReadTocEx =
    CTL_CODE(FILE_DEVICE_CD_ROM, 0x0015, METHOD_BUFFERED, FILE_READ_ACCESS);
constexpr uint8_t kFormatToc = 0;
constexpr uint8_t kLeadOut = 0xAA;

struct ReadTocEx {
  uint8_t formatAndMsf;  // format in the low 4 bits, MSF in bit 7 (clear: LBA)
  uint8_t reserved1;
  uint8_t sessionTrack;
  uint8_t reserved2;
  uint8_t reserved3;
  uint8_t reserved4;
};

// 4-byte header (data length, first and last track), then 8 bytes per track and lead-out.
constexpr size_t kResponseBytes = 4 + 100 * 8;

}  // namespace

bool ReadOpticalDriveToc(const DiscFile& drive, Toc* out) {
  ReadTocEx request{};
  request.formatAndMsf = kFormatToc;
  request.sessionTrack = 1;
  uint8_t response[kResponseBytes] = {};
  DWORD got = 0;
  if (!drive.Calls().DeviceIoControl(reinterpret_cast<HANDLE>(drive.Fd()), kReadTocEx, &request,
                                     sizeof request, response, sizeof response, &got, nullptr) ||
      got < 4) {
    return false;
  }
  const uint8_t first = response[2];
  const uint8_t last = response[3];
  if (first < 1 || last < first || last > 99) return false;
  // Every track and the lead-out must be in the answer.
  const size_t entries = size_t(last - first) + 2;
  if (got < 4 + entries * 8) return false;
  std::memset(out, 0, sizeof *out);
  out->firstTrack = first;
  out->lastTrack = last;
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* entry = response + 4 + i * 8;
    const uint8_t adrControl = entry[1];  // ADR high, control low, as the Toc keeps it
    const uint32_t lba = (uint32_t(entry[4]) << 24) | (uint32_t(entry[5]) << 16) |
                         (uint32_t(entry[6]) << 8) | uint32_t(entry[7]);
    if (i + 1 == entries) {
      if (entry[2] != kLeadOut) return false;
      out->leadOutLba = lba;
    } else {
      if (entry[2] != first + i) return false;
      TocTrack& track = out->tracks[i];
      track.number = entry[2];
      track.adrControl = adrControl;
      track.startLba = lba;
    }
  }
  return true;
}

}  // namespace Kelvo
