// Deliveries (reflas) as the server keeps them after their creation: a correction, with the
// weights and the value worked out again from the stored and the sent figures, and the deletion
// of one that no nota holds. How a request reaches these rules is delivery_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace standin {

// A delivery number as deliveries are told apart: trimmed of blanks, in capitals.
std::string number_key(std::string_view no);

// gradingKg, netto and nilaiReflas from bruto, gradingPersen, hargaTbs, insentifHarga,
// beratMentah and hargaBeratMentah: bruto up to the next kg, the grading of it rounded, the raw
// weight paid at its own price; the value rounded at the end.
void revalue(nlohmann::json& reflas);

// The stored delivery with the sent fields over it; a number another live delivery holds: 409.
Answer edit_reflas(Book& book, nlohmann::json stored, const std::string& body_text, const Actor& who,
                   const std::string& now);
// Only while no nota holds it (status "belum_dinota"): marked deleted.
Answer delete_reflas(Book& book, nlohmann::json stored, const Actor& who, const std::string& now);

}  // namespace standin
