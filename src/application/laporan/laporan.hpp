// The reports the office reads from the local store: the dashboard's figures and the daily,
// reflas-and-nota, profit, credit and mill-payment reports. They answer offline, read only, and
// count soft-deleted rows nowhere. The figures follow one set of row rules (below): a member
// counts as a number only when the store holds it as one.
#pragma once

#include "domain/value_objects/inputs.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::application::laporan {

using Text = std::optional<std::string>;
using Rows = std::vector<json::Json>;

// ---- row rules ----

// A member as a number: a JSON number (integer or fraction); anything else, text of digits
// included, is none.
std::optional<double> member_number(const json::Json& row, std::string_view member);
// The member's numbers added in list order; rows without one add nothing. No rows: 0.
double row_sum(const Rows& rows, std::string_view member);
// Largest `total` first, stable; a row without a numeric `total` sorts as 0.
void sort_by_total_desc(Rows& rows);

// The SQL form of member_number on a column the store returns as is: the value when the store
// holds a finite number, else NULL. Summing it with TOTAL() is the row sum over those rows.
std::string sql_number(std::string_view expr);
// A stored date as the office's calendar reads it: a time with a zone ("Z", "+07:00") on the
// local clock, as "today" is; a date or a time without a zone as written. `sql_local_day` is
// its "%Y-%m-%d" day, `sql_local_hhmm` its "%H:%M" (null for text that is no time).
std::string sql_local_day(std::string_view expr);
// True for text that ends in a zone: the stamps the local clock reads.
std::string sql_zoned(std::string_view expr);
std::string sql_local_hhmm(std::string_view expr);

// ---- argument records ----

struct GetLaporanPajakOperasionalArgs {
  std::optional<domain::Month> bulan;
  Text tahun;  // "yyyy"
};
CVV_RECORD(GetLaporanPajakOperasionalArgs, bulan, tahun)

struct RentangArgs {
  std::string tanggalFrom;
  std::string tanggalTo;
};
CVV_RECORD(RentangArgs, tanggalFrom, tanggalTo)

struct GetLaporanHarianArgs {
  std::string tanggal;
};
CVV_RECORD(GetLaporanHarianArgs, tanggal)

struct GetLaporanReflasNotaArgs {
  Text tanggalFrom;
  Text tanggalTo;
  Text millId;
  Text supplierId;
  Text status;
};
CVV_RECORD(GetLaporanReflasNotaArgs, tanggalFrom, tanggalTo, millId, supplierId, status)

struct GetLaporanLabaArgs {
  Text millId;
  Text tanggalFrom;
  Text tanggalTo;
};
CVV_RECORD(GetLaporanLabaArgs, millId, tanggalFrom, tanggalTo)

struct GetLaporanKreditArgs {
  Text supplierId;
  Text status;
};
CVV_RECORD(GetLaporanKreditArgs, supplierId, status)

struct GetLaporanPembayaranMillArgs {
  Text tanggalFrom;
  Text tanggalTo;
  Text millId;
  Text status;
};
CVV_RECORD(GetLaporanPembayaranMillArgs, tanggalFrom, tanggalTo, millId, status)

// ---- the dashboard (dashboard.cpp) ----

// {stats, ringkasanKas, transaksiMingguan, alerts}: today's deliveries, the notas waiting,
// the main cash account and every account (from the cash-account read; when it failed,
// `ringkasanKas` is {error, kind} and the main account's balance null), the active credit, and
// the deliveries and notas per day of the last eight local calendar days.
struct GetDashboardQuery {
  Services& services;

  Result<json::Json> execute() const;
  // One element per day key between the two "%Y-%m-%d" dates, both included, ascending.
  Result<json::Json> get_transaksi_mingguan(const std::string& start, const std::string& end) const;
};

Result<json::Json> get_dashboard(Services& services);

// ---- the reports (one file each) ----

struct GetLaporanHarianQuery {
  Services& services;
  std::string tanggal;

  Result<json::Json> execute() const;
};

struct GetLaporanReflasNotaQuery {
  Services& services;
  GetLaporanReflasNotaArgs args;

  Result<json::Json> execute() const;
};

struct GetLaporanLabaQuery {
  Services& services;

  Result<json::Json> execute(const std::optional<GetLaporanLabaArgs>& args) const;
};

struct GetLaporanKreditQuery {
  Services& services;

  Result<json::Json> execute(const std::optional<GetLaporanKreditArgs>& args) const;
};

struct GetLaporanPembayaranMillQuery {
  Services& services;

  Result<json::Json> execute(const std::optional<GetLaporanPembayaranMillArgs>& args) const;
};

Result<json::Json> get_laporan_harian(Services& services, const GetLaporanHarianArgs& args);
Result<json::Json> get_laporan_reflas_nota(Services& services, const std::optional<GetLaporanReflasNotaArgs>& args);
// The owner's report: it needs `report:profit` (offline: the rights of the last online sign-in).
Result<json::Json> get_laporan_laba(Services& services, const std::optional<GetLaporanLabaArgs>& args);
Result<json::Json> get_laporan_kredit(Services& services, const std::optional<GetLaporanKreditArgs>& args);
Result<json::Json> get_laporan_pembayaran_mill(Services& services,
                                               const std::optional<GetLaporanPembayaranMillArgs>& args);

// ---- shared by the reports (rows.cpp) ----

// The store, once a user is signed in: "User not logged in" otherwise.
Result<db::Pool*> signed_in_store(Services& services);

// Conditions appended in order, each value bound as the next parameter, never written into SQL.
struct Conditions {
  std::string sql;
  std::vector<json::Json> params;

  void add(const Text& value, std::string_view condition);
};

}  // namespace cvv::application::laporan
