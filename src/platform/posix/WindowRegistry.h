// The in-process stand-in for window classes and windows: the library's listener registers a
// class with a procedure and makes one hidden window of it; notices go to that procedure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/OS.h"

namespace Kelvo {
namespace Platform {

constexpr const char* kNotifyClass = "CDChangeNotifyWnd";

class WindowRegistry {
 public:
  static WindowRegistry& Instance();

  uint16_t Register(const OS::WindowClassEx& windowClass);
  bool Unregister(uint16_t atom, void* instance);
  OS::WindowHandle Create(uint16_t atom, void* instance);
  bool Destroy(OS::WindowHandle window);
  // The procedure of the window of class `className`, and that window; null when either the
  // class or its window is missing.
  OS::WindowProc Receiver(const char* className, OS::WindowHandle* window) const;

 private:
  struct Window {
    uint16_t atom;
  };
  struct Class {
    uint16_t atom;
    std::string name;
    OS::WindowProc procedure;
    void* instance;
    std::unique_ptr<Window> window;  // one window per class is all the library needs
  };

  WindowRegistry() = default;
  Class* FindByAtom(uint16_t atom);

  std::vector<Class> m_classes;
  uint16_t m_nextAtom = 0xC000;  // the range the host gives registered classes
};

}  // namespace Platform
}  // namespace Kelvo
