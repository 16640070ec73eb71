// The server's answers about files: the data-health checks and fixes, the evidence files of a
// period, the records whose file is missing and the attachment of an uploaded file, and the
// company's important documents. Rights come from the caller's token.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class BerkasRoutes {
 public:
  // `holds_file` tells whether a file address names a file the server keeps.
  BerkasRoutes(Records& rest, std::function<bool(std::string_view)> holds_file)
      : rest_(rest), holds_file_(std::move(holds_file)) {}

  std::vector<Route> routes();

 private:
  Answer bukti_files(std::string_view query);
  Answer ringkasan(std::string_view query);
  Answer daftar(std::string_view query);
  Answer lampirkan(const std::string& body, const Actor& who);
  Answer dokumen_list(std::string_view query);
  Answer dokumen_one(const std::string& id);
  Answer dokumen_create(const std::string& body, const Actor& who);
  Answer dokumen_update(const std::string& id, const std::string& body, const Actor& who);
  Answer dokumen_delete(const std::string& id, const Actor& who);

  Records& rest_;
  std::function<bool(std::string_view)> holds_file_;
  std::mutex m_;  // one fix or write at a time
};

}  // namespace standin
