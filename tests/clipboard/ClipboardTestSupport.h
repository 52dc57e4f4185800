// Shared pieces of the cut, copy and paste tests: a callback that records every call and
// answers from a script, and the items of a selection as a list.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kelvo/FCutCopyParams.h"

namespace KelvoTest {

// One call of the selection callback.
struct CallbackCall {
  std::string item;  // "(null)" for a null text
  int reason;
  bool operator==(const CallbackCall& other) const {
    return item == other.item && reason == other.reason;
  }
};

// How a failed check shows a call: its item and reason.
inline void PrintTo(const CallbackCall& call, std::ostream* out) {
  *out << call.item << " (" << call.reason << ")";
}

// Pass `ToUserData(&script)` as the caller's value and `&CallbackScript::Callback` as the
// callback. Every call is recorded; the answer for an item and reason comes from `answers`,
// 0 when none is given.
struct CallbackScript {
  std::map<std::pair<std::string, int>, int> answers;
  std::vector<CallbackCall> calls;

  void Answer(const std::string& item, int reason, int answer) { answers[{item, reason}] = answer; }

  static int Callback(const char* item, unsigned long userData, int reason) {
    auto* script = reinterpret_cast<CallbackScript*>(userData);
    const std::string text = item != nullptr ? item : "(null)";
    script->calls.push_back({text, reason});
    const auto found = script->answers.find({text, reason});
    return found != script->answers.end() ? found->second : 0;
  }

  // The items handed to the callback with `reason`, in order.
  std::vector<std::string> ItemsFor(int reason) const {
    std::vector<std::string> items;
    for (const CallbackCall& call : calls) {
      if (call.reason == reason) items.push_back(call.item);
    }
    return items;
  }
};

inline unsigned long ToUserData(CallbackScript* script) {
  return reinterpret_cast<unsigned long>(script);
}

inline std::vector<std::string> ItemsOf(const Kelvo::FCutCopyParams* selection) {
  std::vector<std::string> items;
  if (selection == nullptr) return items;
  for (int i = 0; i < selection->GetCount(); ++i) items.push_back(selection->GetItem(i));
  return items;
}

}  // namespace KelvoTest
