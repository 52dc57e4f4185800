// For tests only, as no production code may ask it: the host layer remembers the folders it
// swept for stale temporaries, by device and inode, for the whole process. A test suite run in
// one process makes and removes folders that take each other's inodes, so a test that sweeps
// starts from a process that has swept nothing.
#pragma once

namespace Kelvo {
namespace Platform {

// Forgets every folder swept so far.
void ForgetSweptFolders();

}  // namespace Platform
}  // namespace Kelvo
