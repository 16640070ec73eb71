// What a message from the realtime channel changes in the local store: other users' status
// changes, approvals, rejections and payments of notas, status changes and locks of reflas, and
// the berita acara a reconciliation produced. Nothing here is queued for the server; a record
// with a local change still waiting to be sent is left as it is.
#pragma once

#include "infrastructure/realtime/messages.hpp"
#include "infrastructure/services.hpp"

#include <span>

namespace cvv::application::realtime {

// Always completes; every failure ends in one log line.
void process_message(Services& services, const cvv::realtime::WebSocketMessage& message);
// Messages that arrived together, in arrival order: their row updates in one transaction, then
// the berita acara their reconciliations name.
void process_messages(Services& services, std::span<const cvv::realtime::WebSocketMessage> messages);

}  // namespace cvv::application::realtime
