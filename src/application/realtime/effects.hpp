// What a message from the realtime channel changes in the local store: other users' status
// changes, approvals, rejections and payments of notas, status changes and locks of reflas, and
// the berita acara a reconciliation produced. Nothing here is queued for the server; a record
// with a local change still waiting to be sent is left as it is.
#pragma once

#include "infrastructure/realtime/messages.hpp"
#include "infrastructure/services.hpp"

namespace cvv::application::realtime {

// Always completes; every failure ends in one log line.
void process_message(Services& services, const cvv::realtime::WebSocketMessage& message);

}  // namespace cvv::application::realtime
