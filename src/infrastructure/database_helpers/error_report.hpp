// Where a stored error report goes next: the server's "/errors", when it is reachable.
#pragma once

#include "shell/host.hpp"
#include "support/json.hpp"

#include <functional>

namespace cvv::db {

// Sends {errorData, createdBy, createdByNama} to the server when it is reachable, logging the
// outcome; never fails. Until a sender is installed it does nothing.
void report_error_to_server(shell::AppHandle app, const json::Json& report);

using ErrorReportSender = std::function<void(shell::AppHandle, const json::Json&)>;
// Installs the sender (the REST client's side); empty restores the default.
void set_error_report_sender(ErrorReportSender sender);

}  // namespace cvv::db
