// How many requests may wait for a server at once, over the whole process: a quarter of the
// runtime's workers (at least two) is kept for work that does not go to a server. A request
// beyond is not sent: it fails as a server that could not be reached.
#pragma once

#include <cstddef>

namespace cvv::api {

std::size_t max_requests_in_flight();
std::size_t requests_in_flight();

}  // namespace cvv::api
