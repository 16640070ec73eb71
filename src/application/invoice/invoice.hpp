// The invoices of reconciled berita acara: their reads, the generic write of one record, the
// creation of one BA's invoice on the server and the local mark that an invoice was sent.
#pragma once

#include "domain/value_objects/inputs.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>

namespace cvv::application::invoice {

// "invoices", or "invoices?" and the accepted filters in their fixed order.
std::string invoices_endpoint(const std::optional<json::Json>& filters);

// One invoice (an array of one) or one page of the list; from the server while it answers,
// else from the local copy.
Result<json::Json> get_invoices(Services& services, const std::optional<std::string>& id,
                                const std::optional<json::Json>& filters);

// Online PUT "/invoices/{id}" (POST when it has no id, or the server does not know it), the
// answer cached; offline the local row and one queued change.
Result<json::Json> save_invoice(Services& services, const json::Json& data);

// The invoice of one reconciled BA: the server's raw rows of the BA read, DPP = Σ netto ×
// contract price rounded once, the taxes by the tax rule, committed on the server. Online only;
// one creation per BA at a time. Answers the commit's data.
Result<json::Json> create_invoice(Services& services, const std::string& ba_id);

// Marks a live local invoice as sent on the given day; a paid one stays paid. The next pull
// brings the server's own state over it.
Result<json::Json> kirim_invoice(Services& services, const std::string& invoice_id,
                                 const domain::CalendarDate& tanggal_kirim);

}  // namespace cvv::application::invoice
