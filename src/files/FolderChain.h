// Making a folder together with every missing folder above it, from the top down.
#pragma once

namespace Kelvo {

// Makes the folder that the host text `folder` names and any missing parents. False when the
// folder exists already, when one of them cannot be made, or when the text is longer than
// 1023 characters.
bool MakeFolderChain(const char* folder);

}  // namespace Kelvo
