// The --json output of the commands: one JSON document on the output stream, built with
// nlohmann::json so that every text is escaped as JSON wants it.
#pragma once

#include <nlohmann/json.hpp>

#include "Session.h"

namespace KelvoTool {

using Json = nlohmann::ordered_json;

// Writes `document` on the output, indented, with a newline after it. Bytes that are no UTF-8
// (host names in another code page) are shown as U+FFFD rather than failing the output.
void PrintJsonDocument(Session& session, const Json& document);

}  // namespace KelvoTool
