// Handles and positioned reads for disc sources on Windows, through the Win32 call table.
#include "platform/DiscFile.h"

#include <cerrno>

#include "platform/win32/ErrorCodes.h"
#include "platform/win32/Syscalls.h"
#include "platform/win32/Win32.h"

namespace Kelvo {

namespace {

HANDLE AsHandle(intptr_t fd) { return reinterpret_cast<HANDLE>(fd); }

}  // namespace

DiscFile::~DiscFile() {
  if (m_fd >= 0) m_calls->CloseHandle(AsHandle(m_fd));
}

DiscFile& DiscFile::operator=(DiscFile&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) m_calls->CloseHandle(AsHandle(m_fd));
    m_calls = other.m_calls;
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

DiscFile DiscFile::Open(const Sys::Table& calls, const char* path) {
  if (!path || !*path) {
    errno = ENOENT;
    return DiscFile();
  }
  // Others may keep reading and writing the image meanwhile, as they may on POSIX.
  const HANDLE handle =
      calls.CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Platform::SetErrnoFromLastError();
    return DiscFile();
  }
  return DiscFile(calls, reinterpret_cast<intptr_t>(handle));
}

bool DiscFile::RegularFileSize(uint64_t* out) const {
  if (m_fd < 0 || m_calls->GetFileType(AsHandle(m_fd)) != FILE_TYPE_DISK) return false;
  LARGE_INTEGER size;
  if (!m_calls->GetFileSizeEx(AsHandle(m_fd), &size) || size.QuadPart < 0) return false;
  *out = uint64_t(size.QuadPart);
  return true;
}

namespace {

bool IdentityOf(const Sys::Table& calls, HANDLE handle, DiscFileIdentity* out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!calls.GetFileInformationByHandle(handle, &info)) return false;
  out->device = info.dwVolumeSerialNumber;
  out->inode = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out->size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out->modified = int64_t((uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                          info.ftLastWriteTime.dwLowDateTime);
  out->changed = 0;  // Windows keeps no change time apart from the write time
  return true;
}

}  // namespace

bool DiscFile::Identify(DiscFileIdentity* out) const {
  return m_fd >= 0 && IdentityOf(*m_calls, AsHandle(m_fd), out);
}

bool DiscFile::IdentifyPath(const Sys::Table& calls, const char* path, DiscFileIdentity* out) {
  if (!path) return false;
  const HANDLE handle =
      calls.CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Platform::SetErrnoFromLastError();
    return false;
  }
  const bool known = IdentityOf(calls, handle, out);
  calls.CloseHandle(handle);
  return known;
}

uint64_t DiscFile::CoarseMilliseconds(const Sys::Table& calls) { return calls.GetTickCount64(); }

bool DiscFile::IsBlockDevice() const {
  // A drive's volume handle is a disk handle, as a file's is; pipes and character devices are
  // not.
  return m_fd >= 0 && m_calls->GetFileType(AsHandle(m_fd)) == FILE_TYPE_DISK;
}

int DiscFile::ReadExactly(uint64_t offset, size_t size, void* out) const noexcept {
  if (m_fd < 0) return 0;
  char* to = static_cast<char*>(out);
  while (size > 0) {
    // The position of a read is a signed 64-bit value on Windows.
    if (offset > uint64_t(INT64_MAX)) return 0;
    OVERLAPPED position{};
    position.Offset = DWORD(offset & 0xFFFFFFFFu);
    position.OffsetHigh = DWORD(offset >> 32);
    const DWORD want = size > 0x40000000u ? 0x40000000u : DWORD(size);
    DWORD got = 0;
    if (!m_calls->ReadFile(AsHandle(m_fd), to, want, &got, &position) || got == 0) return 0;
    to += got;
    size -= got;
    offset += got;
  }
  return 1;
}

bool DiscFile::ReadScatteredAt(uint64_t offset, struct iovec* vectors, int count,
                               size_t) const noexcept {
  if (m_fd < 0 || count < 0) return false;
  // Windows has no scattered read of a plain file handle: one positioned read per vector.
  for (int i = 0; i < count; ++i) {
    if (vectors[i].iov_len == 0) continue;
    if (!ReadAt(offset, vectors[i].iov_len, vectors[i].iov_base)) return false;
    offset += vectors[i].iov_len;
    vectors[i].iov_base = static_cast<char*>(vectors[i].iov_base) + vectors[i].iov_len;
    vectors[i].iov_len = 0;
  }
  return true;
}

// Windows cannot tell whether a byte is cached without reading it, nor take advice for a range
// of a file handle: the reads simply go to the medium when they must.
bool DiscFile::Cached(uint64_t) const { return false; }

void DiscFile::WillNeed(uint64_t, uint64_t) const {}

}  // namespace Kelvo
