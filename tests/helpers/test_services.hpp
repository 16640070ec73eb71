// The services a test runs against: a real SQLite store in a temporary directory with its
// start-up schema, a faked network, the session kept in the store, and the events recorded.
// Each test builds its own, so nothing carries over from one test to the next.
#pragma once

#include "helpers/fake_transport.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/api/client.hpp"
#include "infrastructure/database/pool.hpp"
#include "infrastructure/database_helpers/error_report.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/services.hpp"
#include "infrastructure/token_manager/db_session_store.hpp"
#include "infrastructure/token_manager/session_store.hpp"
#include "infrastructure/token_manager/token_manager.hpp"

#include <memory>
#include <string>

namespace cvv::test {

// Fills the seams of `s` from a test host: its events, its data directory, its file scope.
inline void attach_host(Services& s, TestHost& host) {
  s.events = &host;
  s.data_dir = &host;
  s.file_scope_permits = [&host](const std::filesystem::path& p) { return host.file_scope_permits(p); };
}

}  // namespace cvv::test
