// Fuzz target: pattern lists through a cursor's Matches and DruxTypeFilter::Parse. A list
// accepts what one of its elements accepts, case never matters, the kind filter holds, and the
// filter's flags accumulate over a list.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "kelvo/DruxFile.h"
#include "kelvo/FileRef.h"

namespace {

// A cursor with no folder behind it: only its kind filter and pattern list are used.
class PatternRef : public Kelvo::FileRef {
 public:
  PatternRef(int kind, const char* patterns) : FileRef(nullptr, kind, patterns) {}
  bool FindNext(Kelvo::FStat*) override { return false; }
};

bool Accepts(int kind, const std::string& patterns, const std::string& name, bool folder) {
  PatternRef ref(kind, patterns.c_str());
  Kelvo::FStat record;
  record.attrib = folder ? Kelvo::kAttribFolder : Kelvo::kAttribArchive;
  std::strncpy(record.name, name.c_str(), sizeof record.name - 1);
  return ref.Matches(&record);
}

std::string SwapCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = char(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = char(c - 'A' + 'a');
    }
  }
  return text;
}

std::string Joined(const std::vector<std::string>& elements) {
  std::string list;
  for (size_t i = 0; i < elements.size(); ++i) list += (i ? ";" : "") + elements[i];
  return list;
}

bool IsSelfOrParent(const std::string& name) {
  return name.empty() || name == "./" || name == "../";
}

void CheckFilter(const std::vector<std::string>& elements) {
  Kelvo::DruxTypeFilter whole{};
  whole.Parse(Joined(elements).c_str());
  Kelvo::DruxTypeFilter any{};
  for (const std::string& element : elements) {
    Kelvo::DruxTypeFilter one{};
    one.Parse(element.c_str());
    any.program |= one.program;
    any.sample |= one.sample;
    any.kindE |= one.kindE;
    any.kindD |= one.kindD;
  }
  KELVO_FUZZ_CHECK(whole.program == any.program && whole.sample == any.sample &&
                       whole.kindE == any.kindE && whole.kindD == any.kindD,
                   "the filter of \"%s\" is not that of its elements", Joined(elements).c_str());
  Kelvo::DruxTypeFilter swapped{};
  swapped.Parse(SwapCase(Joined(elements)).c_str());
  KELVO_FUZZ_CHECK(swapped.program == whole.program && swapped.sample == whole.sample &&
                       swapped.kindE == whole.kindE && swapped.kindD == whole.kindD,
                   "the filter of \"%s\" depends on case", Joined(elements).c_str());
  Kelvo::DruxTypeFilter none{};
  none.Parse(nullptr);
  KELVO_FUZZ_CHECK(!none.program && !none.sample && !none.kindE && !none.kindD, "null selects");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<std::string> elements;
  const int count = input.ConsumeIntegralInRange(1, 4);
  for (int i = 0; i < count; ++i) {
    std::string element = input.ConsumeRandomLengthString(120);
    // An element ends at its ";" and the list at its NUL, so none may hold either.
    element = element.substr(0, element.find('\0'));
    for (char& c : element) c = c == ';' ? ',' : c;
    elements.push_back(element);
  }
  const int kind = input.ConsumeIntegralInRange(0, 7);
  const bool folder = input.ConsumeBool();
  std::string name = input.ConsumeRandomLengthString(1100);
  name = name.substr(0, std::min(name.find('\0'), size_t(Kelvo::kFStatNameSize - 1)));

  const std::string list = Joined(elements);
  const bool accepted = Accepts(kind, list, name, folder);
  bool byElement = false;
  for (const std::string& element : elements) byElement |= Accepts(kind, element, name, folder);
  KELVO_FUZZ_CHECK(accepted == byElement, "\"%s\" and its elements differ on \"%s\"", list.c_str(),
                   name.c_str());
  KELVO_FUZZ_CHECK(Accepts(kind, SwapCase(list), SwapCase(name), folder) == accepted,
                   "\"%s\" on \"%s\" depends on case", list.c_str(), name.c_str());
  const bool kindAllows = folder ? (kind & Kelvo::kFindDirs) : (kind & Kelvo::kFindFiles);
  if (!kindAllows || IsSelfOrParent(name)) {
    KELVO_FUZZ_CHECK(!accepted, "kind %d accepts \"%s\"", kind, name.c_str());
  } else {
    KELVO_FUZZ_CHECK(Accepts(kind, "*", name, folder), "\"*\" refuses \"%s\"", name.c_str());
  }
  CheckFilter(elements);
  return 0;
}
