// For tests only, as no production code may ask it: each thread remembers the file system it
// found under the last device it copied to. A test that makes that file system seem another
// starts from a thread that remembers none.
#pragma once

namespace Kelvo {
namespace Platform {

// Forgets the file system this thread found last.
void ForgetFileSystems();

}  // namespace Platform
}  // namespace Kelvo
