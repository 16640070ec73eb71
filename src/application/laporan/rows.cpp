/*
 * Works on JSON rows in memory and writes SQL expressions as text for queries on the local store.
 * The sql_ helpers paste their argument into the SQL unescaped, so it must be a column or
 * expression, not a user's value; values go through Conditions as parameters.
 */
#include "application/laporan/laporan.hpp"

#include "infrastructure/database/pool.hpp"
#include "infrastructure/database_helpers/sync_context.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace cvv::application::laporan {

std::optional<double> member_number(const json::Json& row, std::string_view member) {
  if (!row.is_object()) return std::nullopt;
  auto it = row.find(member);
  if (it == row.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

double row_sum(const Rows& rows, std::string_view member) {
  double sum = 0;
  for (const auto& row : rows)
    if (auto n = member_number(row, member)) sum += *n;
  return sum;
}

void sort_by_total_desc(Rows& rows) {
  // A row without a numeric total counts as 0 and so lands ahead of negative totals; equal totals
  // keep their earlier order.
  std::stable_sort(rows.begin(), rows.end(), [](const json::Json& a, const json::Json& b) {
    return member_number(a, "total").value_or(0) > member_number(b, "total").value_or(0);
  });
}

std::string sql_number(std::string_view expr) {
  // The store reads an infinite REAL back as null, so only finite ones are numbers.
  return fmt::format(
      "(CASE WHEN typeof({0}) = 'integer' OR (typeof({0}) = 'real' AND abs({0}) <= 1.7976931348623157e308) "
      "THEN {0} END)",
      expr);
}

std::string sql_zoned(std::string_view expr) {
  // "2025-07-01T08:00:00+07:00" ends in "+07:00": a sign six characters from the end, a colon
  // three from it. The plain day "2025-07-01" ends in "-07-01" and has no colon there.
  return fmt::format(
      "(typeof({0}) = 'text' AND length({0}) > 10 AND (substr({0}, -1) IN ('Z', 'z') OR "
      "(substr({0}, -6, 1) IN ('+', '-') AND substr({0}, -3, 1) = ':')))",
      expr);
}

namespace {

std::string sql_local(std::string_view function, std::string_view expr) {
  // `function` arrives with its parenthesis open, as "DATE(x", and each branch closes it. Text
  // without a zone is not shifted.
  return fmt::format("(CASE WHEN {1} THEN {0}, 'localtime') ELSE {0}) END)", function, sql_zoned(expr));
}

}  // namespace

std::string sql_local_day(std::string_view expr) { return sql_local(fmt::format("DATE({}", expr), expr); }

std::string sql_local_hhmm(std::string_view expr) { return sql_local(fmt::format("strftime('%H:%M', {}", expr), expr); }

Result<db::Pool*> signed_in_store(Services& services) {
  if (!services.store) return fail(Error::store_unavailable(services.store_error));
  auto user = db::get_current_user_id(*services.store);
  // A failed lookup and an empty id both count as not signed in.
  if (!user || user->empty()) return fail(Error::not_signed_in());
  return services.store.get();
}

void Conditions::add(const Text& value, std::string_view condition) {
  if (!value) return;
  // Text and parameter grow together, so `condition` must bring its own joining word and exactly
  // one placeholder.
  sql += condition;
  params.emplace_back(*value);
}

}  // namespace cvv::application::laporan
