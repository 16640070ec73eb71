// The bookkeeping reports of a month and the non-cash assets, as the stand-in works them out from
// its own records: the cash history of the period (draws in; nota payments, operational expenses,
// transfers out and realisation differences out or in), the berita acara reconciled in it, the
// open entries of the debts ledger and the active assets. Money from the mills stays 0 until the
// mill payments are kept here. How a request reaches these rules is kas_routes.cpp's.
#pragma once

#include "kas_rules.hpp"

namespace standin {

Answer report_ringkasan(KasCall& c);
Answer report_laba_rugi(KasCall& c);
Answer report_laba_rugi_rincian(KasCall& c);
Answer report_arus_kas(KasCall& c);
Answer report_arus_kas_rincian(KasCall& c);
Answer report_neraca(KasCall& c);
Answer report_aging(KasCall& c);
Answer report_anggap_lunas(KasCall& c);
Answer report_periode_available(KasCall& c);

// The non-cash assets: a name, a value of 0 or more, an acquisition day or none, a status of
// "aktif", "dijual", "rusak" or "dihapus" and a note; deleted softly.
Answer list_aset(KasCall& c);
Answer read_aset(KasCall& c);
Answer create_aset(KasCall& c);
Answer update_aset(KasCall& c);
Answer delete_aset(KasCall& c);

// The demo's assets, a few ledger entries, and last month's movements (their days closed).
void seed_demo_reports(Records& records);

}  // namespace standin
