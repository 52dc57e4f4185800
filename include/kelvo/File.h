// The open-file interface. FString::Open hands out an OSFile for a host path and a DruxFile for
// a sampler path; both follow the ownership rules below.
#pragma once

#include <cstdio>

#include "kelvo/Export.h"

namespace Kelvo {

// An open file. Owned by whoever Open gave it to, who ends its life either with Close (which
// closes and releases the object; the pointer is dead afterwards) or with delete (which closes
// a still-open file first). Not shared between threads.
class KELVO_API File {
 public:
  File() : m_isOpen(true) {}
  File(const File& other) = default;
  File& operator=(const File& other) = default;
  virtual ~File() = default;

  // Bytes placed in `buffer`, at most `count`; 0 at the end, when closed, or for count <= 0.
  virtual long Read(long count, void* buffer) = 0;
  // Bytes written from `data`; 0 when closed or for count <= 0.
  virtual long Write(long count, void* data) = 0;
  // origin 0: from the start, 1: from the current position, 2: from the end. A host file
  // answers 1 on success and 0 on failure; a sampler file answers the new, clamped position.
  // -1 when closed.
  virtual long Seek(long offset, int origin) = 0;
  // The position from the start; -1 when closed.
  virtual long Tell() = 0;
  // Closes and releases the object; true when the close succeeded. The object is released
  // even when the answer is false.
  virtual bool Close() = 0;

  // True once a Read or Write failed (as opposed to reaching the end of the file).
  bool Failed() const { return m_failed; }

 protected:
  bool m_isOpen;
  bool m_failed = false;
};

// A file on a host drive, read and written through a stdio stream it owns.
// A copy shares the stream with its source: only one of the two may be closed or destroyed
// while open.
class KELVO_API OSFile : public File {
 public:
  explicit OSFile(FILE* stream) : m_stream(stream) {}
  OSFile(const OSFile& other) = default;
  OSFile& operator=(const OSFile& other) = default;
  ~OSFile() override;

  FILE* GetHandle() const { return m_stream; }

  long Read(long count, void* buffer) override;
  long Write(long count, void* data) override;
  long Seek(long offset, int origin) override;
  long Tell() override;
  bool Close() override;

 private:
  bool Usable() const { return m_isOpen && m_stream != nullptr; }

  FILE* m_stream;
};

}  // namespace Kelvo
