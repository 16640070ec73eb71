#include "infrastructure/database/bootstrap.hpp"

namespace cvv::db {

// Statements end at a line whose last character is ";"; no string holds "--".
const char* const kInfrastructureScript = R"SQL(-- ============================================================
-- 002_tables_sync
-- Device-local infrastructure: the sync queue and its metadata, the server
-- version last seen of each record, conflicts, the key-value settings and the
-- client error log.
-- ============================================================

CREATE TABLE IF NOT EXISTS sync_queue (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    device_id TEXT NOT NULL,
    user_id TEXT NOT NULL,
    table_name TEXT NOT NULL,
    operation TEXT NOT NULL CHECK (operation IN ('INSERT', 'UPDATE', 'DELETE')),
    record_id TEXT NOT NULL,
    data TEXT NOT NULL,
    created_at TEXT NOT NULL,
    retry_count INTEGER DEFAULT 0,
    last_error TEXT,
    status TEXT DEFAULT 'pending' CHECK (status IN ('pending', 'syncing', 'failed', 'completed')),
    base_updated_at TEXT
);

CREATE TABLE IF NOT EXISTS sync_metadata (
    table_name TEXT PRIMARY KEY,
    last_sync_at TEXT,
    last_server_id TEXT
);

CREATE TABLE IF NOT EXISTS sync_records (
    table_name TEXT NOT NULL,
    record_id TEXT NOT NULL,
    server_updated_at TEXT,
    refetch INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (table_name, record_id)
);

CREATE TABLE IF NOT EXISTS sync_conflicts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    table_name TEXT NOT NULL,
    record_id TEXT NOT NULL,
    device_id TEXT NOT NULL,
    user_id TEXT NOT NULL,
    local_data TEXT NOT NULL,
    server_data TEXT NOT NULL,
    local_updated TEXT NOT NULL,
    server_updated TEXT NOT NULL,
    conflict_type TEXT NOT NULL,
    resolved_by TEXT,
    resolved_at TEXT,
    status TEXT DEFAULT 'unresolved' CHECK (status IN ('unresolved', 'local_wins', 'server_wins', 'merged'))
);

CREATE TABLE IF NOT EXISTS settings (
    id TEXT PRIMARY KEY,
    key TEXT NOT NULL UNIQUE,
    value TEXT NOT NULL,
    description TEXT,
    is_synced INTEGER DEFAULT 0,
    last_fetched_at TEXT,
    created_by TEXT NOT NULL,
    created_by_nama TEXT,
    updated_by TEXT,
    updated_by_nama TEXT,
    deleted_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS errors (
    id TEXT PRIMARY KEY,
    error_data TEXT NOT NULL,
    created_by TEXT,
    created_by_nama TEXT,
    created_at TEXT NOT NULL
);

-- ============================================================
-- 012_indexes
-- Indexes of the business tables (created from the server's manifest) and of
-- the infrastructure tables. An index whose table or column is missing is
-- passed over and tried again at the next start.
-- ============================================================

CREATE INDEX IF NOT EXISTS idx_reflas_no ON reflas(no_reflas);
CREATE INDEX IF NOT EXISTS idx_reflas_supplier ON reflas(supplier_id);
CREATE INDEX IF NOT EXISTS idx_reflas_mill ON reflas(mill_id);
CREATE INDEX IF NOT EXISTS idx_reflas_status ON reflas(status);
CREATE INDEX IF NOT EXISTS idx_reflas_tanggal ON reflas(tanggal_reflas);
CREATE INDEX IF NOT EXISTS idx_reflas_nota ON reflas(nota_id);
CREATE INDEX IF NOT EXISTS idx_reflas_ba ON reflas(berita_acara_id);
CREATE INDEX IF NOT EXISTS idx_reflas_is_synced ON reflas(is_synced);
CREATE INDEX IF NOT EXISTS idx_reflas_locked_by ON reflas(locked_by);
CREATE INDEX IF NOT EXISTS idx_reflas_deleted_at ON reflas(deleted_at);

CREATE INDEX IF NOT EXISTS idx_notas_supplier ON notas(supplier_id);
CREATE INDEX IF NOT EXISTS idx_notas_status ON notas(status);
CREATE INDEX IF NOT EXISTS idx_notas_tanggal ON notas(tanggal_nota);
CREATE INDEX IF NOT EXISTS idx_notas_is_synced ON notas(is_synced);
CREATE INDEX IF NOT EXISTS idx_notas_deleted_at ON notas(deleted_at);

CREATE INDEX IF NOT EXISTS idx_nota_items_nota ON nota_items(nota_id);
CREATE INDEX IF NOT EXISTS idx_nota_items_reflas ON nota_items(reflas_id);

CREATE INDEX IF NOT EXISTS idx_mills_kode ON mills(kode);
CREATE INDEX IF NOT EXISTS idx_mills_is_active ON mills(is_active);
CREATE INDEX IF NOT EXISTS idx_mills_pt_id ON mills(pt_id);
CREATE INDEX IF NOT EXISTS idx_mills_deleted_at ON mills(deleted_at);

CREATE INDEX IF NOT EXISTS idx_perusahaan_nama ON perusahaan(nama);
CREATE INDEX IF NOT EXISTS idx_perusahaan_is_active ON perusahaan(is_active);
CREATE INDEX IF NOT EXISTS idx_perusahaan_is_synced ON perusahaan(is_synced);
CREATE INDEX IF NOT EXISTS idx_perusahaan_deleted_at ON perusahaan(deleted_at);

CREATE INDEX IF NOT EXISTS idx_suppliers_nama ON suppliers(nama);
CREATE INDEX IF NOT EXISTS idx_suppliers_is_active ON suppliers(is_active);
CREATE INDEX IF NOT EXISTS idx_suppliers_total_kredit ON suppliers(total_kredit_aktif);
CREATE INDEX IF NOT EXISTS idx_suppliers_deleted_at ON suppliers(deleted_at);

CREATE INDEX IF NOT EXISTS idx_harga_tbs_mill ON harga_tbs(mill_id);
CREATE INDEX IF NOT EXISTS idx_harga_tbs_tanggal ON harga_tbs(tanggal);
CREATE INDEX IF NOT EXISTS idx_harga_tbs_deleted_at ON harga_tbs(deleted_at);

CREATE INDEX IF NOT EXISTS idx_harga_brondolan_mill ON harga_brondolan(mill_id);
CREATE INDEX IF NOT EXISTS idx_harga_brondolan_tanggal ON harga_brondolan(tanggal);
CREATE INDEX IF NOT EXISTS idx_harga_brondolan_deleted_at ON harga_brondolan(deleted_at);

CREATE INDEX IF NOT EXISTS idx_jenis_potongans_is_active ON jenis_potongans(is_active);
CREATE INDEX IF NOT EXISTS idx_jenis_potongans_deleted_at ON jenis_potongans(deleted_at);

CREATE INDEX IF NOT EXISTS idx_bank_accounts_is_active ON bank_accounts(is_active);
CREATE INDEX IF NOT EXISTS idx_bank_accounts_deleted_at ON bank_accounts(deleted_at);

CREATE INDEX IF NOT EXISTS idx_supplier_bank_accounts_supplier_id ON supplier_bank_accounts(supplier_id);
CREATE INDEX IF NOT EXISTS idx_supplier_bank_accounts_bank_account_id ON supplier_bank_accounts(bank_account_id);
CREATE INDEX IF NOT EXISTS idx_supplier_bank_accounts_is_primary ON supplier_bank_accounts(supplier_id, is_primary) WHERE is_primary = 1;
CREATE INDEX IF NOT EXISTS idx_supplier_bank_accounts_is_active ON supplier_bank_accounts(is_active);
CREATE INDEX IF NOT EXISTS idx_supplier_bank_accounts_deleted_at ON supplier_bank_accounts(deleted_at);

CREATE INDEX IF NOT EXISTS idx_ba_mill ON berita_acaras(mill_id);
CREATE INDEX IF NOT EXISTS idx_ba_status ON berita_acaras(status_rekonsiliasi);
CREATE INDEX IF NOT EXISTS idx_ba_deleted_at ON berita_acaras(deleted_at);

CREATE INDEX IF NOT EXISTS idx_invoices_mill ON invoices(mill_id);
CREATE INDEX IF NOT EXISTS idx_invoices_status ON invoices(status);
CREATE INDEX IF NOT EXISTS idx_invoices_deleted_at ON invoices(deleted_at);

CREATE INDEX IF NOT EXISTS idx_pembayarans_nota ON pembayarans(nota_id);
CREATE INDEX IF NOT EXISTS idx_pembayarans_tanggal ON pembayarans(tanggal_bayar);
CREATE INDEX IF NOT EXISTS idx_pembayarans_is_synced ON pembayarans(is_synced);
CREATE INDEX IF NOT EXISTS idx_pembayarans_deleted_at ON pembayarans(deleted_at);

CREATE INDEX IF NOT EXISTS idx_kredits_supplier ON kredits(supplier_id);
CREATE INDEX IF NOT EXISTS idx_kredits_status ON kredits(status);
CREATE INDEX IF NOT EXISTS idx_kredits_deleted_at ON kredits(deleted_at);

CREATE INDEX IF NOT EXISTS idx_modal_tanggal ON modal(tanggal);
CREATE INDEX IF NOT EXISTS idx_modal_sisa ON modal(sisa);
CREATE INDEX IF NOT EXISTS idx_modal_is_synced ON modal(is_synced);
CREATE INDEX IF NOT EXISTS idx_modal_deleted_at ON modal(deleted_at);

CREATE INDEX IF NOT EXISTS idx_settings_key ON settings(key);
CREATE INDEX IF NOT EXISTS idx_settings_is_synced ON settings(is_synced);
CREATE INDEX IF NOT EXISTS idx_settings_deleted_at ON settings(deleted_at);

CREATE INDEX IF NOT EXISTS idx_errors_created_at ON errors(created_at);
CREATE INDEX IF NOT EXISTS idx_errors_created_by ON errors(created_by);

CREATE INDEX IF NOT EXISTS idx_users_username ON users(username);
CREATE INDEX IF NOT EXISTS idx_users_deleted_at ON users(deleted_at);

CREATE INDEX IF NOT EXISTS idx_roles_slug ON roles(slug);
CREATE INDEX IF NOT EXISTS idx_roles_is_active ON roles(is_active);
CREATE INDEX IF NOT EXISTS idx_roles_deleted_at ON roles(deleted_at);

CREATE INDEX IF NOT EXISTS idx_permissions_slug ON permissions(slug);
CREATE INDEX IF NOT EXISTS idx_permissions_module ON permissions(module);
CREATE INDEX IF NOT EXISTS idx_permissions_is_active ON permissions(is_active);
CREATE INDEX IF NOT EXISTS idx_permissions_deleted_at ON permissions(deleted_at);

CREATE INDEX IF NOT EXISTS idx_user_roles_user ON user_roles(user_id);
CREATE INDEX IF NOT EXISTS idx_user_roles_role ON user_roles(role_id);

CREATE INDEX IF NOT EXISTS idx_role_permissions_role ON role_permissions(role_id);
CREATE INDEX IF NOT EXISTS idx_role_permissions_permission ON role_permissions(permission_id);

CREATE INDEX IF NOT EXISTS idx_sync_queue_status ON sync_queue(status);
CREATE INDEX IF NOT EXISTS idx_sync_queue_table ON sync_queue(table_name);
CREATE INDEX IF NOT EXISTS idx_sync_queue_user ON sync_queue(user_id);
CREATE INDEX IF NOT EXISTS idx_sync_conflicts_status ON sync_conflicts(status);
CREATE INDEX IF NOT EXISTS idx_sync_conflicts_table ON sync_conflicts(table_name);
)SQL";

}  // namespace cvv::db
