// The owner's check mark on a report ("Sudah Dicek"): one record per report kind, report day and
// reference, read by any signed-in user and set or taken back only under "report:approve".
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <mutex>
#include <vector>

namespace standin {

class ReportApprovalRoutes {
 public:
  explicit ReportApprovalRoutes(Records& rest) : rest_(rest) {}

  std::vector<Route> routes();

 private:
  Records& rest_;
  // A check and its withdrawal read the record before they write it.
  std::mutex m_;
};

}  // namespace standin
