// Test-only access to the registry's protected and private members: the macro table, the
// working-directory stack, and registries of their own whose teardown a test can watch.
#pragma once

#include <memory>

#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "paths/MacroTable.h"

namespace Kelvo {

struct FSystemTestAccess {
  static FSystem& Global() { return FString::m_FSystem; }

  // A registry of the test's own: it scans the drives like the global one but hears of no
  // device change, since the global registry holds the listener.
  static std::unique_ptr<FSystem> MakeRegistry() { return std::unique_ptr<FSystem>(new FSystem()); }

  static int Depth(const FSystem& registry) { return registry.m_depth; }
  static bool Push(FSystem& registry) { return registry.PushCWD(); }
  static bool Pop(FSystem& registry) { return registry.PopCWD(); }
  static const char* Saved(const FSystem& registry, int index) {
    return registry.m_savedDirs[index];
  }

  static bool AddMacro(const char* name, const char* replacement) {
    return Global().AddMacro(name, replacement);
  }
  static bool RemMacro(const char* name) { return Global().RemMacro(name); }
  static int FindMacro(const char* name) { return Global().FindMacro(name); }
  static const char* GetMacroRepl(int index) { return Global().GetMacroRepl(index); }
  static int MacroCount() { return PathMacros().Count(); }
  static bool MacroArrayReleased() { return !PathMacros().HoldsArray(); }
};

}  // namespace Kelvo
