// The registry, one of the library's two global objects. The other, the CD access loader, is
// built before it and torn down after it (src/sampler/CDInterfaceLoader.cpp says how).
#include "kelvo/FString.h"
#include "kelvo/FSystem.h"

namespace Kelvo {

FSystem FString::m_FSystem;

}  // namespace Kelvo
