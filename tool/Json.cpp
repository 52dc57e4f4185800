// Writing the --json document.
#include "Json.h"

#include <string>

namespace KelvoTool {

void PrintJsonDocument(Session& session, const Json& document) {
  const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
  std::fprintf(session.Out(), "%s\n", text.c_str());
}

}  // namespace KelvoTool
