/*
 * Saves one invoice record through the hybrid save, after checking the store, the user's right,
 * the data's shape and its id. A successful online save is also mirrored locally without its
 * embedded records.
 */
#include "application/invoice/invoice.hpp"

#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"

namespace cvv::application::invoice {

Result<json::Json> save_invoice(Services& services, const json::Json& data) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kBaReconcile))
    return fail(std::move(*refused));
  if (!data.is_object()) return fail(Error::invalid_argument("Data must be an object"));
  if (auto bad = online::record_id_fault("invoices", data)) return fail(std::move(*bad));
  auto saved = db::hybrid_save(*services.store, server, "invoices", "invoices", data, db::OfflinePath::QueueNew);
  // Online the local copy is the server's record: a new invoice has its id only now.
  if (saved && server.online()) online::mirror(services.store.get(), "invoices", *saved, {"_embed", "_embedded"});
  // The save's own result is answered, error or record; the mirroring above does not alter it.
  return saved;
}

}  // namespace cvv::application::invoice
