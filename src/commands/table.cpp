// Every IPC command: its name, how it runs and its handler. A name that is not listed here is
// answered "Command {name} not found". Keys are the argument names, in parameter order; a
// handler bound without keys takes a described record, whose members are the keys.
#include "application/administration/administration.hpp"
#include "application/berita_acara/berita_acara.hpp"
#include "application/calculations/calculations.hpp"
#include "application/credit/credit.hpp"
#include "application/invoice/invoice.hpp"
#include "application/kas/kas.hpp"
#include "application/laporan/laporan.hpp"
#include "application/master_data/mill_pajak_rate.hpp"
#include "application/master_data/supplier_bank.hpp"
#include "application/nota/nota.hpp"
#include "application/payment/payment.hpp"
#include "application/reflas/reflas.hpp"
#include "application/settings/settings.hpp"
#include "commands/dispatcher.hpp"
#include "interface/commands/auth.hpp"
#include "interface/commands/calculations.hpp"
#include "interface/commands/credit.hpp"
#include "interface/commands/database.hpp"
#include "interface/commands/error_log.hpp"
#include "interface/commands/master_data.hpp"
#include "interface/commands/network.hpp"
#include "interface/commands/nota.hpp"
#include "interface/commands/payment.hpp"
#include "interface/commands/reflas.hpp"
#include "interface/commands/smart_sync.hpp"
#include "interface/commands/sync.hpp"
#include "interface/commands/sync_status.hpp"
#include "interface/commands/system.hpp"

namespace cvv::commands {

namespace {

namespace calc = interface;
namespace sys = interface::system;
namespace md = interface::master_data;
namespace nota = interface::nota;
namespace pay = interface::payment;
namespace calc_uc = application::calculations;
namespace credit_uc = application::credit;
namespace md_uc = application::master_data;
namespace reflas_uc = application::reflas;
namespace ba_uc = application::berita_acara;
namespace invoice_uc = application::invoice;
namespace nota_uc = application::nota;
namespace pay_uc = application::payment;
namespace kas_uc = application::kas;
namespace settings_uc = application::settings;
namespace admin_uc = application::administration;
namespace laporan_uc = application::laporan;
namespace kredit = interface::credit;
namespace reflas = interface::reflas;
using MdList = application::master_data::List;
using MdCurrent = application::master_data::Current;
using MdSave = application::master_data::Save;
using MdPriceSave = application::master_data::PriceSave;
using MdDelete = application::master_data::Delete;

// A read of the master-data families, named by its row of constants.
template <MdList L>
constexpr Entry master_list() {
  // L is used twice: it instantiates a get_list of its own for the family, and it picks the
  // command name through list_kind. Both are settled at compile time, because kTable is constexpr,
  // so the kind is not something the call has to carry. The keys "id" and "filters" are matched to
  // get_list's parameters by position. The compile-time check compares the number of keys with the
  // number of parameters and nothing more, so two swapped keys would pass it and each value would
  // be read for the other parameter.
  return task<&md::get_list<L>, "id", "filters">(application::master_data::list_kind(L).command);
}
// These commands are bound without keys. The binding accepts that in two cases: the handler has no
// parameter besides the services, or it has one described record, whose members are then read from
// the top level of the argument object. A plain parameter such as a string, added to get_current,
// would fail the key check in bind and stop the build until its key is named here. A new member in
// a described record would need no change in this helper.
template <MdCurrent C>
constexpr Entry current_prices() {
  // A kind becomes callable through its line in kTable, not by existing in MdCurrent. The name
  // must be known at compile time and its text must live as long as the program, since the entry
  // stores a string_view and not a copy. Changing the command text in the row of constants changes
  // the name the pages have to call: lookup is by exact name, so the old one would then be
  // answered as not found.
  return task<&md::get_current<C>>(application::master_data::current_kind(C).command);
}
// The whole record arrives under one key, so a call carries {"data": {...}}. Binding save_record
// without that key would change the contract: a described record would have its members read from
// the top level of the argument object, and a page still sending "data" would get an error for the
// first required member. The kinds saved this way share one layout because the key is fixed here,
// not passed in as it is for master_delete.
template <MdSave S>
constexpr Entry master_save() {
  // The argument is read before anything is saved. If "data" is missing and its parameter is not
  // optional, or if its value does not decode, bind returns an InvalidArgument failure and
  // save_record is not called. For a missing key the text ends in "missing required key data". An
  // exception thrown by the save itself is caught outside bind, in run_entry, and becomes a
  // failure too, so the page gets an answer in these cases as well.
  return task<&md::save_record<S>, "data">(application::master_data::save_kind(S).command);
}
// Price rows have a save family of their own, with its own handler and its own row of constants.
// HargaTbs therefore appears in four families, MdList, MdCurrent, MdPriceSave and MdDelete, and
// stands for a different command in each; the uniqueness check below the table would stop the
// build if two of them shared a name. Pick the helper by what the command does, since the member
// name alone does not tell the four apart.
template <MdPriceSave P>
constexpr Entry price_save() {
  // What the entry keeps per kind is a plain function pointer to one instantiation of bind, with
  // save_price_row<P> and the key compiled into it. Dispatching the command therefore needs no
  // look at P and no switch over the kinds. The argument list and the answer's shape are derived
  // from the same function type, so a changed return type of save_price_row reaches the entry
  // without an edit here.
  return task<&md::save_price_row<P>, "data">(application::master_data::price_save_kind(P).command);
}
// The key is a parameter here because it cannot be derived from the kind: Supplier goes with
// "supplierId", but MillPajakRate goes with "rateId". K's size is deduced from the literal, and
// its text becomes part of the template argument. For "supplierId" that is Key<11>, ten characters
// and the closing zero, and view() leaves the zero out, so the name compared with the call's JSON
// has ten characters.
template <MdDelete D, Key K>
constexpr Entry master_delete() {
  // K decides both what bind looks up in the call and what the entry lists as its argument, so the
  // two cannot disagree. Its spelling is not checked against the handler, since a C++ parameter
  // name is not visible to the binding. A misspelt key still compiles; a page sending the right
  // one is then told at run time that the required key is missing, unless the parameter is
  // optional, in which case it silently reads as empty.
  return task<&md::delete_record<D>, K>(application::master_data::delete_kind(D).command);
}

// Lines may be written in any order, grouped by subject, because sorted_table reorders them at
// compile time: length first, then bytes, so "login" comes before "get_me", and "get_me" before
// "logout". The array's size is deduced, so a new command needs just its line. Choose immediate
// for work the calling thread can wait for, as it runs before dispatch returns; task hands the
// work to the runtime. Several keys follow the handler's parameter order with the services
// skipped: in calculate_margin the first key feeds the first such parameter.
constexpr auto kTable = sorted_table(std::array{
    // ---- answered at once: system commands ----
    immediate<&sys::format_money, "amount">("format_money"),
    immediate<&sys::get_system_info>("get_system_info"),
    immediate<&sys::get_app_data_dir>("get_app_data_dir"),
    immediate<&sys::calculate_checksum, "data">("calculate_checksum"),
    immediate<&sys::generate_device_id>("generate_device_id"),
    immediate<&sys::backup_database, "backupPath">("backup_database"),

    // ---- answered at once: calculations ----
    immediate<&calc::calculate_netto, "args">("calculate_netto"),
    immediate<&calc::calculate_margin, "hargaKontrak", "hargaKeSupplier">("calculate_margin"),
    immediate<&calc::calculate_nota_totals, "args">("calculate_nota_totals"),
    immediate<&calc::calculate_nilai_reflas, "args">("calculate_nilai_reflas"),
    immediate<&calc::calculate_kredit_sisa, "nilaiAwal", "totalTerpotong">("calculate_kredit_sisa"),
    immediate<&calc::calculate_saldo_after, "saldoSekarang", "debit", "kredit">("calculate_saldo_after"),
    immediate<&calc::validate_saldo_cukup, "saldoSekarang", "jumlahKeluar">("validate_saldo_cukup"),
    immediate<&calc::calculate_tax, "dpp">("calculate_tax"),
    immediate<&calc::calculate_ba_totals, "totalNetto", "hargaKontrak">("calculate_ba_totals"),
    immediate<&calc_uc::reflas_preview>("calculate_reflas_preview"),

    // ---- tasks: application shell ----
    task<&sys::get_database_size>("get_database_size"),
    task<&sys::get_api_base_url>("get_api_base_url"),
    task<&interface::log_error, "errorData", "createdBy", "createdByNama">("log_error"),
    task<&interface::get_errors, "limit">("get_errors"),

    // ---- tasks: local store ----
    task<&interface::db_init>("db_init"),
    task<&interface::db_select, "query", "params">("db_select"),
    task<&interface::db_select_one, "query", "params">("db_select_one"),
    task<&interface::db_execute, "query", "params">("db_execute"),
    task<&interface::db_delete_from_table, "tableName", "id">("db_delete_from_table"),
    task<&interface::db_check_table_data, "tableName">("db_check_table_data"),

    // ---- tasks: server client and session ----
    task<&interface::auth::login, "username", "password">("login"),
    task<&interface::auth::logout, "token">("logout"),
    task<&interface::auth::get_me, "token">("get_me"),
    task<&interface::auth::check_session_on_startup>("check_session_on_startup"),
    task<&interface::auth::clear_session_manual>("clear_session_manual"),
    task<&interface::auth::refresh_token, "refreshToken">("refresh_token"),
    task<&interface::auth::get_stored_access_token>("get_stored_access_token"),

    // ---- tasks: network monitor ----
    task<&interface::network::get_network_status>("get_network_status"),
    task<&interface::network::check_online_status, "apiUrl">("check_online_status"),

    // ---- tasks: synchronisation queue ----
    task<&interface::sync::sync_queue_get_stats>("sync_queue_get_stats"),
    task<&interface::sync::sync_queue_get_pending, "limit">("sync_queue_get_pending"),
    task<&interface::sync::sync_queue_add, "params">("sync_queue_add"),
    task<&interface::sync::sync_queue_update_status, "id", "status", "error">("sync_queue_update_status"),
    task<&interface::sync::sync_queue_retry_failed, "maxRetries">("sync_queue_retry_failed"),
    task<&interface::sync::sync_queue_cleanup, "days">("sync_queue_cleanup"),
    task<&interface::sync::clear_sync_data>("clear_sync_data"),
    // ---- tasks: synchronisation runs ----
    task<&interface::sync::trigger_sync>("trigger_sync"),
    task<&interface::sync::force_sync>("force_sync"),
    task<&interface::sync::pull_data>("pull_data"),

    // ---- tasks: smart sync manager and the master-data pre-warm ----
    task<&interface::smart_sync::get_sync_status_v2>("get_sync_status_v2"),
    task<&interface::smart_sync::get_last_master_sync>("get_last_master_sync"),
    task<&interface::smart_sync::sync_master_data_now>("sync_master_data_now"),

    // ---- tasks: sync status and conflicts ----
    task<&interface::sync::get_sync_status>("get_sync_status"),
    task<&interface::sync::conflict_create, "params">("conflict_create"),
    task<&interface::sync::conflict_get_unresolved>("conflict_get_unresolved"),
    task<&interface::sync::conflict_resolve, "id", "status", "resolvedBy">("conflict_resolve"),
    task<&interface::sync::clear_sync_conflicts>("clear_sync_conflicts"),

    // ---- tasks: master data and price tables (reads) ----
    master_list<MdList::Suppliers>(),
    master_list<MdList::BankAccounts>(),
    master_list<MdList::Perusahaan>(),
    master_list<MdList::Mills>(),
    master_list<MdList::JenisPotongan>(),
    master_list<MdList::HargaTbs>(),
    master_list<MdList::HargaBrondolan>(),
    master_list<MdList::HargaBeratMentah>(),
    current_prices<MdCurrent::HargaTbs>(),
    current_prices<MdCurrent::HargaBrondolan>(),
    current_prices<MdCurrent::HargaBeratMentah>(),

    // ---- tasks: master data and price tables (writes) ----
    master_save<MdSave::Supplier>(),
    master_save<MdSave::BankAccount>(),
    master_save<MdSave::Mill>(),
    master_save<MdSave::Perusahaan>(),
    master_save<MdSave::JenisPotongan>(),
    price_save<MdPriceSave::HargaTbs>(),
    price_save<MdPriceSave::HargaBrondolan>(),
    price_save<MdPriceSave::HargaBeratMentah>(),
    master_delete<MdDelete::Supplier, "supplierId">(),
    master_delete<MdDelete::BankAccount, "bankAccountId">(),
    master_delete<MdDelete::JenisPotongan, "jenisPotonganId">(),
    master_delete<MdDelete::HargaTbs, "hargaTbsId">(),
    master_delete<MdDelete::HargaBrondolan, "hargaBrondolanId">(),
    master_delete<MdDelete::HargaBeratMentah, "hargaBeratMentahId">(),
    master_delete<MdDelete::Mill, "millId">(),
    master_delete<MdDelete::Perusahaan, "perusahaanId">(),
    master_delete<MdDelete::MillPajakRate, "rateId">(),

    // ---- tasks: the mills' tax rates ----
    task<&md_uc::get_mill_pajak_rate_effective, "millId", "tanggal">("get_mill_pajak_rate_effective"),
    task<&md_uc::get_mill_pajak_rate, "filters">("get_mill_pajak_rate"),
    task<&md_uc::save_mill_pajak_rate, "data", "isUpdate">("save_mill_pajak_rate"),

    // ---- tasks: a supplier's bank accounts ----
    task<&md::get_supplier_bank_accounts, "supplierId">("get_supplier_bank_accounts"),
    task<&md_uc::add_supplier_bank_account>("add_supplier_bank_account"),
    task<&md_uc::set_supplier_primary_bank_account, "supplierId", "bankAccountId">("set_supplier_primary_bank_account"),
    task<&md_uc::remove_supplier_bank_account, "supplierId", "bankAccountId">("remove_supplier_bank_account"),
    task<&md::migrate_supplier_bank_accounts>("migrate_supplier_bank_accounts"),

    // ---- tasks: purchase receipts (nota) ----
    task<&nota_uc::create_nota>("create_nota"),
    task<&nota::get_notas, "id", "filters">("get_notas"),
    task<&nota_uc::approve_nota>("approve_nota"),
    task<&nota_uc::reject_nota>("reject_nota"),
    task<&nota_uc::request_revision_nota>("request_revision_nota"),
    task<&nota_uc::submit_revision_nota>("submit_revision_nota"),
    task<&nota_uc::mark_approval_complete>("mark_approval_complete"),
    task<&nota::update_nota, "notaId", "data">("update_nota"),
    task<&nota_uc::delete_nota, "notaId">("delete_nota"),
    task<&nota::add_nota_items, "notaId", "reflasIds">("add_nota_items"),
    task<&nota::remove_nota_item, "notaId", "itemId">("remove_nota_item"),
    task<&nota_uc::koreksi_add_items>("koreksi_add_items"),
    task<&nota_uc::koreksi_remove_item>("koreksi_remove_item"),
    task<&nota_uc::koreksi_metode_pembayaran>("koreksi_metode_pembayaran"),
    task<&nota::get_koreksi_history, "notaId">("get_koreksi_history"),
    task<&nota::mark_nota_printed, "notaId">("mark_nota_printed"),

    // ---- tasks: deliveries to mills and the image upload ----
    task<&reflas::get_reflas, "id", "filters">("get_reflas"),
    task<&reflas_uc::upload_image>("upload_image"),
    task<&reflas_uc::update_reflas, "reflasId", "data">("update_reflas"),
    task<&reflas_uc::delete_reflas, "args">("delete_reflas"),
    task<&reflas_uc::save_reflas, "data">("save_reflas"),
    task<&reflas_uc::save_reflas_bulk, "data">("save_reflas_bulk"),
    task<&reflas_uc::prepare_reflas_form_data, "millId", "tanggal">("prepare_reflas_form_data"),
    task<&reflas_uc::undo_no_reflas_correction, "reflasId">("undo_no_reflas_correction"),

    // ---- tasks: the mills' berita acara and their invoices ----
    task<&ba_uc::get_berita_acaras, "id", "filters">("get_berita_acaras"),
    task<&ba_uc::save_berita_acara, "data">("save_berita_acara"),
    task<&ba_uc::rekonsiliasi_ba, "baId">("rekonsiliasi_ba"),
    task<&ba_uc::link_manual_ba_item>("link_manual_ba_item"),
    task<&ba_uc::batal_rekonsiliasi_ba, "baId">("batal_rekonsiliasi_ba"),
    task<&ba_uc::delete_berita_acara, "baId">("delete_berita_acara"),
    task<&invoice_uc::save_invoice, "data">("save_invoice"),
    task<&invoice_uc::get_invoices, "id", "filters">("get_invoices"),
    task<&invoice_uc::create_invoice, "baId">("create_invoice"),
    task<&invoice_uc::kirim_invoice, "invoiceId", "tanggalKirim">("kirim_invoice"),
    task<&ba_uc::calculate_ba_dpp_per_item>("calculate_ba_dpp_per_item"),
    task<&ba_uc::input_pembayaran_mill>("input_pembayaran_mill"),
    task<&ba_uc::save_pembayaran_mill_manual, "data">("save_pembayaran_mill_manual"),
    task<&ba_uc::get_pembayaran_mill_manual, "filters">("get_pembayaran_mill_manual"),

    // ---- tasks: supplier payments and credit ----
    task<&pay_uc::add_payment>("add_payment"),
    task<&pay_uc::create_pembayaran>("create_pembayaran"),
    task<&pay_uc::verify_pembayaran>("verify_pembayaran"),
    task<&pay_uc::verify_offline_payment>("verify_offline_payment"),
    task<&pay::get_pembayarans, "id", "filters">("get_pembayarans"),
    task<&pay::save_pembayaran, "data">("save_pembayaran"),
    task<&kredit::get_kredits, "id", "filters">("get_kredits"),
    task<&kredit::save_kredit, "data">("save_kredit"),
    task<&credit_uc::delete_kredit, "kreditId">("delete_kredit"),
    task<&kredit::get_utang_piutang, "filters">("get_utang_piutang"),
    task<&kredit::get_utang_piutang_detail, "utangPiutangId">("get_utang_piutang_detail"),
    task<&kredit::create_utang_piutang, "data", "idempotencyKey">("create_utang_piutang"),
    task<&kredit::delete_utang_piutang, "utangPiutangId">("delete_utang_piutang"),
    task<&kredit::add_cicilan_utang_piutang, "utangPiutangId", "data", "idempotencyKey">("add_cicilan_utang_piutang"),
    task<&kredit::delete_cicilan_utang_piutang, "utangPiutangId", "cicilanId">("delete_cicilan_utang_piutang"),

    // ---- tasks: the cash book and its capital ----
    task<&kas_uc::ambil_modal, "args">("ambil_modal"),
    task<&kas_uc::alokasi_modal, "args">("alokasi_modal"),
    task<&kas_uc::transfer_kas, "args">("transfer_kas"),
    task<&kas_uc::transfer_internal, "args">("transfer_internal"),
    task<&kas_uc::pengeluaran_operasional, "args">("pengeluaran_operasional"),
    task<&kas_uc::tambah_realisasi, "args">("tambah_realisasi"),
    task<&kas_uc::update_realisasi, "id", "args">("update_realisasi"),
    task<&kas_uc::tutup_buku, "args">("tutup_buku"),
    task<&kas_uc::get_tutup_buku_status, "tanggal">("get_tutup_buku_status"),
    task<&kas_uc::get_tutup_buku_blocking, "tanggal">("get_tutup_buku_blocking"),
    task<&kas_uc::save_kas, "data">("save_kas"),
    task<&kas_uc::save_transaksi_kas, "data">("save_transaksi_kas"),
    task<&kas_uc::initialize_default_kas>("initialize_default_kas"),
    task<&kas_uc::get_kategori_alokasi_modal, "id", "filters">("get_kategori_alokasi_modal"),
    task<&kas_uc::save_kategori_alokasi_modal, "data">("save_kategori_alokasi_modal"),
    task<&kas_uc::delete_kategori_alokasi_modal, "kategoriId">("delete_kategori_alokasi_modal"),
    task<&kas_uc::get_kas, "id", "filters">("get_kas"),
    task<&kas_uc::get_transaksi_history, "id", "filters">("get_transaksi_history"),
    task<&kas_uc::get_transaksi_kas, "id", "filters">("get_transaksi_kas"),
    task<&kas_uc::get_total_sisa_modal>("get_total_sisa_modal"),
    task<&kas_uc::get_rekap_saldo_harian, "tanggal">("get_rekap_saldo_harian"),
    task<&kas_uc::get_laporan_harian_pembukuan, "tanggal">("get_laporan_harian_pembukuan"),
    task<&kas_uc::update_transaksi_history_sisa, "args">("update_transaksi_history_sisa"),
    task<&kas_uc::return_sisa_modal, "args">("return_sisa_modal"),
    task<&kas_uc::get_kategori_transaksi, "filters">("get_kategori_transaksi"),
    task<&kas_uc::save_kategori_transaksi, "data">("save_kategori_transaksi"),
    task<&kas_uc::delete_kategori_transaksi, "id">("delete_kategori_transaksi"),
    task<&kas_uc::get_buku_kas, "filters">("get_buku_kas"),
    // ---- tasks: the dashboard and the reports over the local store ----
    task<&laporan_uc::get_dashboard>("get_dashboard"),
    task<&laporan_uc::get_laporan_harian, "args">("get_laporan_harian"),
    task<&laporan_uc::get_laporan_reflas_nota, "args">("get_laporan_reflas_nota"),
    task<&laporan_uc::get_laporan_laba, "args">("get_laporan_laba"),
    task<&laporan_uc::get_laporan_kredit, "args">("get_laporan_kredit"),
    task<&laporan_uc::get_laporan_pembayaran_mill, "args">("get_laporan_pembayaran_mill"),

    // ---- tasks: settings by key, the installation's own settings and the user's profile ----
    task<&settings_uc::get_settings, "key">("get_settings"),
    task<&settings_uc::save_setting, "key", "value">("save_setting"),
    task<&settings_uc::update_setting, "args">("update_setting"),
    task<&settings_uc::get_approval_settings>("get_approval_settings"),
    task<&settings_uc::update_approval_settings, "data">("update_approval_settings"),
    task<&settings_uc::get_company_profile>("get_company_profile"),
    task<&settings_uc::update_company_profile, "data">("update_company_profile"),
    task<&settings_uc::get_email_configuration>("get_email_configuration"),
    task<&settings_uc::update_email_configuration, "data">("update_email_configuration"),
    task<&settings_uc::test_email, "data">("test_email"),
    task<&settings_uc::get_current_user_profile>("get_current_user_profile"),

    // ---- tasks: users, roles and permissions ----
    task<&admin_uc::get_users, "id", "filters">("get_users"),
    task<&admin_uc::save_user, "data">("save_user"),
    task<&admin_uc::delete_user, "userId">("delete_user"),
    task<&admin_uc::get_roles, "id", "filters">("get_roles"),
    task<&admin_uc::save_role, "data">("save_role"),
    task<&admin_uc::delete_role, "roleId">("delete_role"),
    task<&admin_uc::get_permissions, "id", "filters", "roleId">("get_permissions"),
    task<&admin_uc::save_permission, "data">("save_permission"),
    task<&admin_uc::delete_permission, "permissionId">("delete_permission"),
    task<&admin_uc::assign_permission_to_role, "roleId", "permissionId">("assign_permission_to_role"),
    task<&admin_uc::remove_permission_from_role, "roleId", "permissionId">("remove_permission_from_role"),
});

// The check compares neighbours, which is enough because sorting has put equal names side by side;
// on an unsorted array it could miss a pair. Names that the master-data helpers take from
// constants are covered too, as they are already in the table. Without this line a doubled name
// would still compile, and lookup would settle on the first of the two after sorting. std::sort
// does not keep the written order of equal elements, so which handler that is could not be told
// from the source.
static_assert(names_unique(kTable), "a command name is registered twice");

}  // namespace

// The span refers to kTable itself and copies nothing. The array has static storage and is
// constant, so the span stays valid for the whole program and several threads can read it without
// a lock. Dispatcher relies on this: it keeps the span, and a spawned task keeps a pointer to its
// entry after dispatch has returned. A caller walking the span meets the commands in lookup order,
// not in the order they are written above. It is also the dispatcher's default table, which a
// caller can replace with another sorted one.
std::span<const Entry> command_table() { return kTable; }

}  // namespace cvv::commands
