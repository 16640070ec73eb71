// The permission catalogue read with a role's marks through the command dispatch, beside the bare
// GET /permissions it is made of; and a warm rights check (a write refused locally right after
// the check, so only the check is timed) beside one GET /auth/me, the request a cold check makes.
// Against the stand-in over loopback, signed in as the owner.
#include "commands/dispatcher.hpp"
#include "helpers/standin.hpp"
#include "helpers/test_services.hpp"
#include "infrastructure/api/client.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

using namespace cvv;
using json::Json;

namespace {

constexpr const char* kBenchRole = "22222222-2222-4222-a222-222222222222";

struct SignedInOwner {
  test::Standin& server = test::Standin::shared();
  test::TestServices svc{{.url = server.url(), .online = true}};
  commands::Dispatcher dispatcher{runtime(), svc.s};
  std::string error = svc.error;

  SignedInOwner() {
    log::set_sink([](log::Stream, std::string_view) {});
    if (server.url().empty()) error = "stand-in did not start";
    if (!error.empty()) return;
    server.control({{"action", "wipe"}});
    if (auto ready = svc.sign_in_with_server_schema("owner", test::Standin::kPassword); !ready) {
      error = ready.error();
      return;
    }
    auto role = call(
        "save_role",
        {{"data", {{"id", kBenchRole}, {"name", "Kepala Gudang"}, {"slug", "kepala-gudang"}, {"isActive", true}}}});
    if (!role.first) error = "save_role: " + role.second;
  }
  ~SignedInOwner() { log::set_sink(nullptr); }

  // {answered ok, the answer's text or error}.
  std::pair<bool, std::string> call(const std::string& name, const Json& args) {
    auto done = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    auto answer = done->get_future();
    auto doc = json::parse(args.dump());
    if (!doc) return {false, "bad arguments"};
    ipc::Call c{name, std::move(*doc), "main", ipc::Responder([done](ipc::Result r) {
                  try {
                    done->set_value(r ? std::pair{true, std::move(*r)} : std::pair{false, std::move(r.error())});
                  } catch (const std::future_error&) {
                    // answered twice: the first answer counts
                  }
                })};
    dispatcher.handle(std::move(c));
    if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return {false, "no answer"};
    return answer.get();
  }
};

SignedInOwner& owner() {
  static SignedInOwner o;
  return o;
}

void BM_CatalogueWithRoleMarks(benchmark::State& state) {
  auto& o = owner();
  if (!o.error.empty()) return state.SkipWithError(o.error.c_str());
  for (auto _ : state)
    if (!o.call("get_permissions", {{"roleId", kBenchRole}}).first) state.SkipWithError("get_permissions failed");
}
BENCHMARK(BM_CatalogueWithRoleMarks)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline of the one above.
void BM_BareGetPermissions(benchmark::State& state) {
  auto& o = owner();
  if (!o.error.empty()) return state.SkipWithError(o.error.c_str());
  for (auto _ : state)
    if (!o.svc.s.api->get("/permissions")) state.SkipWithError("GET /permissions failed");
}
BENCHMARK(BM_BareGetPermissions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarmRightsCheck(benchmark::State& state) {
  auto& o = owner();
  if (!o.error.empty()) return state.SkipWithError(o.error.c_str());
  (void)o.call("save_role", {{"data", Json::array()}});  // the verdict is fresh from here on
  for (auto _ : state)
    if (o.call("save_role", {{"data", Json::array()}}).first) state.SkipWithError("the bad role was taken");
}
BENCHMARK(BM_WarmRightsCheck)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Baseline of the one above: the request a cold check makes.
void BM_GetAuthMe(benchmark::State& state) {
  auto& o = owner();
  if (!o.error.empty()) return state.SkipWithError(o.error.c_str());
  for (auto _ : state)
    if (!o.svc.s.api->get("/auth/me")) state.SkipWithError("GET /auth/me failed");
}
BENCHMARK(BM_GetAuthMe)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
