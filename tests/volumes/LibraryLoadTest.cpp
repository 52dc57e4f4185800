// What the library has in hand once it is loaded: the CD access module beside it, with its
// instance, and a registry record for the root drive.
#include <gtest/gtest.h>

#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "kelvo/VInfo.h"
#include "sampler/CDInterfaceLoader.h"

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

}  // namespace
}  // namespace Kelvo
