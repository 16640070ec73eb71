// The master-data and price-table writes: saves, price saves and deletes, one family each
// (members in kinds.hpp). Each checks the user's right first; a server that refuses or an ended
// session changes nothing locally, and only a server that cannot be reached sends the change to
// the local copy together with its queued change.
#pragma once

#include "application/done.hpp"
#include "application/master_data/kinds.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <string>

namespace cvv::application::master_data {

// The record as the server answered it online, or as stored locally offline.
Result<json::Json> save_record(Services& services, const SaveKind& kind, const json::Json& data);

// A price row of one mill and day: whole rupiah, the supplier's price not above the contract
// price. Online the server's `data` (null without one), offline the stored row.
Result<json::Json> save_price(Services& services, const PriceSaveKind& kind, const json::Json& data);

// {"message", "success": true}; the message tells whether the server or the queue has it.
Result<Done> delete_record(Services& services, const DeleteKind& kind, const std::string& id);

// The checks of a price row before anything is sent or stored; nothing when it is sound.
Result<void> check_price(const json::Json& data);

}  // namespace cvv::application::master_data
