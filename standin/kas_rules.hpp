// The cash book as the server keeps it. Capital drawn goes into the pool (`kas/modal` rows, their
// `sisa` not yet allocated); allocations and transfers give a category rows of its own in the
// history, whose `sisa` is what is left of them. A category's balance is the sum of those; the
// nota category's also counts the pool. A spend lowers them oldest first, the pool last, and is
// refused when they fall short, so no balance ever goes below zero. Amounts are booked in whole
// rupiah, halves away from zero; every check comes before the first write, and a booking is
// written in one transaction. A closed day, and every day after one whose books are overdue,
// takes no cash write. How a request reaches these rules is kas_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

using Writes = std::vector<std::pair<std::string, nlohmann::json>>;

// What a cash-book rule is given: the records, who asks, when, the query, the body (nothing
// when it is not an object) and the path's ids.
struct KasCall {
  Book& book;
  const Actor& who;
  std::string now;
  std::string_view query;
  std::optional<nlohmann::json> body;
  std::vector<std::string> ids;
};

// ---- shared with the nota payments ----

// A category realised on the tanggal's day takes no more movements that day.
std::optional<Answer> category_day_fault(Book& book, const std::string& kategori, const std::string& tanggal);

// The category the nota payments draw on (setting "modal.default_kategori_nota"); empty: none.
std::string nota_category(Book& book);
// 409 when no cash may be written on the day (its "yyyy-MM-dd" part): the day or a later one is
// closed, or an earlier day's books are overdue. Days whose closing time has passed are closed first.
std::optional<Answer> day_fault(Book& book, const std::string& tanggal);
// Takes `amount` from the category's balance into `writes`, or the refusal when it falls short.
std::optional<Answer> spend(Book& book, const std::string& kategori_id, double amount, const std::string& now,
                            Writes& writes);

// ---- the routes' rules ----

// An allocation category deleted: never the nota category, never one that still holds money.
Answer delete_category(KasCall& c);
Answer list_kas(KasCall& c);
Answer read_kas(KasCall& c);
Answer list_modal(KasCall& c);
Answer total_sisa(KasCall& c);
Answer draw_modal(KasCall& c);
Answer allocate(KasCall& c);
Answer transfer(KasCall& c);
Answer transfer_out(KasCall& c);
Answer expense(KasCall& c);
Answer add_realisation(KasCall& c);
Answer edit_realisation(KasCall& c);
Answer close_day(KasCall& c);
Answer day_status(KasCall& c);
Answer day_blocking(KasCall& c);
Answer daily_report(KasCall& c);
Answer daily_summary(KasCall& c);
Answer list_history(KasCall& c);
Answer read_history(KasCall& c);
Answer edit_history(KasCall& c);

// The test control: {"action": "kas_config", "autoClose": false} holds the closing back.
std::optional<Answer> kas_control(Records& records, const nlohmann::json& body);

// The demo's books: the categories, the settings, and yesterday's draw with its movements.
void seed_demo_books(Records& records);

}  // namespace standin
