/*
 * Keeps one process-wide sender behind a mutex and runs a copy of it after unlocking, so a slow
 * send does not block installing another.
 */
#include "infrastructure/database_helpers/error_report.hpp"

#include <mutex>

namespace cvv::db {

namespace {
std::mutex g_m;
ErrorReportSender g_sender;
}  // namespace

void report_error_to_server(shell::AppHandle app, const json::Json& report) {
  ErrorReportSender sender;
  {
    std::lock_guard l(g_m);
    sender = g_sender;
  }
  if (sender) sender(app, report);
}

void set_error_report_sender(ErrorReportSender sender) {
  std::lock_guard l(g_m);
  g_sender = std::move(sender);
}

}  // namespace cvv::db
