// Damaged discs built by the disc builder, with what each leaves readable and what cannot be
// read: the cases every command that walks a disc is run through.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "clipboard/TreeSnapshot.h"
#include "support/DiscImages.h"

namespace KelvoTest {

struct DamagedDisc {
  const char* what;
  KelvoDisc::Disc disc;
  // Every entry kelvo ls -r lists, in order.
  std::vector<std::string> listed;
  // Each folder that cannot be read, relative to the disc's root, and the library's reason.
  std::vector<std::pair<std::string, std::string>> unread;
  // The files that can be read whole, as extract writes them.
  TreeSnapshot readable;
  // How the disc's info counts its partitions.
  std::string partitions;
};

std::vector<DamagedDisc> DamagedDiscs();

// The error line a command gives for a folder of `image` that cannot be read.
std::string UnreadLine(const std::string& image, const std::pair<std::string, std::string>& unread);

}  // namespace KelvoTest
