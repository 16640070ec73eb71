// The server's reports the report screens ask first: the deliveries and notas of a period, the
// realised profit per mill, and what each user did in a period. They read the records as the
// generic reads keep them and write nothing.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <string_view>

namespace standin {

class Store;

// GET /reports/reflas-nota: the local report's figures over the same records and filters
// (`tanggalFrom`, `tanggalTo`, `millId`, `supplierId`, `status`); a mill narrows the notas to
// those holding one of its deliveries.
Answer reflas_nota_report(Book& book, std::string_view query);
// GET /reports/laba-per-mill: `data` = {periode, data: the per-mill rows, grandTotalLaba}.
Answer laba_per_mill_report(Book& book, std::string_view query);
// GET /reports/user-activity (`from`, `to`): per user the deliveries and notas made, the
// approvals given and the berita acara entered in the period, busiest first.
Answer user_activity_report(Book& book, Store& users, std::string_view query);

// The demo users' part in the demo business: who entered its recent deliveries and its berita
// acara.
void seed_demo_activity(Records& records, Store& users);

}  // namespace standin
