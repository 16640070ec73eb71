// Deliveries (reflas) as the server keeps them after their creation: a correction, with the
// weights and the value worked out again from the stored and the sent figures, and the deletion
// of one that no nota holds. How a request reaches these rules is delivery_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace standin {

// A delivery number as deliveries are told apart: trimmed of blanks, in capitals.
std::string number_key(std::string_view no);

// A saved delivery's whole figures as the server keeps them: bruto (else beratNetto, else raw +
// ripe weight) up to the next kg, grading B × g / 100 rounded, prices whole (a fraction up), the
// raw weight up and paid at its own price, the TBS price or else the brondolan price.
void value_saved(nlohmann::json& reflas);

// The mill's contract price of the day for a delivery of the kind ("TBS" or "Brondolan"); null
// when none is set.
nlohmann::json contract_price(Book& book, const std::string& mill_id, const std::string& day, const std::string& jenis);

// A day's deliveries of one mill and supplier: each item refused on its own (its index, number
// and reason in `errors`) or created with the group's day, mill, supplier and company, the day's
// prices and its value; `created` lists the records. `refused_by_test` names a number a test
// asked to refuse. An item delivered before with the same content is answered as created.
Answer enter_bulk(Book& book, const std::string& body_text, const Actor& who, const std::string& now,
                  const std::function<bool(const std::string&)>& refused_by_test);

// A number correction of a reconciliation taken back: number, company, day and netto as they
// were; none kept: 409.
Answer undo_number_correction(Book& book, nlohmann::json stored, const Actor& who, const std::string& now);

// The stored delivery with the sent fields over it; a number another live delivery holds: 409.
// Its value is worked out again only when a field it is worked out from changed; a nota holding
// it follows (`follow_delivery`).
Answer edit_reflas(Book& book, nlohmann::json stored, const std::string& body_text, const Actor& who,
                   const std::string& now);
// Only while no nota holds it (status "belum_dinota"): marked deleted.
Answer delete_reflas(Book& book, nlohmann::json stored, const Actor& who, const std::string& now);

}  // namespace standin
