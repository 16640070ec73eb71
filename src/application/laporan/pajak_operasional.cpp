// get_laporan_pajak_operasional.
#include "application/laporan/pajak_operasional.hpp"

#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/api_first.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace cvv::application::laporan {

namespace {

// Marks the group key of records without a category id. aggregate_by_kategori builds keys with it
// and later recognises it to report an empty kategoriId, so the prefix must not begin a real id.
constexpr std::string_view kPajakNamaPrefix = "__nama_";

// Ends inside the WHERE clause so that a period condition can follow. ABS makes an expense count
// the same whether it is stored negative or positive, as fabs does in aggregate_by_kategori.
constexpr std::string_view kPajakFallbackHead = R"(
            SELECT
                COALESCE(kt.id, '') as kategoriId,
                COALESCE(kt.nama, CASE WHEN th.jenis = 'pembayaran_nota' THEN 'Pembayaran Nota' ELSE 'Lainnya' END) as kategori,
                COUNT(th.id) as jumlahTransaksi,
                COALESCE(SUM(ABS(th.jumlah)), 0) as total
            FROM transaksi_history th
            LEFT JOIN kategori_transaksis kt ON th.kategori_transaksi_id = kt.id
            WHERE th.jenis IN ('pengeluaran_operasional', 'pembayaran_nota')
            AND th.deleted_at IS NULL
        )";

// The name is part of the grouping because transactions without a category share a null id: it
// keeps 'Pembayaran Nota' and 'Lainnya' apart.
constexpr std::string_view kPajakFallbackGroup =
    " GROUP BY th.kategori_transaksi_id, COALESCE(kt.nama, CASE WHEN th.jenis = 'pembayaran_nota' THEN 'Pembayaran "
    "Nota' ELSE 'Lainnya' END) ORDER BY total DESC";

// A decimal number with at most one leading sign ('-' only when `signed_ok`), the whole text.
template <class T>
std::optional<T> pajak_read_number(std::string_view text, bool signed_ok) {
  // The sign is taken off by hand because from_chars does not accept a leading '+'. A '-' that is
  // not allowed stays in the text and fails the unsigned read below.
  if (!text.empty() && (text.front() == '+' || (signed_ok && text.front() == '-'))) {
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    // Refuses a lone sign and a doubled one; from_chars would otherwise accept the '-' in "+-5".
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    // Read in 64 bits and then negated, so the smallest 32-bit value passes: its digits,
    // 2147483648, do not fit a positive int32. v cannot be negative here, so the negation cannot
    // overflow.
    if (negative) {
      std::int64_t v = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
      if (-v < std::numeric_limits<T>::min()) return std::nullopt;
      return static_cast<T>(-v);
    }
  }
  if (text.empty()) return std::nullopt;
  T v{};
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end pointer must reach the end of the text, so "5a" is refused, while "05" reads as 5. A
  // value too large for T is reported through ec.
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

// A month that cannot be read or lies outside 1 to 12 counts 31 days instead of failing. The leap
// rule gives February 29 days in 2024 and 2000, and 28 in 1900.
int pajak_days_in_month(std::int32_t year, std::string_view month_text) {
  const auto month = pajak_read_number<std::uint32_t>(month_text, false);
  if (!month) return 31;
  if (*month == 4 || *month == 6 || *month == 9 || *month == 11) return 30;
  if (*month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return 31;
}

// The name a record is reported under.
std::string pajak_kategori_nama(const json::Json& record, const std::string& kategori_id) {
  // Returns a pointer into the record, valid only while the record lives, or null unless the
  // parent holds an object under the key with a text "nama".
  auto nama_in = [](const json::Json& parent, std::string_view key) -> const json::Json* {
    if (!parent.is_object()) return nullptr;
    auto k = parent.find(key);
    if (k == parent.end() || !k->is_object()) return nullptr;
    auto n = k->find("nama");
    return n != k->end() && n->is_string() ? &*n : nullptr;
  };
  // The embedded category is tried first, then one directly on the record. Only when neither has a
  // name does the kind of transaction decide, and then only for a record without a category id.
  if (auto e = record.find("_embed"); e != record.end())
    if (const json::Json* n = nama_in(*e, "kategoriTransaksi")) return n->get<std::string>();
  if (const json::Json* n = nama_in(record, "kategoriTransaksi")) return n->get<std::string>();
  if (kategori_id.empty()) {
    auto jenis = record.find("jenis");
    if (jenis != record.end() && jenis->is_string() && jenis->get_ref<const std::string&>() == "pembayaran_nota")
      return "Pembayaran Nota";
  }
  return "Lainnya";
}

// The camel key wins whenever it is present, even null; a value that is no text is "".
std::string pajak_kategori_id(const json::Json& record) {
  for (std::string_view key : {"kategoriTransaksiId", "kategori_transaksi_id"}) {
    auto it = record.find(key);
    if (it == record.end()) continue;
    return it->is_string() ? it->get<std::string>() : std::string();
  }
  return {};
}

json::Json pajak_periode(const Text& bulan, const Text& tahun) {
  return {{"bulan", bulan ? json::Json(*bulan) : json::Json(nullptr)},
          {"tahun", tahun ? json::Json(*tahun) : json::Json(nullptr)}};
}

}  // namespace

std::optional<TanggalRange> build_tanggal_range(const Text& bulan, const Text& tahun) {
  if (bulan) {
    // A short month ends the search: `tahun` is not consulted even when it is given.
    if (bulan->size() < 7) return std::nullopt;
    const std::string_view b = *bulan;
    const auto dash = b.find('-');
    // "2024-02" splits into "2024" and "02" and gives 2024-02-01 to 2024-02-29; a longer
    // "2024-02-15" gives the same, since the month stops at the next dash. Without a dash the
    // whole text is the year and the month stays "01".
    const std::string year_text(b.substr(0, dash));
    std::string month_text = "01";
    if (dash != std::string_view::npos) {
      const auto rest = b.substr(dash + 1);
      month_text = std::string(rest.substr(0, rest.find('-')));
    }
    // The fallback year only affects the length of February; the range keeps the year text as it
    // was given.
    const std::int32_t year = pajak_read_number<std::int32_t>(year_text, true).value_or(2024);
    const int days = pajak_days_in_month(year, month_text);
    return TanggalRange{year_text + "-" + month_text + "-01",
                        year_text + "-" + month_text + "-" + std::to_string(days)};
  }
  if (tahun) return TanggalRange{*tahun + "-01-01", *tahun + "-12-31"};
  return std::nullopt;
}

Rows aggregate_by_kategori(const Rows& records) {
  struct Group {
    std::string key, nama;
    double total = 0;
    std::uint64_t count = 0;
  };
  // Stands in for an element that is no object, which then counts as one record of amount 0 under
  // "Lainnya". It is static so that the reference below stays valid.
  static const json::Json kNoFields = json::Json::object();
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> index;
  for (const auto& any : records) {
    const json::Json& record = any.is_object() ? any : kNoFields;
    auto j = record.find("jumlah");
    // Amounts of -50000 and 50000 in one category give a total of 100000 over 2 transactions. An
    // amount that is no number adds 0 but is still counted.
    const double amount = j != record.end() && j->is_number() ? std::fabs(j->get<double>()) : 0.0;
    const std::string id = pajak_kategori_id(record);
    std::string nama = pajak_kategori_nama(record, id);
    std::string key = id.empty() ? std::string(kPajakNamaPrefix) + nama : id;
    // The map holds the position in `groups`, which keeps first-seen order. It copies the key, so
    // moving the key into the group afterwards is fine. Later records of a group leave its first
    // name in place.
    auto [it, fresh] = index.try_emplace(key, groups.size());
    if (fresh) {
      groups.push_back({std::move(key), std::move(nama), amount, 1});
    } else {
      groups[it->second].total += amount;
      groups[it->second].count += 1;
    }
  }
  Rows rows;
  rows.reserve(groups.size());
  for (const auto& g : groups)
    rows.push_back({{"kategoriId", g.key.starts_with(kPajakNamaPrefix) ? std::string() : g.key},
                    {"kategori", g.nama},
                    {"jumlahTransaksi", g.count},
                    {"total", g.total}});
  sort_by_total_desc(rows);
  return rows;
}

// A month takes precedence over a year. The period goes between head and grouping, bound as a
// parameter, so the grouping must be appended last.
PajakFallbackStatement pajak_operasional_fallback(const Text& bulan, const Text& tahun) {
  PajakFallbackStatement s{std::string(kPajakFallbackHead), {}};
  // The stored text's own date: "2025-05-01T00:30:00+07:00" is May, as the user booked it.
  if (bulan) {
    s.sql += " AND substr(th.tanggal, 1, 7) = ?";
    s.params.emplace_back(*bulan);
  } else if (tahun) {
    s.sql += " AND substr(th.tanggal, 1, 4) = ?";
    s.params.emplace_back(*tahun);
  }
  s.sql += kPajakFallbackGroup;
  return s;
}

Result<json::Json> get_laporan_pajak_operasional(Services& services,
                                                 const std::optional<GetLaporanPajakOperasionalArgs>& args) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  const Text bulan = args && args->bulan ? Text(args->bulan->value()) : Text{};
  const Text tahun = args ? args->tahun : Text{};
  const auto range = build_tanggal_range(bulan, tahun);
  const ServerLink server = services.server();

  // One request per kind of transaction; without a range the filter carries no dates and the whole
  // history is asked for.
  auto read = [&](const char* jenis) {
    json::Json filter{{"jenis", jenis}};
    if (range) {
      filter["tanggalFrom"] = range->first;
      filter["tanggalTo"] = range->last;
    }
    return db::api_first_get(*services.store, server, "transaksi_history", "kas/transaksi-history", filter);
  };
  // The local read of the history knows no dates: offline, a dated report comes from the
  // statement, which does.
  const bool local_only = range && !server.online();
  // This error is never reported: it only marks both reads as failed, which leads to the statement
  // below.
  auto operasional = local_only ? Result<db::Rows>(fail(Error::transport("offline"))) : read("pengeluaran_operasional");
  auto nota = local_only ? Result<db::Rows>(fail(Error::transport("offline"))) : read("pembayaran_nota");

  // One successful read is enough to skip the statement; a failed one then contributes no records.
  if (!operasional && !nota) {
    auto s = pajak_operasional_fallback(bulan, tahun);
    auto rows = db::db_select_helper(*services.store, s.sql, std::move(s.params));
    if (!rows) return fail(std::move(rows.error()));
    // The rows are copied, not moved, because row_sum still reads them further on in the same
    // expression.
    return json::Json{{"periode", pajak_periode(bulan, tahun)},
                      {"rekapPerKategori", *rows},
                      {"totalPengeluaranOperasional", row_sum(*rows, "total")}};
  }
  Rows records;
  // A read the server could not answer came from the local copy, whole: only its rows of the
  // period count (by the stored day's own text).
  auto in_range = [&](const json::Json& r) {
    if (!range || !r.is_object()) return true;
    auto t = r.find("tanggal");
    if (t == r.end() || !t->is_string()) return true;
    // Cut to ten characters so that texts compare as days: "2024-02-29T10:00" would otherwise sort
    // after the last day "2024-02-29" and drop out. Rows without a text date are kept.
    const std::string day = t->get_ref<const std::string&>().substr(0, 10);
    return day >= range->first && day <= range->last;
  };
  for (auto* part : {&operasional, &nota})
    if (*part)
      for (auto& r : **part)
        if (in_range(r)) records.push_back(std::move(r));
  Rows rekap = aggregate_by_kategori(records);
  // Taken before `rekap` is moved into the answer.
  const double total = row_sum(rekap, "total");
  return json::Json{{"periode", pajak_periode(bulan, tahun)},
                    {"rekapPerKategori", std::move(rekap)},
                    {"totalPengeluaranOperasional", total}};
}

}  // namespace cvv::application::laporan
