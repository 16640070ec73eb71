// The bookkeeping as the server keeps it: the transaction categories (a code in capitals, one
// per category, fixed once made; a category an expense uses cannot be deleted) and the cash
// book, every booked movement of the history with its debit, credit and running balance.
#pragma once

#include "kas_rules.hpp"

namespace standin {

Answer list_kategori_transaksi(KasCall& c);
Answer read_kategori_transaksi(KasCall& c);
Answer create_kategori_transaksi(KasCall& c);
Answer update_kategori_transaksi(KasCall& c);
Answer delete_kategori_transaksi(KasCall& c);
Answer list_buku_kas(KasCall& c);

// The demo's transaction categories, and yesterday's expenses classified by them.
void seed_demo_kategori_transaksi(Records& records);

}  // namespace standin
