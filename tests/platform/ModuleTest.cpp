// Modules: the CD access module built beside the programs is found there, before the host's
// search path, its entry point resolves, and missing modules and symbols answer null.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/OS.h"
#include "support/SyscallPatch.h"

namespace Kelvo {
namespace {

TEST(ModuleTest, LoadsTheCDModuleFromBesideTheLibrary) {
  EXPECT_STREQ(OS::CDModuleName(), "libkelvocd.so");
  void* module = OS::LoadLibraryA(OS::CDModuleName());
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_NE(OS::GetProcAddress(module, "CreateCDInstance"), nullptr);
  EXPECT_EQ(OS::GetProcAddress(module, "NoSuchEntry"), nullptr);
  EXPECT_EQ(OS::GetProcAddress(module, nullptr), nullptr);
  EXPECT_TRUE(OS::FreeLibrary(module));
}

// The names the loader is asked for, in order; it finds none of them. What is installed on
// the host's own search path then cannot change a test's outcome.
std::vector<std::string>& AskedFor() {
  static std::vector<std::string> names;
  return names;
}

void* FindNothing(const char* file, int) {
  AskedFor().push_back(file != nullptr ? file : "(null)");
  errno = ENOENT;
  return nullptr;
}

TEST(ModuleTest, TheFolderBesideTheLibraryComesBeforeTheSearchPath) {
  AskedFor().clear();
  KelvoTest::SyscallPatch<&Sys::Table::dlopen> loader(&FindNothing);
  EXPECT_EQ(OS::LoadLibraryA(OS::CDModuleName()), nullptr);
  ASSERT_EQ(AskedFor().size(), 2u);
  // The folder of the file holding the library's code, as the loader names it.
  const std::string& beside = AskedFor()[0];
  ASSERT_NE(beside.rfind('/'), std::string::npos) << beside;
  EXPECT_EQ(beside.substr(beside.rfind('/')), "/libkelvocd.so");
  EXPECT_EQ(AskedFor()[1], "libkelvocd.so");
}

TEST(ModuleTest, WithoutItsOwnFolderOnlyTheSearchPathIsTried) {
  AskedFor().clear();
  auto noFolder = KelvoTest::SyscallPatch<&Sys::Table::dladdr>::Fail(1, ENOENT, 1, 0);
  KelvoTest::SyscallPatch<&Sys::Table::dlopen> loader(&FindNothing);
  EXPECT_EQ(OS::LoadLibraryA(OS::CDModuleName()), nullptr);
  EXPECT_TRUE(noFolder.Fired());
  EXPECT_EQ(AskedFor(), std::vector<std::string>{"libkelvocd.so"});
}

TEST(ModuleTest, MissingModulesAndBadArgumentsAnswerNull) {
  EXPECT_EQ(OS::LoadLibraryA("libkelvo-no-such-module.so"), nullptr);
  EXPECT_EQ(OS::LoadLibraryA("/nowhere/libkelvocd.so"), nullptr);
  EXPECT_EQ(OS::LoadLibraryA(""), nullptr);
  EXPECT_EQ(OS::LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(OS::GetProcAddress(nullptr, "CreateCDInstance"), nullptr);
  EXPECT_FALSE(OS::FreeLibrary(nullptr));
  EXPECT_NE(OS::GetModuleHandleA(nullptr), nullptr);  // the program itself
  EXPECT_EQ(OS::GetModuleHandleA("libkelvo-no-such-module.so"), nullptr);
}

}  // namespace
}  // namespace Kelvo
