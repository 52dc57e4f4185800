// The system-call table: every entry is filled with a real call. An entry added to the table
// but not to the code that fills it would be a null call, found only when something makes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/posix/Syscalls.h"

namespace {

using Kelvo::Sys::Table;

// Every entry is a function pointer, and function pointers share one size here, so the table
// reads as an array of addresses.
constexpr size_t kEntries = sizeof(Table) / sizeof(void (*)());
static_assert(sizeof(Table) % sizeof(void (*)()) == 0, "the table holds function pointers only");

TEST(SyscallTable, EveryRealEntryIsFilled) {
  uintptr_t entries[kEntries];
  std::memcpy(entries, &Kelvo::Sys::RealCalls(), sizeof entries);
  for (size_t i = 0; i < kEntries; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(entries[i], 0u);
  }
}

}  // namespace
