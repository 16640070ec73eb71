/*
 * Builds a single list of TableTraits on first use and answers questions about tables from it.
 * Small builders start from a plain business entry and change a few fields, four functions group
 * the entries, and registry() joins the groups and then fills raw_write and read_right from two
 * separate lists, matched by name. After that the list is only read, so the references and spans
 * handed out stay valid while the program runs. table_traits compares names exactly, whereas
 * is_raw_writable and is_infrastructure_table ignore ASCII case. The checks for infrastructure
 * tables and session keys use the constants of the header and not the list.
 */
#include "infrastructure/database/tables.hpp"

#include "support/text.hpp"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace cvv::db {

namespace {

// The columns each of these tables keeps from a record; everything else the server sends
// (embedded objects, computed totals) stays out of the local row.
constexpr std::string_view kPerusahaanColumns[]{"id",
                                                "nama",
                                                "email",
                                                "alamat",
                                                "kontak_pic",
                                                "no_hp",
                                                "is_active",
                                                "is_synced",
                                                "last_fetched_at",
                                                "created_by",
                                                "created_by_nama",
                                                "updated_by",
                                                "updated_by_nama",
                                                "deleted_at"};

// Unlike the other column lists here, this one names neither is_synced nor last_fetched_at.
constexpr std::string_view kSuppliersColumns[]{"id",
                                               "nama",
                                               "alamat",
                                               "no_hp",
                                               "no_rekening",
                                               "nama_bank",
                                               "nama_rekening",
                                               "total_kredit_aktif",
                                               "is_active",
                                               "supplier_default_insentif",
                                               "created_by",
                                               "created_by_nama",
                                               "updated_by",
                                               "updated_by_nama",
                                               "deleted_at"};

// The names are the stored snake_case ones. The list is complete and not an addition to the
// table's schema, so a new column that local rows should keep from a record has to be named here
// as well.
constexpr std::string_view kTransaksiHistoryColumns[]{"id",
                                                      "tanggal",
                                                      "kategori_alokasi_modal_id",
                                                      "jenis",
                                                      "jumlah",
                                                      "sisa",
                                                      "realisasi",
                                                      "ignore_koreksi",
                                                      "keterangan",
                                                      "created_by",
                                                      "created_by_nama",
                                                      "updated_by",
                                                      "updated_by_nama",
                                                      "deleted_at",
                                                      "created_at",
                                                      "updated_at",
                                                      "referensi_id",
                                                      "referensi_type",
                                                      "metode_bayar",
                                                      "debit",
                                                      "kredit",
                                                      "saldo",
                                                      "no_bukti",
                                                      "kategori_transaksi_id",
                                                      "bukti_file",
                                                      "is_synced",
                                                      "last_fetched_at"};

// The traits hold only a span over this array and copy nothing. That works because a constexpr
// array at namespace scope lives as long as the registry that points at it.
constexpr std::string_view kReflasColumns[]{"id",
                                            "no_reflas",
                                            "tanggal_reflas",
                                            "tanggal_input",
                                            "mill_id",
                                            "mill_kode",
                                            "mill_nama",
                                            "pt_id",
                                            "pt_nama",
                                            "harga_kontrak_mill",
                                            "supplier_id",
                                            "supplier_nama",
                                            "supir",
                                            "no_polisi",
                                            "jenis",
                                            "bruto",
                                            "berat_mentah",
                                            "berat_masak",
                                            "grading_persen",
                                            "grading_kg",
                                            "netto",
                                            "harga_tbs",
                                            "insentif_harga",
                                            "harga_brondolan",
                                            "harga_berat_mentah",
                                            "berat_brondolan",
                                            "nilai_reflas",
                                            "no_surat_jalan",
                                            "foto_reflas",
                                            "foto_surat_jalan",
                                            "status",
                                            "nota_id",
                                            "is_rekonsiliasi",
                                            "berita_acara_id",
                                            "tanggal_rekonsiliasi",
                                            "paid_by_mill",
                                            "tanggal_paid_by_mill",
                                            "paid_to_supplier",
                                            "tanggal_paid_to_supplier",
                                            "invoice_id",
                                            "created_by",
                                            "created_by_nama",
                                            "updated_by",
                                            "updated_by_nama",
                                            "deleted_at",
                                            "is_synced",
                                            "last_fetched_at"};

constexpr std::string_view kNotasColumns[]{"id",
                                           "no_nota",
                                           "tanggal_nota",
                                           "supplier_id",
                                           "total_nilai_reflas",
                                           "total_potongan",
                                           "total_terbayar",
                                           "total_harus_bayar",
                                           "sisa_belum_bayar",
                                           "status",
                                           "required_approvals",
                                           "is_offline_payment",
                                           "needs_verification",
                                           "offline_payment_at",
                                           "verified_after_offline",
                                           "verified_at",
                                           "foto_nota",
                                           "is_synced",
                                           "last_fetched_at",
                                           "created_by",
                                           "created_by_nama",
                                           "updated_by",
                                           "updated_by_nama",
                                           "deleted_at"};

// A bank account that belongs to a supplier is shown with the supplier, not in the list.
constexpr std::string_view kOwnBankAccountsOnly =
    " AND NOT EXISTS (SELECT 1 FROM supplier_bank_accounts s WHERE s.bank_account_id = \"bank_accounts\".id AND "
    "s.deleted_at IS NULL)";

// Only the name and mapped are set. The kind stays Business, so synchronised() answers true, the
// conflict key stays "id", and changes take the Generic push route unless a builder further out
// says otherwise.
TableTraits business(std::string_view name) { return TableTraits{.name = name, .mapped = true}; }

// The entry comes in by value, change edits that copy, and the copy is returned, so builders nest
// as expressions. For kredits, pointed_at first sets the name and reference column, then the
// lambda adds server_copy. The lambda must take a TableTraits&: with a plain value its edits would
// be lost.
TableTraits with(TableTraits t, auto&& change) {
  change(t);
  return t;
}

// A price row: read with its mill's names, one day a row.
TableTraits price(std::string_view name) {
  return with(business(name), [](TableTraits& t) {
    // This assigns the whole flag set. A builder wrapped around price() that wants another related
    // row has to use |= or name kMillNames again, or the mill's names drop out.
    t.related = kMillNames;
    t.date_column = "tanggal";
  });
}

// Rows with master-data routes of their own on the server.
TableTraits master_route(TableTraits t, std::string_view path) {
  // Route and path belong together, since MasterPrice sends to the table's own path. The path is
  // kept as a view, so callers pass a literal; a string built on the spot would be gone before the
  // entry is read.
  t.push_route = PushRoute::MasterPrice;
  t.push_path = path;
  return t;
}

// A table other rows point at through `column`.
TableTraits pointed_at(std::string_view name, std::string_view column) {
  // The column is the one found in the pointing rows, not in this table, and need not follow the
  // table's name: perusahaan is pointed at through pt_id. Capturing it by reference is enough
  // because with() runs the lambda before it returns.
  return with(business(name), [&](TableTraits& t) { t.reference_column = column; });
}

// Business tables kept as the server sends them.
std::vector<TableTraits> plain_tables() {
  // The two wrappers are independent of each other. harga_tbs and harga_brondolan have both the
  // day-price fields and a route of their own, mill_pajak_rates has the route without a date
  // column, and harga_berat_mentah is a day price that keeps the Generic route.
  return {master_route(price("harga_tbs"), "/masters/harga-tbs"),
          master_route(business("mill_pajak_rates"), "/masters/mill-pajak-rates"),
          master_route(price("harga_brondolan"), "/masters/harga-brondolan"), price("harga_berat_mentah"),
          pointed_at("jenis_potongans", "jenis_potongan_id"), business("nota_items"), business("potongans"),
          business("users"), business("nota_approvals"), pointed_at("pembayarans", "pembayaran_id"),
          // The server works out a credit's deducted total, remainder and status: the copy keeps its answer.
          with(pointed_at("kredits", "kredit_id"), [](TableTraits& t) { t.server_copy = true; }),
          business("pelunasan_kredits"), business("berita_acara_items"), business("pembayaran_mill_manual"),
          pointed_at("invoices", "invoice_id"), pointed_at("faktur_pajaks", "faktur_pajak_id"),
          pointed_at("kategori_transaksis", "kategori_transaksi_id"), business("roles"), business("permissions"),
          business("modal"), pointed_at("kategori_alokasi_modal", "kategori_alokasi_modal_id"),
          business("supplier_bank_accounts"), business("supplier_default_insentif")};
}

// Business tables whose rows are shaped on the way in and out.
std::vector<TableTraits> shaped_tables() {
  // Each lambda works on an entry that already has its name and, except for transaksi_history, its
  // reference column. Fields a lambda leaves alone keep their defaults, so an empty kept_columns,
  // as for mills, means that no fixed list narrows the row.
  return {with(pointed_at("mills", "mill_id"), [](TableTraits& t) { t.adapt = kMillCompany; }),
          with(pointed_at("suppliers", "supplier_id"),
               [](TableTraits& t) {
                 t.server_copy = true;
                 t.related = kSupplierIncentives;
                 t.kept_columns = kSuppliersColumns;
               }),
          with(pointed_at("perusahaan", "pt_id"), [](TableTraits& t) { t.kept_columns = kPerusahaanColumns; }),
          with(pointed_at("bank_accounts", "bank_account_id"),
               [](TableTraits& t) { t.read_condition = kOwnBankAccountsOnly; }),
          with(pointed_at("reflas", "reflas_id"),
               [](TableTraits& t) {
                 t.server_copy = true;
                 t.adapt = kReflasPriceColumn;
                 t.kept_columns = kReflasColumns;
                 // Only this table and notas move the column list from the default AfterMapping to
                 // AfterId.
                 t.kept_at = KeepAt::AfterId;
               }),
          with(pointed_at("notas", "nota_id"),
               [](TableTraits& t) {
                 // The flags are bits of one number, here 2 | 4 | 16 = 22, so one read can attach
                 // all three kinds of related rows.
                 t.related = kNotaSupplier | kNotaApprovals | kNotaPayments;
                 // These bits come from SaveAdapt and overlap those of Related: kNotaPhoto and
                 // kNotaSupplier are both 2. Both fields are plain unsigned, so the compiler
                 // accepts a flag put in the wrong one.
                 t.adapt = kLiftNotaSupplier | kNotaPhoto;
                 t.kept_columns = kNotasColumns;
                 t.kept_at = KeepAt::AfterId;
               }),
          with(pointed_at("berita_acaras", "berita_acara_id"), [](TableTraits& t) { t.adapt = kBeritaAcaraLists; }),
          with(business("transaksi_history"), [](TableTraits& t) {
            // No other entry refers to this table's rows by a named column, so it starts from
            // business() and its reference_column stays empty.
            t.adapt = kHistoryCategory;
            t.kept_columns = kTransaksiHistoryColumns;
          })};
}

// Names the server knows that have no synchronised local table.
std::vector<TableTraits> unstored_tables() {
  // Both entries keep the Business kind, so synchronised() is true for them although they have no
  // local table. Code that is about to touch local rows has to look at online_only and queue_only
  // too. Neither is mapped.
  return {TableTraits{.name = "kas", .online_only = true},
          // Deliveries entered in bulk while offline: one queued entry, no local table.
          TableTraits{.name = "reflas_bulk", .push_route = PushRoute::BulkDeliveries, .queue_only = true}};
}

// The device's own tables.
std::vector<TableTraits> infrastructure_tables() {
  // Only settings replaces the conflict key: its rows are told apart by "key", all other entries
  // keep "id". The initialisers have to follow the order in which TableTraits declares its fields,
  // or the entry does not compile.
  std::vector<TableTraits> v{
      TableTraits{.name = "settings", .kind = TableKind::Infrastructure, .mapped = true, .conflict_key = "key"},
      TableTraits{.name = "errors", .kind = TableKind::Infrastructure, .mapped = true}};
  // These four names, with settings and errors above, repeat kInfrastructureTables. table_traits
  // answers from this list and is_infrastructure_table from that array, so a new device table has
  // to be added to both.
  for (std::string_view sync : {"sync_queue", "sync_metadata", "sync_records", "sync_conflicts"})
    v.push_back(TableTraits{.name = sync, .kind = TableKind::Infrastructure});
  return v;
}

// The tables the raw SQL writes may change: master data, prices, deliveries, receipts and the
// mills' reports. The money the cash book and the payments hold is written by its commands only.
constexpr std::string_view kRawWritable[]{"suppliers",
                                          "supplier_bank_accounts",
                                          "supplier_default_insentif",
                                          "bank_accounts",
                                          "mills",
                                          "perusahaan",
                                          "jenis_potongans",
                                          "harga_tbs",
                                          "harga_brondolan",
                                          "harga_berat_mentah",
                                          "mill_pajak_rates",
                                          "reflas",
                                          "notas",
                                          "nota_items",
                                          "potongans",
                                          "nota_approvals",
                                          "berita_acaras",
                                          "berita_acara_items",
                                          "kategori_transaksis"};

// The right the server asks for a read of the table's records; a table not named here any
// signed-in user reads. A copy kept on this device is shown under the same right.
struct ReadRight {
  std::string_view table, right;
};
// Names here must equal those of the registry letter for letter, because they are matched with ==.
// A row that matches no entry sets no right, and an empty right means that any signed-in user may
// read the table.
constexpr ReadRight kReadRights[]{{"notas", "nota:read"},    {"pembayarans", "nota:read"},
                                  {"reflas", "reflas:read"}, {"berita_acaras", "ba:read"},
                                  {"invoices", "ba:read"},   {"pembayaran_mill_manual", "ba:read"}};

const std::vector<TableTraits>& registry() {
  // The first caller builds the list. The language runs the initialiser of a local static once,
  // even when several threads arrive together, so no lock is needed here.
  static const std::vector<TableTraits> tables = [] {
    std::vector<TableTraits> v;
    // The order of the parts is also the search order of table_traits: if a name were entered
    // twice, the first entry would answer.
    for (auto part : {plain_tables(), shaped_tables(), unstored_tables(), infrastructure_tables()})
      v.insert(v.end(), part.begin(), part.end());
    for (auto& t : v) {
      // This overwrites raw_write for each entry, so setting it in a builder has no effect;
      // kRawWritable alone decides. kredits, for example, is absent there and ends up false.
      t.raw_write = std::find(std::begin(kRawWritable), std::end(kRawWritable), t.name) != std::end(kRawWritable);
      // The loop does not stop at a match, so of two rows for one table the later right would
      // stand.
      for (const auto& r : kReadRights)
        if (r.table == t.name) t.read_right = r.right;
    }
    return v;
  }();
  return tables;
}

}  // namespace

const TableTraits& table_traits(std::string_view table) {
  // An unknown name gets this shared default instead of an error. Its own name is empty, which
  // tells it from a registered table; it counts as Business, is not mapped, may not be changed by
  // raw writes and names no read right.
  static const TableTraits unknown{};
  const auto& all = registry();
  // Case matters here: "Notas" does not find the entry of notas and gets the default.
  auto it = std::find_if(all.begin(), all.end(), [&](const TableTraits& t) { return t.name == table; });
  return it != all.end() ? *it : unknown;
}

std::span<const TableTraits> all_table_traits() { return registry(); }

bool is_raw_writable(std::string_view table) {
  const auto& all = registry();
  // A name that matches no entry gives false, so a new table stays closed to raw writes until
  // kRawWritable names it. Case is ignored because SQLite takes REFLAS and reflas for the same
  // table, and the answer must not depend on the spelling.
  return std::any_of(all.begin(), all.end(),
                     [&](const TableTraits& t) { return t.raw_write && text::ascii_iequals(t.name, table); });
}

bool is_infrastructure_table(std::string_view table) {
  if (std::any_of(kInfrastructureTables.begin(), kInfrastructureTables.end(),
                  [&](std::string_view t) { return text::ascii_iequals(t, table); }))
    return true;
  // The seven characters are the prefix with its underscore: SQLITE_MASTER counts as SQLite's own,
  // while a table named sqlite, with six, does not.
  return table.size() >= 7 && text::ascii_iequals(table.substr(0, 7), "sqlite_");
}

bool is_session_key(std::string_view key) {
  // The prefix covers whatever follows it, so a new key of the offline login is included once it
  // starts with offline_. The session keys must match whole: access_token does, access_token2 does
  // not. Both comparisons mind case.
  return key.starts_with(kOfflineKeyPrefix) ||
         std::find(kSessionKeys.begin(), kSessionKeys.end(), key) != kSessionKeys.end();
}

}  // namespace cvv::db
