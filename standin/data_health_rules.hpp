// The server's data-health rules over its stored records: what breaks the system's rules (mills
// without a company, deliveries without a company or contract price, berita acara without a mill
// or twice over) and the two fixes, which only fill empty fields and may be repeated.
#pragma once

#include "resources.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace standin {

// The live records of a resource as stored (no derived members), oldest first.
std::vector<nlohmann::json> stored_live(Records& records, std::string_view resource);

nlohmann::json health_summary(Records& records);
nlohmann::json health_mills_tanpa_pt(Records& records);
nlohmann::json health_reflas_bermasalah(Records& records);
nlohmann::json health_ba_tanpa_mill(Records& records);
nlohmann::json health_ba_kembar(Records& records);
// Nothing for a master type the server does not know.
std::optional<nlohmann::json> health_mills_missing_master(Records& records, const std::string& type);

// {fixed, skipped}: every BA without a mill (only those of `ids` when given) gets the mill most
// of its deliveries have.
nlohmann::json fix_ba_mill(Records& records, const std::optional<std::vector<std::string>>& ids);
// {ptFixed, hargaFixed, sisaTanpaPt, sisaTanpaHargaKontrak}: the PT from the delivery's mill, the
// contract price from the master of its kind, newest on or before its day.
nlohmann::json fix_reflas(Records& records);

}  // namespace standin
