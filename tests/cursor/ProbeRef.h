// A cursor kind with no folder behind it, for exercising the shared cursor state directly: it
// exposes the chain operations and records its own destruction.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "kelvo/FileRef.h"

namespace KelvoTest {

class ProbeRef : public Kelvo::FileRef {
 public:
  ProbeRef(int kind, const char* patterns, std::vector<std::string>* destroyed = nullptr,
           std::string label = "")
      : FileRef(nullptr, kind, patterns), m_destroyed(destroyed), m_label(std::move(label)) {}
  ~ProbeRef() override {
    if (m_destroyed != nullptr) m_destroyed->push_back(m_label);
  }

  bool FindNext(Kelvo::FStat*) override { return false; }

  using FileRef::GetCurrent;
  using FileRef::PopFileRef;
  using FileRef::PushFileRef;

  const std::string& Label() const { return m_label; }

 private:
  std::vector<std::string>* m_destroyed;
  std::string m_label;
};

// A record holding `name`, marked as a folder when `folder`.
inline Kelvo::FStat Entry(const char* name, bool folder) {
  Kelvo::FStat record;
  record.attrib = folder ? Kelvo::kAttribFolder : Kelvo::kAttribArchive;
  std::strncpy(record.name, name, sizeof record.name - 1);
  return record;
}

}  // namespace KelvoTest
