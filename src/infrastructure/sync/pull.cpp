/*
 * Asks the server for changes since a starting time, checks the answer's shape and hands the
 * changes to apply_pulled_changes, reporting the result as a PullSummary. run_pull does the work
 * in two modes: without `since` it is a full pull that starts at the stored last_sync_at, asks
 * again for held-back records and may move last_sync_at forward; with `since` it is a warm pull of
 * fewer tables that does neither. pull_phase_inner turns exceptions into an empty summary, and
 * warm_cache_phase wraps a warm pull in progress events.
 */
#include "infrastructure/sync/pull.hpp"

#include "infrastructure/api/client.hpp"
#include "infrastructure/database/manifest.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/sync/apply.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

#include <fmt/format.h>

#include <array>
#include <set>

namespace cvv::sync {

namespace {

using json::Json;

constexpr log::Logger kLog{"SYNC-SERVICE"};
// The starting time of a full pull when no last_sync_at can be read, early enough to cover every
// change.
constexpr std::string_view kEpoch = "1970-01-01T00:00:00.000Z";
// A time stamp longer than this is no time stamp.
constexpr std::size_t kMaxStampLength = 64;

// The names go into the request in this order. The size in the type must match the list: with a
// larger size the rest would be sent as empty names, and a smaller one does not compile.
constexpr std::array<std::string_view, 21> kFullTables{"mills",
                                                       "suppliers",
                                                       "harga_tbs",
                                                       "mill_pajak_rates",
                                                       "harga_brondolan",
                                                       "jenis_potongans",
                                                       "bank_accounts",
                                                       "kas",
                                                       "reflas",
                                                       "notas",
                                                       "nota_items",
                                                       "potongans",
                                                       "pembayarans",
                                                       "kredits",
                                                       "pelunasan_kredits",
                                                       "transaksi_kas",
                                                       "berita_acaras",
                                                       "berita_acara_items",
                                                       "invoices",
                                                       "faktur_pajaks",
                                                       "buku_kas"};
// Each of these is in kFullTables too, so whatever a warm pull misses still arrives with a full
// one.
constexpr std::array<std::string_view, 7> kWarmTables{"reflas",      "notas",         "nota_items",        "potongans",
                                                      "pembayarans", "berita_acaras", "berita_acara_items"};
// 90 days of 86,400 seconds each.
constexpr std::chrono::seconds kWarmWindow{7'776'000};
// Records one full pull fetches again by id.
constexpr std::size_t kMaxRefetch = 500;

// A failed read, a missing row and a value that is not text all give nullopt. The full pull then
// starts at kEpoch, which costs a larger answer but loses no change.
std::optional<std::string> stored_last_sync_at(db::Pool& store) {
  auto rows = db::db_select_helper(store, "SELECT value FROM settings WHERE key = 'last_sync_at' LIMIT 1", {});
  if (!rows || rows->empty()) return std::nullopt;
  auto it = rows->front().find("value");
  if (it == rows->front().end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The answer's time stamp when it is one, else the local time. A text that is no time stamp
// would be stored and sent back as the next starting time.
std::string stamp_of(const Json& data) {
  if (data.is_object())
    if (auto t = data.find("serverTimestamp"); t != data.end() && t->is_string()) {
      const auto& s = t->get_ref<const std::string&>();
      // The length is tested first, so an overlong text is never parsed. A value such as
      // "yesterday" fails the parse and the local time is used instead.
      if (s.size() <= kMaxStampLength && time::parse_rfc3339(s)) return s;
    }
  return now_rfc3339();
}

// The body text of a refused answer as a log line carries it.
std::string refusal_text(const api::HttpResponse& res) {
  if (res.body_error) return "Unknown error";
  return api::answer_excerpt(res.body);
}

// A readable answer: an object whose `data`, when present, is an object whose `changes`, when
// present, is a list. Anything else did not deliver the changes, so nothing may move on it.
std::expected<Json, std::string> read_answer(const api::HttpResponse& res) {
  // A body that did not arrive whole is refused before parsing.
  if (res.body_error) return std::unexpected(*res.body_error);
  auto doc = json::parse(res.body);
  if (!doc) return std::unexpected(doc.error());
  Json& body = doc->value;
  if (!body.is_object()) return std::unexpected(std::string("unexpected answer shape"));
  // A missing `success` is accepted; one that is present must be exactly true, so a 2xx answer
  // carrying false is refused.
  if (auto s = body.find("success"); s != body.end() && *s != true)
    return std::unexpected(std::string("unexpected answer shape"));
  auto data = body.find("data");
  // Missing or null data is a valid answer without changes: the pull goes on with an empty list,
  // and a full one can still move last_sync_at.
  if (data == body.end() || data->is_null()) return Json::object();
  if (!data->is_object()) return std::unexpected(std::string("unexpected answer shape"));
  if (auto c = data->find("changes"); c != data->end() && !c->is_array() && !c->is_null())
    return std::unexpected(std::string("unexpected answer shape"));
  return std::move(*data);
}

// Each early return before the answer has been read leaves the summary at its defaults, so
// `answered` false tells a pull that got nothing from one that found no changes.
PullSummary run_pull(SyncContext& ctx, const std::optional<std::string>& since) {
  const bool full = !since;
  PullSummary sum;
  kLog.err("{}", kSeparator);
  if (full) kLog.err("Starting PULL phase (MANUAL REFRESH)");
  else kLog.err("Starting PULL phase (WARM CACHE since {})", *since);
  kLog.err("{}", kSeparator);
  db::clear_local_column_cache();
  if (!check_online(ctx.network)) {
    kLog.err("Offline - skipping pull phase");
    return sum;
  }
  auto token = get_access_token(ctx.tokens);
  if (!token) {
    kLog.err("No access token available - skipping pull phase");
    return sum;
  }

  // A warm pull uses its own starting time and never reads the stored one.
  const std::string start = full ? stored_last_sync_at(ctx.store).value_or(std::string(kEpoch)) : *since;
  json::OrderedJson body = json::OrderedJson::object();
  body["lastSyncAt"] = start;
  body["tables"] = json::OrderedJson::array();
  if (full)
    for (auto t : kFullTables) body["tables"].push_back(t);
  else
    for (auto t : kWarmTables) body["tables"].push_back(t);
  // Records held back while this device's own change of them waited, now that it is gone.
  std::set<db::RecordKey> refetch;
  if (full) {
    // The set drops duplicate keys and is kept for apply_pulled_changes below. When the list
    // cannot be read, the pull goes on without it.
    if (auto due = db::refetch_due(ctx.store, kMaxRefetch)) {
      refetch.insert(due->begin(), due->end());
      if (!refetch.empty()) {
        body["records"] = json::OrderedJson::array();
        for (const auto& k : refetch) body["records"].push_back({{"table", k.table}, {"id", k.id}});
      }
    } else {
      kLog.err("⚠️ Records to fetch again could not be read: {}", due.error());
    }
  }
  const std::string url = ctx.service.base_url() + "/sync/pull";
  kLog.err("POST {} (sync/pull) lastSyncAt={}", url, start);
  if (!refetch.empty()) kLog.err("Fetching {} held-back record(s) again by id", refetch.size());

  auto http = ctx.service.http_client();
  if (!http) {
    kLog.err("Pull request failed: {}", http.error().text);
    return sum;
  }
  api::HttpRequest req;
  req.method = "POST";
  req.url = url;
  req.timeout = SyncService::kRequestTimeout;
  // Without the replace handler, text that is not valid UTF-8 would make dump throw and end the
  // pull.
  req.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Works on a copy of the request, so the second attempt carries only the renewed token and
  // otherwise sends the same body.
  auto send = [&](const std::string& bearer) {
    api::HttpRequest r = req;
    r.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + bearer}};
    return (*http)->send(r);
  };

  auto res = send(*token);
  if (!res) {
    kLog.err("Pull request failed: {}", api::transport_error_text(res.error()));
    return sum;
  }
  bool refreshed = false;
  Json data;
  // The session is renewed once. A second 401 falls under the non-2xx check of the retry and ends
  // the pull instead of looping.
  if (res->status == 401) {
    kLog.err("⚠️ 401 Unauthorized - delegating to token_manager...");
    auto renewed = ctx.tokens.refresh_token();
    if (!renewed) {
      kLog.err("❌ Token refresh failed - please login again");
      return sum;
    }
    kLog.err("✅ Token refreshed by token_manager!");
    res = send(*renewed);
    if (!res) {
      kLog.err("Retry request failed: {}", api::transport_error_text(res.error()));
      return sum;
    }
    if (res->status < 200 || res->status > 299) {
      kLog.err("Retry failed ({}): {}", api::full_status(res->status), refusal_text(*res));
      return sum;
    }
    auto answer = read_answer(*res);
    if (!answer) {
      kLog.err("Failed to parse retry response: {}", answer.error());
      return sum;
    }
    data = std::move(*answer);
    refreshed = true;
  } else if (res->status >= 200 && res->status <= 299) {
    auto answer = read_answer(*res);
    if (!answer) {
      kLog.err("Failed to parse pull response: {}", answer.error());
      return sum;
    }
    data = std::move(*answer);
  } else {
    kLog.err("Pull API Error ({}): {}", api::full_status(res->status), refusal_text(*res));
    return sum;
  }
  // Swapping with an empty string gives the memory back, where clear() could keep the capacity.
  std::string().swap(res->body);  // the parsed answer is all that is needed now

  std::vector<Json> changes;
  if (auto c = data.find("changes"); c != data.end() && c->is_array()) {
    changes.reserve(c->size());
    // The elements are moved, so a large answer is not held twice.
    for (auto& change : *c) changes.push_back(std::move(change));
  }
  sum.answered = true;
  // The stamp has to be taken before `data` is emptied on the next line.
  sum.server_timestamp = stamp_of(data);
  data = Json();
  if (refreshed)
    kLog.err("✅ Pull success after refresh: {} changes, serverTimestamp={}", changes.size(), sum.server_timestamp);
  else kLog.err("Pull success: {} changes, serverTimestamp={}", changes.size(), sum.server_timestamp);

  // After a token refresh the third argument is false; otherwise it is true.
  ApplyCounts counts = apply_pulled_changes(ctx.store, std::move(changes), !refreshed, &refetch);
  sum.succeeded = counts.succeeded;
  sum.failed = counts.failed;
  sum.skipped = counts.skipped;
  sum.refetched = static_cast<std::int32_t>(counts.watched.size());
  // Only the records in counts.watched are reported as fetched, not all that were asked for.
  db::refetched(ctx.store, counts.watched);
  kLog.err("Pull changes applied: {} succeeded, {} failed", counts.succeeded, counts.failed);
  if (counts.failed > 0) {
    kLog.err("⚠️ RINGKASAN {} CHANGE GAGAL DITERAPKAN:", counts.failed);
    for (const auto& line : counts.failure_lines) kLog.err("  ✗ {}", line);
    // The list of failure lines can be shorter than the count: 30 failures with 20 lines end in a
    // line naming 10 more.
    if (static_cast<std::size_t>(counts.failed) > counts.failure_lines.size())
      kLog.err("  … dan {} lainnya", static_cast<std::size_t>(counts.failed) - counts.failure_lines.size());
  }
  if (counts.skipped > 0)
    kLog.err("{} change(s) held back for queued local changes: fetched again by id once those are sent",
             counts.skipped);
  // A warm pull must not move the point. It asks for only some tables, so a later full pull would
  // start after changes in the others, such as kredits, and never receive them.
  if (full) {
    // Moving on past a change that did not land would lose it: the next pull starts from the
    // same point and receives it again. A change held back for a queued local one is noted
    // and fetched by id later, so it does not hold the point back.
    if (counts.failed == 0) sum.last_sync_moved = save_last_sync_at(ctx.store, sum.server_timestamp);
    else kLog.err("last_sync_at stays at {}: {} change(s) failed", start, counts.failed);
  }
  if (refreshed) kLog.err("PULL phase completed (after token refresh)");
  else kLog.err("PULL phase completed");
  kLog.err("{}", kSeparator);
  return sum;
}

}  // namespace

// The window is a fixed length of time, not calendar months: in a common year, noon on 31 March
// gives noon on 31 December.
std::string warm_since(time::SysTime now) { return time::rfc3339(now - kWarmWindow, time::Fraction::Millis, true); }

// A throw discards what run_pull had counted so far: the summary returned then reads `answered`
// false even if the answer had arrived.
PullSummary pull_phase_inner(SyncContext& ctx, const std::optional<std::string>& since) {
  try {
    return run_pull(ctx, since);
  } catch (const std::exception& e) {
    kLog.err("Pull failed: {}", e.what());
  } catch (...) {
    kLog.err("Pull failed: unknown error");
  }
  return {};
}

void warm_cache_phase(SyncContext& ctx) {
  const std::string since = warm_since(clock().now());
  db::ProgressSink sink;
  // Without an event sink the function stays empty and is passed on as it is. The lambda holds the
  // pointer itself, not the context.
  if (ctx.events) sink = [events = ctx.events](const Json& e) { events->emit("sync-progress", e); };
  db::emit_sync_progress(sink, "warm", 0, 0, "Sinkronisasi data di latar belakang...");
  (void)pull_phase_inner(ctx, since);
  // Sent after an offline or failed pull as well, because pull_phase_inner does not throw; a
  // listener that saw "warm" therefore also gets its end.
  db::emit_sync_progress(sink, "done", 0, 0, "Sinkronisasi selesai");
}

}  // namespace cvv::sync
