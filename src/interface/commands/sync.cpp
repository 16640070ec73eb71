/*
 * Gives the pages the sync queue and the sync runs. The queue commands go through on_store, so a
 * store that is not open answers why, and those that change existing items also pass the event
 * sink on. The three run commands share one call, uc::sync, and differ in what they answer.
 */
#include "interface/commands/sync.hpp"

#include "application/sync/queue.hpp"
#include "application/sync/run.hpp"
#include "interface/commands/answer.hpp"
#include "support/log.hpp"

namespace cvv::interface::sync {

namespace uc = application::sync;

Answer<cvv::sync::QueueCounts> sync_queue_get_stats(Services& s) {
  return on_store(s, [](db::Pool& store) { return uc::queue_stats(store); });
}

Answer<json::Json> sync_queue_get_pending(Services& s, std::optional<std::int64_t> limit) {
  // Without a limit at most 50 items are asked for.
  auto items = on_store(s, [&](db::Pool& store) { return uc::pending_items(store, limit.value_or(50)); });
  if (!items) return std::unexpected(items.error());
  // Starts as an array so that an empty queue answers [] and not null.
  json::Json out = json::Json::array();
  for (const auto& i : *items) out.push_back(json::Json(cvv::sync::to_json(i)));
  return out;
}

Answer<std::int64_t> sync_queue_add(Services& s, cvv::sync::AddToQueueParams params) {
  // The pool goes unused because add_item takes the services; on_store is here for its check that
  // the store is open.
  return on_store(s, [&](db::Pool&) { return uc::add_item(s, params); });
}

Answer<void> sync_queue_update_status(Services& s, std::int64_t id, std::string status,
                                      std::optional<std::string> error) {
  return on_store(s, [&](db::Pool& store) { return uc::update_status(store, s.events, id, status, error); });
}

Answer<void> sync_queue_retry_failed(Services& s, std::optional<std::int64_t> max_retries) {
  // Without max_retries the use case gets 5; a given 0 is kept, since value_or replaces only an
  // absent value.
  return on_store(s, [&](db::Pool& store) { return uc::retry_failed(store, s.events, max_retries.value_or(5)); });
}

Answer<void> sync_queue_cleanup(Services& s, std::optional<std::int64_t> days) {
  return on_store(s, [&](db::Pool& store) { return uc::cleanup(store, s.events, days.value_or(7)); });
}

Answer<void> clear_sync_data(Services& s) {
  return on_store(s, [&](db::Pool& store) { return uc::clear_queue(store, s.events); });
}

// The sync page tells the user how many queued changes this run sent and how many it could not,
// and why a run that reached nothing did not.
SyncRunAnswer trigger_sync(Services& s) {
  const auto run = uc::sync(s);
  auto verdict = uc::run_verdict(run);
  // Conflicted changes are taken out of the completed count so that none is reported twice: with 5
  // completed, 2 of them conflicted, the answer carries 3 and 2.
  return {run.push.failed, std::move(verdict.message), verdict.success, run.push.completed - run.push.conflicted,
          run.push.conflicted};
}

// The text is fixed and the run's result is dropped; a caller that needs the counts or the verdict
// uses trigger_sync.
std::string force_sync(Services& s) {
  (void)uc::sync(s);
  return "Sync completed";
}

// Despite its name this starts the same uc::sync as trigger_sync, so queued changes are pushed as
// well.
application::Done pull_data(Services& s) {
  constexpr log::Logger kPullData{"PULL-DATA"};
  kPullData.err("Full sync requested after login (PUSH + PULL)");
  (void)uc::sync(s);
  return application::Done{"Sync completed successfully"};
}

}  // namespace cvv::interface::sync
