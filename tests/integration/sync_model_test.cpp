// Two devices and one stand-in, driven by a seeded random script: records created, edited and
// deleted on either device (online or offline) and by another office on the server, devices
// going offline and online, a device's clock set back by hours, a device killed in the middle of
// a synchronisation, and the server dropping or failing answers. After each trial both devices
// synchronise until nothing is left to send; then both devices and the server must hold the
// same live records, equal to a reference model: the last change made of each record wins,
// unless a conflict was recorded for it (then the server's copy, one of the changes made, stands
// and the conflict lists both copies).
//
// A kill is the device's process ending at one of its requests, before the request left or after
// the server answered it: the transport throws an exception that is no std::exception, which
// unwinds past every handler of the engine as the process ending would (an open transaction is
// rolled back when the store is closed), and the device is then started again on its files. The
// real SIGKILL of a pushing process is tried by the fault test beside this one.
//
// The devices' users also save from screens opened at an earlier moment (the save carries the
// version the screen read), read records by id after they were deleted, and a second user signs
// in on a device between its offline periods. A screen's save the server takes although the
// record changed since the screen read it counts as overwritten; a read by id answered live for
// a record the server deleted counts as resurrected; a save refused as stale or deleted is shown
// to the user and counts as neither.
//
// CVV_SYNC_MODEL_TRIALS sets the number of trials (split over the shards), CVV_SYNC_MODEL_SEED
// replays one trial; every trial prints its seed and its tally.
#include "application/master_data/kinds.hpp"
#include "application/master_data/writes.hpp"
#include "application/session/session.hpp"
#include "helpers/local_db.hpp"
#include "helpers/standin.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/database/bootstrap.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/network_service/network_service.hpp"
#include "infrastructure/services.hpp"
#include "infrastructure/sync/pull.hpp"
#include "infrastructure/sync/push.hpp"
#include "infrastructure/sync/sync_service.hpp"
#include "infrastructure/token_manager/token_manager.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace cvv;
using json::Json;
namespace fs = std::filesystem;
namespace md = application::master_data;

namespace {

constexpr int kSteps = 200;
constexpr int kShards = 5;
// Under the sanitizers a trial costs about four times as much; fewer of them keep that run short.
#ifdef __SANITIZE_ADDRESS__
constexpr int kCiTrials = 20;
#else
constexpr int kCiTrials = 50;
#endif
constexpr std::uint32_t kBaseSeed = 20261216u;
constexpr const char* kSecondUser = "kasir2";

// The device's process ends here.
struct DeviceKilled {};

// The device's way to the server: switched off (no server reachable), or armed to end the
// device's process at its n-th request from now, before the request leaves or after its answer.
class ModelTransport final : public api::Transport {
 public:
  api::HttpResult send(const api::HttpRequest& r) override {
    if (down) return std::unexpected(api::TransportError{api::TransportFailure::Connect, "failed to connect"});
    if (kill_in >= 0 && kill_in-- == 0) {
      kill_in = -1;
      killed = true;
      if (kill_after) (void)real_->send(r);
      throw DeviceKilled{};
    }
    return real_->send(r);
  }
  bool down = false;
  int kill_in = -1;
  bool kill_after = false;
  bool killed = false;

 private:
  std::shared_ptr<api::Transport> real_ = api::make_curl_transport();
};

// The monitor's probe: the switch, without a request.
class ModelHealth final : public api::Transport {
 public:
  explicit ModelHealth(std::shared_ptr<ModelTransport> t) : t_(std::move(t)) {}
  api::HttpResult send(const api::HttpRequest&) override {
    if (!t_->down) return api::HttpResponse{200, R"({"success":true})"};
    return std::unexpected(api::TransportError{api::TransportFailure::Connect, "failed to connect"});
  }

 private:
  std::shared_ptr<ModelTransport> t_;
};

// One process clock, set to the clock of the device that acts.
class DeviceClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::now() + std::chrono::seconds(offset.load());
  }
  std::chrono::steady_clock::time_point steady_now() const override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }
  std::atomic<long long> offset{0};
};

// The log of the last few hundred lines, for a failing trial; the rest is dropped.
class RecentLines {
 public:
  RecentLines() {
    log::set_sink([this](log::Stream, std::string_view text) {
      std::lock_guard l(m_);
      lines_.emplace_back(text);
      if (lines_.size() > 400) lines_.pop_front();
    });
  }
  ~RecentLines() { log::set_sink({}); }
  std::string dump() {
    std::lock_guard l(m_);
    std::string out;
    for (const auto& s : lines_) out += s + "\n";
    return out;
  }

 private:
  std::mutex m_;
  std::deque<std::string> lines_;
};

fs::path scratch_root() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path();
}

// One installation of the program: its files in a directory of its own, started and ended.
class Device {
 public:
  Device(std::string name, std::string url, fs::path dir)
      : name(std::move(name)), url_(std::move(url)), dir_(std::move(dir)), host_(dir_) {
    fs::create_directories(dir_);
  }
  ~Device() { stop(); }

  void start() {
    transport = std::make_shared<ModelTransport>();
    auto network = std::make_shared<network_service::NetworkService>(url_, std::make_shared<ModelHealth>(transport));
    services_ = build_services({&host_, &host_, env::EnvConfig{url_, std::nullopt}, transport, nullptr, network});
    if (!services_.store) throw std::runtime_error(services_.store_error);
    if (auto boot = db::run_bootstrap(*services_.store); !boot) throw std::runtime_error(boot.error().text);
    services_.tokens->init(host_);
    (void)services_.network->check_and_update();
    running_ = true;
  }
  void stop() {
    if (!running_) return;
    if (services_.sync) services_.sync->wait_background();
    services_ = Services{};
    transport.reset();
    running_ = false;
  }
  // The process ends and starts again on the same files.
  void restart() {
    const bool was_down = transport && transport->down;
    stop();
    start();
    set_online(!was_down);
  }
  void sign_in(const std::string& who = "owner") {
    auto in = session::login(services_, who, test::Standin::kPassword);
    if (!in) throw std::runtime_error("login failed: " + in.error().text);
    services_.sync->wait_background();
    user = who;
  }
  void set_online(bool up) {
    transport->down = !up;
    (void)services_.network->check_and_update();
  }
  bool online() const { return !transport->down; }

  Services& s() { return services_; }
  db::Pool& store() { return *services_.store; }
  sync::SyncContext context() {
    return sync::SyncContext{*services_.store,  &host_,         &host_,          *services_.network,
                             *services_.tokens, *services_.api, *services_.sync, *services_.smart_sync};
  }
  void forget_events() { host_.clear_events(); }

  std::string name;
  std::string user = "owner";
  std::shared_ptr<ModelTransport> transport;
  long long clock_offset = 0;  // seconds

 private:
  std::string url_;
  fs::path dir_;
  test::TestHost host_;
  Services services_;
  bool running_ = false;
};

struct Content {
  std::string nama, no_hp, alamat;
  auto operator<=>(const Content&) const = default;
};

// A change as it was made, in the order of the script.
struct Change {
  int step = 0;
  bool deleted = false;
  Content content;
};

struct ModelTally {
  long lost = 0;         // a record, or its last change, missing where the model has it
  long resurrected = 0;  // live where the model has it deleted
  long duplicated = 0;   // one record's tag on two live records
  long diverged = 0;     // a device that does not hold what the server holds
  long conflicts = 0;
  long records = 0;      // records the script made
  long judged = 0;       // of them, held to their last change (no conflict recorded)
  long changes = 0;      // changes the script made
  long kills = 0;        // device processes ended
  long refused = 0;      // writes a user was refused (not counted as changes)
  long overwritten = 0;  // a screen's save taken over a change it never saw
  long shown = 0;        // screen saves refused as made from an old or deleted record
  void add(const ModelTally& t) {
    overwritten += t.overwritten;
    shown += t.shown;
    lost += t.lost;
    resurrected += t.resurrected;
    duplicated += t.duplicated;
    diverged += t.diverged;
    conflicts += t.conflicts;
    records += t.records;
    judged += t.judged;
    changes += t.changes;
    kills += t.kills;
    refused += t.refused;
  }
  bool clean() const { return lost == 0 && resurrected == 0 && duplicated == 0 && diverged == 0 && overwritten == 0; }
  std::string text() const {
    return fmt::format(
        "lost {} / resurrected {} / duplicated {} / diverged {} / overwritten {} / conflicts {} / records {} / "
        "judged {} / changes {} / kills {} / refused {} / shown {}",
        lost, resurrected, duplicated, diverged, overwritten, conflicts, records, judged, changes, kills, refused,
        shown);
  }
};

std::string text_of(const Json& o, const char* key) {
  return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}

class Trial {
 public:
  Trial(test::Standin& server, Device& a, Device& b, DeviceClock& clock, std::uint32_t seed)
      : server_(server), devices_{&a, &b}, clock_(clock), rng_(seed) {}

  ModelTally run() {
    reset();
    for (int step = 0; step < kSteps; ++step) act(step);
    if (trace_) {
      api::HttpRequest r;
      r.url = server_.url() + "/__control/counts";
      auto res = api::make_curl_transport()->send(r);
      if (res) std::printf("[MODEL] requests in the script %s\n", res->body.c_str());
    }
    settle();
    if (trace_) {
      api::HttpRequest r;
      r.url = server_.url() + "/__control/counts";
      auto res = api::make_curl_transport()->send(r);
      if (res) std::printf("[MODEL] requests %s\n", res->body.c_str());
    }
    return judge();
  }
  std::vector<std::string> notes;

 private:
  void reset() {
    server_.control({{"action", "wipe"}});
    server_.control({{"action", "reset"}});
    for (Device* d : devices_) {
      d->clock_offset = 0;
      d->set_online(true);
      d->forget_events();
      for (const char* sql : {"DELETE FROM suppliers", "DELETE FROM supplier_default_insentif",
                              "DELETE FROM sync_queue", "DELETE FROM sync_records", "DELETE FROM sync_conflicts",
                              "DELETE FROM settings WHERE key = 'last_sync_at'"})
        test::exec_ok(d->store(), sql);
    }
    for (Device* d : devices_)
      if (d->user != "owner") d->sign_in("owner");
    // The wipe took the second user away: made again, with the owner's role.
    auto roles = devices_[0]->s().api->get("/roles");
    std::string owner_role;
    if (roles && roles->data && roles->data->is_array())
      for (const auto& r : *roles->data)
        if (text_of(r, "slug") == "owner") owner_role = text_of(r, "id");
    auto made_user = devices_[0]->s().api->post("/users", Json{{"username", kSecondUser},
                                                               {"nama", "Kasir Kedua"},
                                                               {"password", test::Standin::kPassword},
                                                               {"roleIds", Json::array({owner_role})}});
    if (!made_user) notes.push_back("second user not made: " + made_user.error().text);
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }
  std::string new_id() {
    return fmt::format("{:08x}-{:04x}-4{:03x}-a{:03x}-{:012x}", rng_(), rng_() & 0xffff, rng_() & 0xfff, rng_() & 0xfff,
                       (static_cast<std::uint64_t>(rng_()) << 16) ^ rng_());
  }

  // The device acts under its own clock.
  Device& as(Device& d) {
    clock_.offset = d.clock_offset;
    return d;
  }

  std::vector<std::string> live_ids(Device& d) {
    std::vector<std::string> out;
    for (const auto& r : test::select_ok(d.store(), "SELECT id FROM suppliers WHERE deleted_at IS NULL ORDER BY id"))
      out.push_back(r["id"]);
    return out;
  }

  void made(const std::string& id, int step, bool deleted, Content c = {}) {
    if (trace_)
      std::printf("[MODEL] %d %s %s %s\n", step, deleted ? "delete" : "put", id.substr(0, 8).c_str(), c.nama.c_str());
    auto& history = model_[id];
    if (!deleted && history.empty()) tags_[id] = c.alamat;
    if (deleted && !history.empty()) c = history.back().content;
    history.push_back({step, deleted, std::move(c)});
  }

  void device_write(Device& d, int step) {
    as(d);
    const int what = pick(10);
    auto ids = live_ids(d);
    const auto& save = md::save_kind(md::Save::Supplier);
    if (what < 3 || ids.empty()) {
      const std::string id = new_id();
      Content c{fmt::format("{}-c{}", d.name, step), std::to_string(step), fmt::format("tag-{}", id.substr(0, 8))};
      auto r = md::save_record(
          d.s(), save, Json{{"id", id}, {"nama", c.nama}, {"noHp", c.no_hp}, {"alamat", c.alamat}, {"isActive", true}});
      if (r) made(id, step, false, c);
      else refusal(d, "create", r.error().text);
      return;
    }
    const std::string id = ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
    if (what < 8) {
      auto row = test::select_ok(d.store(), "SELECT alamat FROM suppliers WHERE id = ?", {Json(id)});
      const std::string tag = row.empty() ? "" : text_of(row[0], "alamat");
      Content c{fmt::format("{}-e{}", d.name, step), std::to_string(step), tag};
      auto r = md::save_record(
          d.s(), save, Json{{"id", id}, {"nama", c.nama}, {"noHp", c.no_hp}, {"alamat", c.alamat}, {"isActive", true}});
      if (r) made(id, step, false, c);
      else refusal(d, "edit", r.error().text);
      return;
    }
    auto r = md::delete_record(d.s(), md::delete_kind(md::Delete::Supplier), id);
    if (r) made(id, step, true);
    else refusal(d, "delete", r.error().text);
  }

  int index_of(Device& d) { return &d == devices_[0] ? 0 : 1; }

  // The server's copy of a supplier as it is now; null when it never had it.
  Json server_record(const std::string& id) {
    auto state = server_.control({{"action", "sync_state"}})["data"]["tables"];
    if (state.contains("suppliers"))
      for (const auto& r : state["suppliers"])
        if (r["id"] == id) return r;
    return Json();
  }
  static bool gone(const Json& r) { return r.is_null() || (r.contains("deletedAt") && !r["deletedAt"].is_null()); }
  static Content content_of(const Json& r) {
    return Content{text_of(r, "nama"), text_of(r, "noHp"), text_of(r, "alamat")};
  }

  // A user opens a supplier's dialog: the record as the screen reads it.
  void open_screen(Device& d) {
    as(d);
    std::vector<std::string> ids = live_ids(d);
    if (ids.empty()) return;
    const std::string id = ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
    auto read = db::api_first_get_single(d.store(), d.s().server(), "suppliers", "suppliers", id);
    if (read && read->is_object()) screens_[index_of(d)][id] = *read;
  }

  // The dialog opened earlier is saved, with the version it read.
  void screen_save(Device& d, int step) {
    as(d);
    auto& open = screens_[index_of(d)];
    if (open.empty()) return;
    auto it = open.begin();
    std::advance(it, pick(static_cast<int>(open.size())));
    const std::string id = it->first;
    const Json seen = it->second;
    open.erase(it);
    const Json before = server_record(id);
    Content c{fmt::format("{}-s{}", d.name, step), std::to_string(step), text_of(seen, "alamat")};
    Json rec{{"id", id}, {"nama", c.nama}, {"noHp", c.no_hp}, {"alamat", c.alamat}, {"isActive", true}};
    if (seen.contains("updatedAt")) rec["baseUpdatedAt"] = seen["updatedAt"];
    auto r = md::save_record(d.s(), md::save_kind(md::Save::Supplier), rec);
    if (!r) {
      if (r.error().is(ErrorKind::Conflict) || r.error().status == 410) {
        ++shown_;
        return;
      }
      refusal(d, "screen save", r.error().text);
      return;
    }
    made(id, step, false, c);
    const Json after = server_record(id);
    if (gone(after) || content_of(after) != c) return;  // queued: the push is judged at the end
    if (gone(before)) {
      ++resurrected_now_;
      notes.push_back(fmt::format("{}: a screen's save at step {} brought a deleted record back", id, step));
    } else if (content_of(before) != content_of(seen)) {
      ++overwritten_;
      notes.push_back(
          fmt::format("{}: a screen's save at step {} overwrote {} it never saw", id, step, text_of(before, "nama")));
    }
  }

  // A record read by id, also one deleted since: never answered live when the server has it deleted.
  void read_by_id(Device& d) {
    as(d);
    if (model_.empty() || !d.online()) return;
    auto it = model_.begin();
    std::advance(it, pick(static_cast<int>(model_.size())));
    const std::string id = it->first;
    const long waiting = test::select_ok(d.store(),
                                         "SELECT COUNT(*) AS n FROM sync_queue WHERE record_id = ? AND status IN "
                                         "('pending', 'syncing', 'failed')",
                                         {Json(id)})[0]["n"]
                             .get<long>();
    const Json there = server_record(id);
    auto read = db::api_first_get_single(d.store(), d.s().server(), "suppliers", "suppliers", id);
    if (read && waiting == 0 && gone(there) && d.online()) {
      ++resurrected_now_;
      notes.push_back(fmt::format("{}: read by id as live, the server has it deleted", id));
    }
  }

  // The other user signs in on the device (only online: an offline login needs a cached one).
  void switch_user(Device& d) {
    as(d);
    if (!d.online()) return;
    try {
      d.sign_in(d.user == "owner" ? kSecondUser : "owner");
    } catch (const std::exception& e) {
      notes.push_back(fmt::format("{}: sign-in failed: {}", d.name, e.what()));
    }
  }

  void refusal(Device& d, const char* what, const std::string& text) {
    ++refused_;
    notes.push_back(fmt::format("{} {} refused: {}", d.name, what, text));
  }

  // Another office writes on the server: a new record, an edit, a deletion.
  void server_write(int step) {
    auto state = server_.control({{"action", "sync_state"}})["data"]["tables"];
    std::vector<std::string> live;
    if (state.contains("suppliers"))
      for (const auto& r : state["suppliers"])
        if (!r.contains("deletedAt") || r["deletedAt"].is_null()) live.push_back(r["id"]);
    const int what = pick(10);
    if (what < 4 || live.empty()) {
      const std::string id = new_id();
      Content c{fmt::format("kantor-c{}", step), std::to_string(step), fmt::format("tag-{}", id.substr(0, 8))};
      server_.control(
          {{"action", "pull_write"},
           {"table", "suppliers"},
           {"records",
            Json::array(
                {Json{{"id", id}, {"nama", c.nama}, {"noHp", c.no_hp}, {"alamat", c.alamat}, {"isActive", true}}})}});
      made(id, step, false, c);
      return;
    }
    const std::string id = live[static_cast<std::size_t>(pick(static_cast<int>(live.size())))];
    Json rec;
    for (const auto& r : state["suppliers"])
      if (r["id"] == id) rec = r;
    if (what < 8) {
      Content c{fmt::format("kantor-e{}", step), std::to_string(step), text_of(rec, "alamat")};
      rec["nama"] = c.nama;
      rec["noHp"] = c.no_hp;
      server_.control({{"action", "pull_write"}, {"table", "suppliers"}, {"records", Json::array({rec})}});
      made(id, step, false, c);
    } else {
      rec["deletedAt"] = "2026-01-01T00:00:00.000Z";
      server_.control({{"action", "pull_write"}, {"table", "suppliers"}, {"records", Json::array({rec})}});
      made(id, step, true);
    }
  }

  // One synchronisation of the device: its queue, then the server's changes, and now and then
  // the supplier list a screen reads. A kill ends it wherever it was.
  void synchronise(Device& d, bool list_too) {
    as(d);
    try {
      auto ctx = d.context();
      (void)sync::push_phase(ctx);
      (void)sync::pull_phase_inner(ctx);
      if (list_too && d.online())
        (void)db::api_first_get(d.store(), d.s().server(), "suppliers", "suppliers", std::nullopt);
    } catch (const DeviceKilled&) {
    }
    if (d.transport->killed) {
      ++kills_;
      d.restart();
    }
    d.transport->kill_in = -1;
  }

  void act(int step) {
    Device& d = *devices_[static_cast<std::size_t>(pick(2))];
    const int roll = pick(100);
    if (trace_)
      std::printf("[MODEL] step %d device %s roll %d online %d\n", step, d.name.c_str(), roll, d.online() ? 1 : 0);
    if (roll < 30) {
      device_write(d, step);
    } else if (roll < 34) {
      open_screen(d);
    } else if (roll < 38) {
      screen_save(d, step);
    } else if (roll < 40) {
      read_by_id(d);
    } else if (roll < 42) {
      switch_user(d);
    } else if (roll < 48) {
      server_write(step);
    } else if (roll < 58) {
      as(d);
      d.set_online(!d.online());
    } else if (roll < 80) {
      synchronise(d, chance(25));
    } else if (roll < 85) {
      // The clock is set back by hours (time sync, a dead battery); now and then it is put right.
      d.clock_offset = chance(20) ? 0 : d.clock_offset - 3600LL * (1 + pick(6));
    } else if (roll < 91) {
      // The process ends in the middle of a synchronisation, or between two steps.
      if (chance(20)) {
        ++kills_;
        d.restart();
        return;
      }
      d.transport->kill_in = pick(4);
      d.transport->kill_after = chance(50);
      synchronise(d, false);
    } else {
      // The server loses the answer of a change it applied, or fails without applying anything.
      const bool push = chance(70);
      Json fault{{"action", "fail_next"}, {"path", push ? "/sync/push" : "/sync/pull"}};
      if (chance(50)) fault["drop"] = true;
      else fault["status"] = 503;
      server_.control(fault);
      synchronise(d, false);
    }
  }

  long unsent(Device& d) {
    return test::select_ok(
               d.store(),
               "SELECT COUNT(*) AS n FROM sync_queue WHERE status IN ('pending', 'syncing', 'failed')")[0]["n"]
        .get<long>();
  }

  // Both devices online, the server well again: the users synchronise until nothing waits.
  void settle() {
    server_.control({{"action", "reset"}});
    for (Device* d : devices_) {
      as(*d);
      d->set_online(true);
    }
    for (int round = 0; round < 8; ++round) {
      for (Device* d : devices_) {
        as(*d);
        // Each user of the device signs in in turn, so the changes of both are sent.
        for (const char* who : {"owner", kSecondUser}) {
          if (d->user != who) switch_user(*d);
          // "Sync Sekarang" sends the failed changes again.
          test::exec_ok(d->store(), "UPDATE sync_queue SET status = 'pending' WHERE status = 'failed'");
          synchronise(*d, false);
        }
      }
      if (unsent(*devices_[0]) == 0 && unsent(*devices_[1]) == 0 && round > 0) break;
    }
    for (Device* d : devices_) synchronise(*d, false);
    for (Device* d : devices_)
      if (long n = unsent(*d)) notes.push_back(fmt::format("{}: {} change(s) never sent", d->name, n));
  }

  std::map<std::string, Content> server_live(std::map<std::string, Json>& all) {
    std::map<std::string, Content> out;
    auto state = server_.control({{"action", "sync_state"}})["data"]["tables"];
    if (!state.contains("suppliers")) return out;
    for (const auto& r : state["suppliers"]) {
      all[r["id"]] = r;
      if (r.contains("deletedAt") && !r["deletedAt"].is_null()) continue;
      out[r["id"]] = Content{text_of(r, "nama"), text_of(r, "noHp"), text_of(r, "alamat")};
    }
    return out;
  }

  std::map<std::string, Content> device_live(Device& d) {
    std::map<std::string, Content> out;
    for (const auto& r :
         test::select_ok(d.store(), "SELECT id, nama, no_hp, alamat FROM suppliers WHERE deleted_at IS NULL"))
      out[r["id"]] = Content{text_of(r, "nama"), text_of(r, "no_hp"), text_of(r, "alamat")};
    return out;
  }

  ModelTally judge() {
    ModelTally t;
    t.refused = refused_;
    t.overwritten = overwritten_;
    t.shown = shown_;
    t.resurrected = resurrected_now_;
    t.kills = kills_;
    t.records = static_cast<long>(model_.size());
    for (const auto& [id, history] : model_) t.changes += static_cast<long>(history.size());
    std::set<std::string> conflicted;
    for (Device* d : devices_)
      for (const auto& c :
           test::select_ok(d->store(), "SELECT record_id, local_data, server_data FROM sync_conflicts")) {
        ++t.conflicts;
        conflicted.insert(c["record_id"]);
        // Both copies are listed.
        auto local = json::parse(c["local_data"].get<std::string>());
        auto server = json::parse(c["server_data"].get<std::string>());
        if (!local || !server || !local->value.is_object() || !server->value.is_object() || local->value.empty() ||
            server->value.empty())
          notes.push_back(fmt::format("conflict of {} without both copies", c["record_id"].get<std::string>()));
      }

    std::map<std::string, Json> all;
    const auto live = server_live(all);
    std::map<std::string, int> by_tag;
    for (const auto& [id, c] : live) ++by_tag[c.alamat];
    for (const auto& [tag, n] : by_tag)
      if (n > 1) t.duplicated += n - 1;

    for (const auto& [id, history] : model_) {
      const Change& last = history.back();
      auto there = live.find(id);
      if (conflicted.contains(id)) {
        // The server's copy stands: it must be one of the changes made.
        bool known = std::any_of(history.begin(), history.end(), [&](const Change& ch) {
          return there == live.end() ? ch.deleted : (!ch.deleted && ch.content == there->second);
        });
        if (!known) {
          ++t.lost;
          notes.push_back(fmt::format("{} (conflict): the server's copy is none of the changes made", id));
        }
        continue;
      }
      ++t.judged;
      if (last.deleted && there != live.end()) {
        ++t.resurrected;
        notes.push_back(fmt::format("{} deleted at step {} is live on the server", id, last.step));
      } else if (!last.deleted && there == live.end()) {
        ++t.lost;
        notes.push_back(fmt::format("{} of step {} is missing on the server", id, last.step));
      } else if (!last.deleted && there->second != last.content) {
        ++t.lost;
        notes.push_back(fmt::format("{}: the change of step {} ({}) is lost, the server has {}", id, last.step,
                                    last.content.nama, there->second.nama));
      }
    }
    for (const auto& [id, c] : live)
      if (!model_.contains(id)) {
        ++t.duplicated;
        notes.push_back(fmt::format("{} on the server was never made", id));
      }

    for (Device* d : devices_) {
      const auto mine = device_live(*d);
      for (const auto& [id, c] : live) {
        auto it = mine.find(id);
        if (it == mine.end() || it->second != c) {
          ++t.diverged;
          notes.push_back(fmt::format("{} holds {} as {}, the server as {}", d->name, id,
                                      it == mine.end() ? std::string("nothing") : it->second.nama, c.nama));
        }
      }
      for (const auto& [id, c] : mine)
        if (!live.contains(id)) {
          ++t.diverged;
          notes.push_back(fmt::format("{} holds {} ({}), which the server does not have live", d->name, id, c.nama));
        }
    }
    return t;
  }

  test::Standin& server_;
  std::vector<Device*> devices_;
  DeviceClock& clock_;
  std::mt19937 rng_;
  std::map<std::string, std::vector<Change>> model_;
  std::map<std::string, std::string> tags_;
  long refused_ = 0;
  long kills_ = 0;
  long overwritten_ = 0;
  long shown_ = 0;
  long resurrected_now_ = 0;
  std::map<int, std::map<std::string, Json>> screens_;
  bool trace_ = std::getenv("CVV_SYNC_MODEL_TRACE") != nullptr;
};

int trials_total() {
  const char* v = std::getenv("CVV_SYNC_MODEL_TRIALS");
  return v ? std::max(1, std::atoi(v)) : kCiTrials;
}

class SyncModel : public ::testing::TestWithParam<int> {};

TEST_P(SyncModel, TwoDevicesAndTheServerEndWithTheSameRecordsAsTheModel) {
  test::Standin server;
  ASSERT_FALSE(server.url().empty()) << "stand-in did not start";
  RecentLines lines;
  DeviceClock clock;
  set_clock(&clock);
  struct Restore {
    ~Restore() { set_clock(nullptr); }
  } restore;

  const fs::path root = scratch_root() / fmt::format("cvv-model-{}-{}", getpid(), GetParam());
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } cleanup{root};
  server.control({{"action", "wipe"}});
  Device a("A", server.url(), root / "a"), b("B", server.url(), root / "b");
  a.start();
  b.start();
  a.sign_in();
  b.sign_in();

  std::vector<std::uint32_t> seeds;
  if (const char* one = std::getenv("CVV_SYNC_MODEL_SEED")) {
    if (GetParam() == 0) seeds.push_back(static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10)));
  } else {
    for (int n = GetParam(); n < trials_total(); n += kShards)
      seeds.push_back(kBaseSeed + static_cast<std::uint32_t>(n));
  }
  ModelTally sum;
  for (auto seed : seeds) {
    Trial trial(server, a, b, clock, seed);
    const ModelTally t = trial.run();
    sum.add(t);
    std::printf("[MODEL] seed %u: %s\n", seed, t.text().c_str());
    if (!t.clean()) {
      for (const auto& n : trial.notes) std::printf("[MODEL]   %s\n", n.c_str());
      ADD_FAILURE() << "seed " << seed << " fails: " << t.text() << "\nreplay: CVV_SYNC_MODEL_SEED=" << seed
                    << " integration_tests --gtest_filter='SyncModel/*'\n"
                    << lines.dump();
    }
  }
  std::printf("[MODEL] shard %d, %zu trials: %s\n", GetParam(), seeds.size(), sum.text().c_str());
  std::fflush(stdout);
  EXPECT_EQ(sum.lost, 0);
  EXPECT_EQ(sum.resurrected, 0);
  EXPECT_EQ(sum.duplicated, 0);
  EXPECT_EQ(sum.diverged, 0);
  EXPECT_EQ(sum.overwritten, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, SyncModel, ::testing::Range(0, kShards));

}  // namespace
