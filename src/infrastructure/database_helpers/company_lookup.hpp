// How far the company check of a mill may go, given to each save explicitly. Only a check on a
// connection outside any transaction may ask the server: a request can take seconds, and a token
// renewal meanwhile would wait on the transaction's own write lock.
#pragma once

namespace cvv::db {

enum class CompanyLookup {
  Remote,     // fetch a missing company from the server when it is reachable
  Offline,    // the server is known to be unreachable: a missing company is logged as offline
  LocalOnly,  // the caller already looked remotely; only the local row counts, nothing is logged
};

}  // namespace cvv::db
