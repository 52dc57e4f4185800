// The pending host file of the public interface: the host layer's pending file behind the path
// value's host rendering.
#include "kelvo/FPendingFile.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "kelvo/FString.h"
#include "platform/OS.h"
#include "platform/PendingName.h"

namespace Kelvo {

struct FPendingFile::Writer {
  std::unique_ptr<OS::PendingFile> file;
};

FPendingFile* FPendingFile::Begin(const FString& target, bool replace) {
  if (target.IsDruxPath() || !target.isFile()) return nullptr;
  const std::unique_ptr<char, decltype(&std::free)> rendering(target.GetPath_OS(true, true),
                                                              &std::free);
  if (!rendering) return nullptr;
  std::unique_ptr<Writer> writer(new (std::nothrow) Writer);
  if (!writer) return nullptr;
  writer->file = OS::PendingFile::Begin(rendering.get(), !replace);
  if (!writer->file) return nullptr;
  FPendingFile* pending = new (std::nothrow) FPendingFile(writer.get());
  if (pending != nullptr) writer.release();
  return pending;
}

FPendingFile::~FPendingFile() { delete m_writer; }

bool FPendingFile::Write(const void* data, size_t count) {
  if (m_failed || m_writer->file == nullptr) return false;
  if (count > 0 && !m_writer->file->Write(data, count)) m_failed = true;
  return !m_failed;
}

bool FPendingFile::Commit() {
  if (m_failed || m_writer->file == nullptr) return false;
  const bool committed = m_writer->file->Commit();
  // Once is the rule: the host file is done either way.
  m_writer->file.reset();
  return committed;
}

bool FPendingFile::IsTemporaryName(const char* name) { return Platform::IsPendingName(name); }

}  // namespace Kelvo
