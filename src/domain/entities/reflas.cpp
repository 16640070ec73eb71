/*
 * Carries a delivery from creation through nota, reconciliation and payment. Its value is derived
 * from prices and netto, so both create and set_insentif recompute it through nilai_reflas. Status
 * governs entry to a nota, while reconciliation and payment by the mill are flags kept beside it.
 * Every change also refreshes updated_at_.
 */
#include "domain/entities/reflas.hpp"

#include "domain/value_objects/money.hpp"
#include "support/clock.hpp"
#include "support/uuid.hpp"

namespace cvv::domain {

std::string_view status_text(ReflasStatus s) {
  switch (s) {
    case ReflasStatus::BelumDinota: return "belum_dinota";
    case ReflasStatus::DalamNota: return "dalam_nota";
    case ReflasStatus::Lunas: return "lunas";
  }
  return "belum_dinota";
}

std::optional<ReflasStatus> reflas_status_of(std::string_view text) {
  // Searches through status_text, so the spellings live in one place; the match is exact, and
  // unknown text gives no status.
  for (auto s : {ReflasStatus::BelumDinota, ReflasStatus::DalamNota, ReflasStatus::Lunas})
    if (status_text(s) == text) return s;
  return std::nullopt;
}

std::int64_t nilai_reflas(std::int64_t harga_tbs, std::int64_t insentif, double netto) {
  // Summed in doubles: whole-rupiah prices are exact there and cannot overflow.
  return whole_rupiah((static_cast<double>(harga_tbs) + static_cast<double>(insentif)) * netto);
}

std::optional<std::string> reflas_price_fault(double harga_tbs, double insentif) {
  if (auto m = Money::create(harga_tbs); !m) return "Invalid Harga TBS: " + m.error();
  if (auto m = Money::create(insentif); !m) return "Invalid Insentif Harga: " + m.error();
  return std::nullopt;
}

Reflas::Time Reflas::now() { return clock().now(); }

Reflas Reflas::create(Fields f) {
  Reflas r(std::move(f));
  r.id_ = uuid_v4();
  // Reads r.f_ because f has already been moved from.
  r.nilai_ = nilai_reflas(r.f_.harga_tbs, r.f_.insentif, r.f_.berat.netto);
  r.created_at_ = r.updated_at_ = now();
  return r;
}

std::expected<void, std::string> Reflas::add_to_nota(std::string nota_id) {
  // Checked before anything is assigned, so a refusal leaves the nota id, status and time stamps
  // as they were.
  if (status_ != ReflasStatus::BelumDinota)
    return std::unexpected(std::string("Reflas sudah dalam nota atau sudah lunas"));
  nota_id_ = std::move(nota_id);
  status_ = ReflasStatus::DalamNota;
  updated_at_ = now();
  return {};
}

std::expected<void, std::string> Reflas::set_insentif(std::int64_t insentif) {
  if (insentif < 0) return std::unexpected(std::string("Insentif tidak boleh negatif"));
  f_.insentif = insentif;
  nilai_ = nilai_reflas(f_.harga_tbs, f_.insentif, f_.berat.netto);
  updated_at_ = now();
  return {};
}

// Leaves the status alone, so a delivery paid by the mill can still go onto a nota.
void Reflas::mark_as_paid_by_mill() {
  paid_by_mill_ = true;
  paid_by_mill_at_ = now();
  updated_at_ = now();
}

void Reflas::mark_as_paid_to_supplier() {
  paid_to_supplier_ = true;
  paid_to_supplier_at_ = now();
  // Lunas closes the way to add_to_nota, even for a delivery that never had a nota.
  status_ = ReflasStatus::Lunas;
  updated_at_ = now();
}

// A repeated call replaces the earlier berita acara id and its time.
void Reflas::reconcile(std::string berita_acara_id) {
  rekonsiliasi_ = true;
  ba_id_ = std::move(berita_acara_id);
  rekonsiliasi_at_ = now();
  updated_at_ = now();
}

}  // namespace cvv::domain
