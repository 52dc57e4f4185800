// What the library has in hand once it is loaded: the CD access module beside it, with its
// instance, and a registry record for the root drive; and what unloading it may still use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "kelvo/VInfo.h"
#include "sampler/CDInterfaceLoader.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

// Taken while this file's objects are built, which the linker puts before the library's own.
const bool g_loaderBuiltFirst = CDIL.m_module != nullptr;

TEST(LibraryLoad, TheCDAccessLoaderIsBuiltBeforeEveryOtherGlobalObject) {
  EXPECT_TRUE(g_loaderBuiltFirst);
}

TEST(LibraryLoad, TheCDAccessModuleIsLoadedBeforeTheRegistry) {
  // The module is built beside every test program; without it every sampler read would fail.
  EXPECT_NE(CDIL.m_module, nullptr);
  ASSERT_NE(CDIL.m_cd, nullptr);
  const VInfo* root = FString::GetFileSystem()->FindDrive("C");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->MediaType(), DRIVE_FIXED);
}

// Unloading pops every saved directory, which changes directories through the host layer
// after the objects made later than the registry are destroyed: none of them may be used then.
// (The sanitizers and the memory check see a use after its release.)
TEST(LibraryLoad, UnloadingWithSavedDirectoriesUsesNothingReleased) {
  // A drive whose folder's name is long enough to live on the heap, so that a use of a
  // released copy of it shows.
  KelvoTest::TempDrive drive;
  EXPECT_EXIT(
      {
        FString here;
        if (chdir(drive.Folder().c_str()) != 0 || !FString::GetCWD(here) ||
            !FString::PushCWD(here) || !FString::PushCWD(here)) {
          std::_Exit(2);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Kelvo
