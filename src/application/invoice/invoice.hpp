// The invoices of reconciled berita acara. Invoices are made on the server; this is the generic
// write of one invoice record through the hybrid save.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

namespace cvv::application::invoice {

// Online PUT "/invoices/{id}" (POST when it has no id, or the server does not know it), the
// answer cached; offline the local row and one queued change.
Result<json::Json> save_invoice(Services& services, const json::Json& data);

}  // namespace cvv::application::invoice
