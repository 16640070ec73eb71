// The mills' PPN and PPh percentages by the day they take effect, as the server keeps them under
// "mill-pajak-rates": the checks of a write and the rate in force on a day.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace standin {

// A percent in hundredths (11 % is 1100, 0.25 % is 25), so that bills are worked out in whole
// numbers: in doubles 7 % of 100 is 7.000000000000001.
struct RatePair {
  long long ppn = 1100, pph = 25;
};

// A known mill (on create), a calendar day, both percents from 0 to 100. Nothing when sound.
std::optional<Answer> rate_fault(Book& book, const nlohmann::json& body, bool update);

// The live row of the mill with the greatest day not after `day` (stamps count by their first
// ten characters); nothing without one.
std::optional<nlohmann::json> rate_in_force(Book& book, const std::string& mill, const std::string& day);

// GET /mill-pajak-rates/effective?millId=&tanggal=: {ppnPercent, pphPercent, source, tanggal}.
Answer effective_rate(Book& book, std::string_view query);

// The percents of a record ("ppnPercent", "pphPercent") in hundredths, each when it holds one.
std::optional<long long> hundredths(const nlohmann::json& rec, const char* key);

}  // namespace standin
