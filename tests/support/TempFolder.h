// Fresh temporary folders for tests, and their removal whatever the test left in them.
#pragma once

#include <string>

namespace KelvoTest {

// A new empty folder under $TMPDIR (or /tmp), canonical, named after `prefix`. Fails the test
// and answers "" when none can be made.
std::string MakeTempFolder(const char* prefix = "kelvo-test");

// Removes `folder` and its whole tree whatever the permission bits inside, never following
// links.
void RemoveTree(const std::string& folder);

}  // namespace KelvoTest
