// RAII replacement of one entry of the host layer's system-call table, for fault injection.
// The table is the process's only one: the library's host layer and the CD access module it
// loads both call through it, so a patch reaches reads inside the module as well.
//
//   // The second statx the code makes fails with EIO; every other call is the real one.
//   auto fault = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::statx>::Fail(2, EIO);
//   ...
//   EXPECT_TRUE(fault.Fired());
//
//   // Or any replacement of the same signature:
//   KelvoTest::SyscallPatch<&Kelvo::Sys::Table::ioctl> patch(&MyIoctl);
//
// The entry is restored when the object goes. One patch per entry at a time (a second one on
// the same entry fails the test). A failing call sets errno and answers -1 (null for pointer
// results; any value that Fail is given).
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <type_traits>

#include "platform/posix/Syscalls.h"

namespace KelvoTest {

template <auto Entry>
class SyscallPatch;

namespace detail {

template <typename Fn>
struct Signature;
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
  template <auto Entry>
  static R Hook(A... arguments) {
    auto& state = SyscallPatch<Entry>::State();
    ++state.calls;
    if (state.calls >= state.first && state.calls < state.first + state.count) {
      ++state.fired;
      errno = state.error;
      if constexpr (std::is_pointer_v<R>) {
        return nullptr;
      } else {
        return static_cast<R>(state.result);
      }
    }
    return state.previous(arguments...);
  }
};

}  // namespace detail

template <auto Entry>
class SyscallPatch {
 public:
  using Fn = std::remove_reference_t<decltype(Kelvo::Sys::Calls().*Entry)>;

  // Replaces the entry with `replacement`.
  explicit SyscallPatch(Fn replacement) { Install(replacement); }

  // Calls number `first` .. `first + count - 1` (counting from 1) fail with `error`,
  // answering `result` (null for pointer results); all others go to the entry that was in
  // place before. Pass result 0 for calls that fail with 0, such as dladdr.
  static SyscallPatch Fail(int first, int error, int count = 1, long result = -1) {
    return SyscallPatch(FaultTag{}, first, error, count, result);
  }

  ~SyscallPatch() {
    if (!m_installed) return;
    Kelvo::Sys::Calls().*Entry = State().previous;
    State() = {};
  }
  SyscallPatch(const SyscallPatch&) = delete;
  SyscallPatch& operator=(const SyscallPatch&) = delete;

  // Calls that reached the patch made by Fail, and how many of them it failed.
  int Calls() const { return State().calls; }
  bool Fired() const { return State().fired > 0; }

  struct Data {
    Fn previous = nullptr;
    int calls = 0;
    int first = 0;
    int count = 0;
    int error = 0;
    long result = -1;
    int fired = 0;
  };
  static Data& State() {
    static Data data;
    return data;
  }

 private:
  struct FaultTag {};
  SyscallPatch(FaultTag, int first, int error, int count, long result) {
    Install(&detail::Signature<Fn>::template Hook<Entry>);
    State().first = first;
    State().count = count;
    State().error = error;
    State().result = result;
  }

  void Install(Fn replacement) {
    if (State().previous != nullptr) {
      ADD_FAILURE() << "this system call is patched already";
      return;
    }
    State().previous = Kelvo::Sys::Calls().*Entry;
    Kelvo::Sys::Calls().*Entry = replacement;
    m_installed = true;
  }

  bool m_installed = false;
};

}  // namespace KelvoTest
