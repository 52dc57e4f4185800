// A new empty file of a unique name in the folder of a target, for writing a file whole before
// it takes the target's name.
#pragma once

#include <string>

namespace Kelvo {
namespace Platform {

// Makes the file and answers its name; false (errno set) when the target's folder is missing
// or takes no new file.
bool MakeTempBeside(const char* target, std::string* name);
// Removes a temporary file again, whatever its attributes, leaving errno as it was.
void RemoveTemp(const std::string& name);

}  // namespace Platform
}  // namespace Kelvo
