// How far the company check of a mill may go, given to each save explicitly. Only a check on a
// connection outside any transaction may ask the server: a request can take seconds, and a token
// renewal meanwhile would wait on the transaction's own write lock.
#pragma once

namespace cvv {
struct ServerLink;
}

namespace cvv::db {

struct CompanyLookup {
  enum class Mode {
    Remote,     // fetch a missing company from the server when it is reachable
    Offline,    // the server is known to be unreachable: a missing company is logged as offline
    LocalOnly,  // the caller already looked remotely; only the local row counts, nothing is logged
  };
  Mode mode = Mode::LocalOnly;
  const ServerLink* server = nullptr;  // Remote only; lives as long as the call

  static CompanyLookup remote(const ServerLink& server) { return {Mode::Remote, &server}; }
  static constexpr CompanyLookup offline() { return {Mode::Offline, nullptr}; }
  static constexpr CompanyLookup local_only() { return {Mode::LocalOnly, nullptr}; }
};

}  // namespace cvv::db
