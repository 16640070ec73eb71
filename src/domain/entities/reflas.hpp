// One delivery of fresh fruit bunches to a mill (reflas) and the rules it keeps over its life:
// how its value is formed, which status changes are allowed and what each change stamps. The
// commands exchange deliveries as JSON records; every writer of one keeps these rules.
#pragma once

#include "domain/value_objects/berat.hpp"
#include "domain/value_objects/no_reflas.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace cvv::domain {

enum class ReflasStatus { BelumDinota, DalamNota, Lunas };

// "belum_dinota", "dalam_nota", "lunas": as the local table and the server write them.
std::string_view status_text(ReflasStatus s);
std::optional<ReflasStatus> reflas_status_of(std::string_view text);

// (TBS price + incentive) × netto, rounded half away from zero to whole rupiah (saturating; a
// result that is no number gives 0).
std::int64_t nilai_reflas(std::int64_t harga_tbs, std::int64_t insentif, double netto);

// The single delivery save's check of its two prices: "Invalid Harga TBS: {}" before
// "Invalid Insentif Harga: {}", each with the money type's refusal.
std::optional<std::string> reflas_price_fault(double harga_tbs, double insentif);

class Reflas {
 public:
  using Time = std::chrono::system_clock::time_point;

  struct Fields {
    NoReflas no_reflas;
    std::string tanggal_reflas;  // "%Y-%m-%d"
    std::string mill_id;
    std::string supplier_id;
    std::string supir;
    std::string no_polisi;
    Berat berat;
    std::int64_t harga_tbs = 0;
    std::int64_t insentif = 0;
    std::string created_by;
  };

  // A new delivery: a version-4 id, status belum_dinota, nothing reconciled or paid.
  static Reflas create(Fields f);

  const std::string& id() const { return id_; }
  const Fields& fields() const { return f_; }
  std::int64_t harga_dengan_insentif() const { return f_.harga_tbs + f_.insentif; }
  std::int64_t nilai() const { return nilai_; }
  ReflasStatus status() const { return status_; }
  const std::optional<std::string>& keterangan() const { return keterangan_; }
  const std::optional<std::string>& nota_id() const { return nota_id_; }
  const std::optional<std::string>& berita_acara_id() const { return ba_id_; }
  bool is_rekonsiliasi() const { return rekonsiliasi_; }
  bool paid_by_mill() const { return paid_by_mill_; }
  bool paid_to_supplier() const { return paid_to_supplier_; }
  Time created_at() const { return created_at_; }
  Time updated_at() const { return updated_at_; }
  std::optional<Time> tanggal_rekonsiliasi() const { return rekonsiliasi_at_; }
  std::optional<Time> tanggal_paid_by_mill() const { return paid_by_mill_at_; }
  std::optional<Time> tanggal_paid_to_supplier() const { return paid_to_supplier_at_; }

  // Only a delivery not yet on a nota goes onto one.
  std::expected<void, std::string> add_to_nota(std::string nota_id);
  // A negative incentive is refused and nothing changes.
  std::expected<void, std::string> set_insentif(std::int64_t insentif);
  void mark_as_paid_by_mill();
  // From any status: the supplier is paid.
  void mark_as_paid_to_supplier();
  void reconcile(std::string berita_acara_id);

 private:
  explicit Reflas(Fields f) : f_(std::move(f)) {}
  static Time now();

  std::string id_;
  Fields f_;
  std::int64_t nilai_ = 0;
  ReflasStatus status_ = ReflasStatus::BelumDinota;
  std::optional<std::string> keterangan_;
  std::optional<std::string> nota_id_;
  std::optional<std::string> ba_id_;
  bool rekonsiliasi_ = false;
  bool paid_by_mill_ = false;
  bool paid_to_supplier_ = false;
  Time created_at_{};
  Time updated_at_{};
  std::optional<Time> rekonsiliasi_at_;
  std::optional<Time> paid_by_mill_at_;
  std::optional<Time> paid_to_supplier_at_;
};

}  // namespace cvv::domain
