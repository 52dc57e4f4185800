// The process's table of path macros: pairs of caller-owned name and replacement texts, kept
// in the order they were added. Set expands tokens from it; the registry's macro calls reach it.
#pragma once

#include <cstdint>

namespace Kelvo {

// Process-wide and unguarded, like the registry. Only the pair array belongs to the table; the
// texts stay the caller's, who keeps them alive and unchanged while their pair is registered.
class MacroTable {
 public:
  struct Pair {
    const char* name;
    const char* replacement;  // may be null: the token then stays in the text
  };

  constexpr MacroTable() = default;
  MacroTable(const MacroTable&) = delete;
  MacroTable& operator=(const MacroTable&) = delete;

  // Appends a pair holding the caller's two pointers; several pairs may share a name. False,
  // with the table unchanged, for a null name or when memory runs out.
  bool Add(const char* name, const char* replacement);
  // The index of the first pair whose name equals `name` byte by byte; -1 when none does and
  // for a null name.
  int Find(const char* name) const;
  // Removes the first pair of that name, moving the later ones down; the array is released
  // with the last pair. False, with nothing changed, when no pair has the name.
  bool Remove(const char* name);
  // The replacement of pair `index`; null for any index outside the table.
  const char* Replacement(int index) const;

  int Count() const { return m_count; }
  bool HoldsArray() const { return m_pairs != nullptr; }
  // Releases the array, never the texts; the table is empty afterwards.
  void Release();

 private:
  int32_t m_count = 0;
  Pair* m_pairs = nullptr;
};

// The one table of the process. It needs no construction and is never destroyed, so parsing
// may use it at any time while the library is loaded; the registry's teardown empties it.
MacroTable& PathMacros();

}  // namespace Kelvo
