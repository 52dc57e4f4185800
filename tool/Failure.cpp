// Host errors in words. strerror's texts are the ones people meet in every other tool.
#include "Failure.h"

#include <kelvo/FStat.h>

#include <cerrno>
#include <cstring>

namespace KelvoTool {

std::string ReasonOf(int error) { return std::strerror(error != 0 ? error : EIO); }

std::string CopyFailureReason(int error, const Kelvo::FString& destination, bool existed) {
  Kelvo::FStat status;
  if (existed && destination.Stat(&status) != nullptr && !status.IsDir() && status.IsRDOnly()) {
    return "read-only file, not replaced";
  }
  return ReasonOf(error);
}

bool FailsEveryLater(int error) {
#ifdef EDQUOT  // the Windows run time has no quotas
  if (error == EDQUOT) return true;
#endif
  return error == ENOSPC || error == EROFS;
}

}  // namespace KelvoTool
