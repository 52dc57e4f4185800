// Modules: the CD access module built beside the programs is found there, its entry point
// resolves, and missing modules and symbols answer null.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>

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

TEST(ModuleTest, WithoutItsOwnFolderOnlyTheSearchPathIsTried) {
  // The module is not on the host's search path: found only beside the library.
  auto noFolder = KelvoTest::SyscallPatch<&Sys::Table::dladdr>::Fail(1, ENOENT, 1, 0);
  EXPECT_EQ(OS::LoadLibraryA(OS::CDModuleName()), nullptr);
  EXPECT_TRUE(noFolder.Fired());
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
