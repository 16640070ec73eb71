// How far the company check of a mill may go on this thread. Inside a write transaction it must
// not reach the server: a request there can take seconds, and a token renewal meanwhile would
// wait on the transaction's own lock.
#pragma once

namespace cvv::db {

enum class CompanyLookup {
  Remote,     // fetch a missing company from the server when it is reachable
  Offline,    // the server is known to be unreachable: a missing company is logged as offline
  LocalOnly,  // the caller already looked remotely; only the local row counts, nothing is logged
};

inline thread_local CompanyLookup g_company_lookup = CompanyLookup::Remote;

class CompanyLookupScope {
 public:
  explicit CompanyLookupScope(CompanyLookup mode) : saved_(g_company_lookup) { g_company_lookup = mode; }
  ~CompanyLookupScope() { g_company_lookup = saved_; }
  CompanyLookupScope(const CompanyLookupScope&) = delete;
  CompanyLookupScope& operator=(const CompanyLookupScope&) = delete;

 private:
  CompanyLookup saved_;
};

}  // namespace cvv::db
