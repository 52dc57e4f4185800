// A drive table view for the CD access module made by a test: slots it sets by hand, each
// change bumping the slot's generation as the real table does.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "kelvo/DriveType.h"
#include "platform/DiscSlots.h"

namespace KelvoTest {

class FakeDiscSlots : public Kelvo::DiscSlots {
 public:
  FakeDiscSlots() { std::memset(m_slots, 0, sizeof m_slots); }

  void SetCDDrive(int drive) {
    m_slots[drive].isCDDrive = true;
    ++m_slots[drive].generation;
  }
  void Insert(int drive, const std::string& source, bool isDevice = false) {
    m_slots[drive].hasDisc = true;
    m_slots[drive].isDevice = isDevice;
    std::snprintf(m_slots[drive].source, sizeof m_slots[drive].source, "%s", source.c_str());
    ++m_slots[drive].generation;
  }
  void Eject(int drive) {
    m_slots[drive].hasDisc = false;
    m_slots[drive].source[0] = '\0';
    ++m_slots[drive].generation;
  }

  bool Describe(int drive, Kelvo::DiscSlot* out) const override {
    if (drive < 0 || drive >= Kelvo::kDriveCount) return false;
    *out = m_slots[drive];
    return true;
  }
  unsigned Generation(int drive) const override {
    return drive >= 0 && drive < Kelvo::kDriveCount ? m_slots[drive].generation : 0;
  }

 private:
  Kelvo::DiscSlot m_slots[Kelvo::kDriveCount];
};

}  // namespace KelvoTest
