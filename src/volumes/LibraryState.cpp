// The library's two global objects, defined together so that their order is fixed: the CD
// access loader is built first and torn down last, since the registry reads discs through it.
#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "sampler/CDInterfaceLoader.h"

namespace Kelvo {

CDInterfaceLoader CDIL;
FSystem FString::m_FSystem;

}  // namespace Kelvo
