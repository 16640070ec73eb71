// Users, roles, the permission catalogue and the grants through the command dispatch, against the
// stand-in over loopback with the local copy in a real SQLite file: what the server decides,
// what the local copy and the queue hold afterwards, and what reaches the server once queued.
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/token_manager/session_store.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;

namespace {

constexpr const char* kOwnAccount = "Anda tidak bisa mengubah role atau status akun Anda sendiri.";

class Administration : public test::SignedInClient {
 public:
  // Hides the free function of the same name, hence the qualified call inside. Arguments travel as
  // JSON text, as the dispatcher takes them.
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // A failed query marks the test as failed but still returns an empty list, so callers check the
  // size before they index.
  db::Rows rows(const std::string& sql, db::Params params = {}) {
    auto r = db::db_select_helper(svc_.store(), sql, std::move(params));
    EXPECT_TRUE(r) << r.error();
    return r ? *r : db::Rows{};
  }
  // The assertion leaves just this helper, not the test that called it; a caller that must stop
  // has to ask HasFatalFailure.
  void exec(const std::string& sql, db::Params params = {}) {
    auto r = db::db_execute_helper(svc_.store(), sql, std::move(params));
    ASSERT_TRUE(r) << r.error();
  }
  void fail_next(const std::string& path, int status) {
    ASSERT_FALSE(server_->control({{"action", "fail_next"}, {"path", path}, {"status", status}}).is_null());
  }
  // The first value() opens the read's result and the second the optional in it; without a
  // signed-in user the second throws.
  std::string own_id() { return svc_.s.session->read("current_user_id").value().value(); }

  // A role R held by nobody with permission P granted, a second permission Q, and a user U; all
  // on the server and in the local copy.
  struct Fixture {
    std::string user = "11111111-1111-4111-a111-111111111111";
    std::string role = "22222222-2222-4222-a222-222222222222";
    std::string permission = "33333333-3333-4333-a333-333333333333";
    std::string other = "44444444-4444-4444-a444-444444444444";
  } f_;

  // Needs an online session that holds user:manage, because the records are made through the
  // commands themselves. It leaves one grant in the local copy, permission on role, while other
  // stays ungranted.
  void prepare() {
    // The ids are fixed and one test may prepare many times on the same file, so marks, grants and
    // queue rows of an earlier round have to go first.
    for (const char* t : {"users", "roles", "permissions", "role_permissions", "sync_queue"})
      exec(std::string("DELETE FROM ") + t);
    ASSERT_TRUE(call("save_role", {{"data",
                                    {{"id", f_.role},
                                     {"name", "Kepala Gudang"},
                                     {"slug", "kepala-gudang"},
                                     {"isActive", true},
                                     {"isSystem", false}}}})
                    .ok);
    // Both permissions share the module gudang, under which get_permissions later groups them.
    for (const auto& [id, slug] : {std::pair{f_.permission, "gudang:read"}, std::pair{f_.other, "gudang:write"}}) {
      auto saved =
          call("save_permission", {{"data", {{"id", id}, {"name", slug}, {"slug", slug}, {"module", "gudang"}}}});
      ASSERT_TRUE(saved.ok) << saved.error;
    }
    auto granted = call("assign_permission_to_role", {{"roleId", f_.role}, {"permissionId", f_.permission}});
    ASSERT_TRUE(granted.ok) << granted.error;
    auto user = call("save_user", {{"data",
                                    {{"id", f_.user},
                                     {"username", "gudang1"},
                                     {"nama", "Petugas Gudang"},
                                     {"password", "rahasia-1"},
                                     {"roleIds", Json::array()}}}});
    ASSERT_TRUE(user.ok) << user.error;
    // The local row is written by hand so that delete_user has something to mark as deleted.
    exec("INSERT INTO users (id, username, nama) VALUES (?, 'gudang1', 'Petugas Gudang')", {f_.user});
    // Proves that the grant reached the local copy too; the later comparisons start from this
    // single link.
    ASSERT_EQ(rows("SELECT id FROM role_permissions").size(), 1u);
  }

  // Counts rows whatever their status, so zero means that nothing was queued at all.
  std::size_t queued() { return rows("SELECT id FROM sync_queue").size(); }
};

// One of the three deletes or the two grant commands, and how its local trace reads.
struct Command {
  const char* name;
  // Arguments, path, record and data are functions because they are built from the ids of the
  // running test's fixture.
  std::function<Json(const Administration*)> args;
  std::function<std::string(const Administration*)> path;
  const char* table;  // of the queue row
  // For a grant this is the role id and the permission id joined by an underscore, as the queue
  // names the link.
  std::function<std::string(const Administration*)> record;
  const char* operation;
  // The deletes put the time into their data; the grant commands ignore it.
  std::function<Json(const Administration*, const std::string& when)> data;
  // Null where the text of the server's answer is not compared.
  const char* server_message;
  const char* queued_message;
};

// Runs five commands in six situations, thirty rounds in one test. A change belongs in the local
// copy when the server accepted it, or when the server could not be reached and the change was
// queued. A refusal, an ended session or a queue that takes no rows must leave the local copy as
// it was.
TEST_F(Administration, DeletesAndGrantsChangeTheLocalCopyOnlyWhenTheServerCannotBeReached) {
  auto fx = [](const Administration* t) { return t->f_; };
  const Command commands[] = {
      {"delete_user",
       [&](auto t) {
         return Json{{"userId", fx(t).user}};
       },
       [&](auto t) { return "/users/" + fx(t).user; }, "users", [&](auto t) { return fx(t).user; }, "DELETE",
       [&](auto t, const std::string& when) {
         return Json{{"deletedAt", when}, {"id", fx(t).user}};
       },
       "User deleted successfully via API", "User deleted locally (queued for sync)"},
      {"delete_role",
       [&](auto t) {
         return Json{{"roleId", fx(t).role}};
       },
       [&](auto t) { return "/roles/" + fx(t).role; }, "roles", [&](auto t) { return fx(t).role; }, "DELETE",
       [&](auto t, const std::string& when) {
         return Json{{"deletedAt", when}, {"id", fx(t).role}};
       },
       "Role deleted successfully via API", "Role deleted locally (queued for sync)"},
      {"delete_permission",
       [&](auto t) {
         // Uses the ungranted permission, since the server refuses to delete one that a role still
         // holds.
         return Json{{"permissionId", fx(t).other}};
       },
       [&](auto t) { return "/permissions/" + fx(t).other; }, "permissions", [&](auto t) { return fx(t).other; },
       "DELETE",
       [&](auto t, const std::string& when) {
         return Json{{"deletedAt", when}, {"id", fx(t).other}};
       },
       "Permission deleted successfully via API", "Permission deleted locally (queued for sync)"},
      {"assign_permission_to_role",
       [&](auto t) {
         return Json{{"roleId", fx(t).role}, {"permissionId", fx(t).other}};
       },
       [&](auto t) { return "/roles/" + fx(t).role + "/permissions"; }, "role_permissions",
       [&](auto t) { return fx(t).role + "_" + fx(t).other; }, "INSERT",
       [&](auto t, const std::string&) {
         // The insert carries the permission alone, while the removal below names the role as
         // well.
         return Json{{"permissionId", fx(t).other}};
       },
       nullptr, "Permission assigned locally (queued for sync)"},
      {"remove_permission_from_role",
       [&](auto t) {
         return Json{{"roleId", fx(t).role}, {"permissionId", fx(t).permission}};
       },
       [&](auto t) { return "/roles/" + fx(t).role + "/permissions/" + fx(t).permission; }, "role_permissions",
       [&](auto t) { return fx(t).role + "_" + fx(t).permission; }, "DELETE",
       [&](auto t, const std::string&) {
         return Json{{"permissionId", fx(t).permission}, {"roleId", fx(t).role}};
       },
       "Permission removed successfully via API", "Permission removed locally (queued for sync)"},
  };
  // The local trace of a command: the deleted mark of the row, or the grants of the role.
  auto trace = [&](const Command& c) -> std::string {
    const std::string table = c.table;
    if (table == "role_permissions") {
      std::string out;
      // With one grant the text is a single id and a semicolon; an assignment makes it two ids and
      // a removal makes it empty. The sort keeps the comparison independent of row order.
      for (const auto& r : rows("SELECT id FROM role_permissions ORDER BY id")) out += r["id"].get<std::string>() + ";";
      return out;
    }
    auto r = rows("SELECT deleted_at FROM \"" + table + "\" WHERE id = ?", {c.record(this)});
    // An unmarked row reads as null and a marked one as its quoted time, so the text can be
    // compared with the time in the queue.
    return r.empty() ? "missing" : r[0]["deleted_at"].dump();
  };

  enum class Way { Accepted, Forbidden, Conflict, SessionEnded, Unreachable, QueueBroken };
  for (const auto& c : commands) {
    for (Way way :
         {Way::Accepted, Way::Forbidden, Way::Conflict, Way::SessionEnded, Way::Unreachable, Way::QueueBroken}) {
      // The number is the position in Way: 0 is Accepted, 4 is Unreachable and 5 is QueueBroken.
      SCOPED_TRACE(std::string(c.name) + " way " + std::to_string(static_cast<int>(way)));
      // The framework runs this once per test, but every round needs a wiped server, a connected
      // transport and a new sign-in, above all after the round that expired the tokens.
      SetUp();
      // The monitor would keep the previous case's offline answer for a few seconds.
      ASSERT_TRUE(svc_.s.network->check_and_update());
      prepare();
      // An assertion that fails inside prepare ends prepare alone, so the test has to stop itself.
      if (HasFatalFailure()) return;
      // Taken after the records exist and before the disturbance, so a difference later comes from
      // the command.
      const std::string before = trace(c);
      switch (way) {
        case Way::Accepted: break;
        case Way::Forbidden: fail_next(c.path(this), 403); break;
        case Way::Conflict: fail_next(c.path(this), 409); break;
        case Way::SessionEnded: ASSERT_FALSE(server_->control({{"action", "expire_tokens"}}).is_null()); break;
        // Only the transport is cut here. The monitor was asked just before and is not asked
        // again, unlike in the offline tests further down.
        case Way::Unreachable: transport_->down_ = true; break;
        case Way::QueueBroken:
          transport_->down_ = true;
          // The trigger aborts every insert into the queue, so a local change made together with
          // it has to be undone as well.
          exec("CREATE TRIGGER no_queue BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'queue full'); END");
          break;
      }
      auto r = call(c.name, c.args(this));
      // The connection is needed no longer, because the checks below read SQLite and the answer
      // already received.
      transport_->down_ = false;
      switch (way) {
        case Way::Accepted:
          ASSERT_TRUE(r.ok) << r.error;
          if (c.server_message) {
            EXPECT_EQ(r.value["message"], c.server_message);
          }
          EXPECT_NE(trace(c), before);
          // The server already has the change, so a queue row would send it a second time.
          EXPECT_EQ(queued(), 0u);
          break;
        case Way::Forbidden:
        case Way::Conflict:
        case Way::SessionEnded:
          // The server did answer in these three cases, so the command must report the failure
          // instead of falling back to the queue as it does when offline.
          EXPECT_FALSE(r.ok);
          if (way == Way::SessionEnded) {
            EXPECT_EQ(r.error, "SESSION_EXPIRED");
          }
          EXPECT_EQ(trace(c), before);
          EXPECT_EQ(queued(), 0u);
          break;
        case Way::Unreachable: {
          ASSERT_TRUE(r.ok) << r.error;
          EXPECT_EQ(r.value["message"], c.queued_message);
          EXPECT_NE(trace(c), before);
          auto q = rows("SELECT table_name, operation, record_id, data, status FROM sync_queue");
          // Checked before indexing: one command leaves exactly one row.
          ASSERT_EQ(q.size(), 1u);
          EXPECT_EQ(q[0]["table_name"], c.table);
          EXPECT_EQ(q[0]["operation"], c.operation);
          EXPECT_EQ(q[0]["record_id"], c.record(this));
          EXPECT_EQ(q[0]["status"], "pending");
          const Json data = Json::parse(q[0]["data"].get<std::string>());
          std::string when;
          // Grants carry no time and are compared with when left empty. For a delete, the time is
          // taken from the queued data and must equal the mark in the table.
          if (std::string(c.table) != "role_permissions") {
            when = data.value("deletedAt", "");
            EXPECT_EQ(trace(c), Json(when).dump());  // one time for the mark and the queued change
          }
          // Compares the whole object, so an extra or missing key fails too.
          EXPECT_EQ(data, c.data(this, when));
          break;
        }
        case Way::QueueBroken:
          EXPECT_FALSE(r.ok);
          EXPECT_EQ(trace(c), before);
          // The database file lives for the whole test, so a trigger left behind would break the
          // queue for the next command's rounds.
          exec("DROP TRIGGER no_queue");
          EXPECT_EQ(queued(), 0u);
          break;
      }
    }
  }
}

// The records are made as owner, then staff, who lacks the right, tries every write. Getting the
// same refusal for malformed arguments as for good ones shows that the right is checked before the
// input.
TEST_F(Administration, EveryWriteNeedsUserManageBeforeAnythingElse) {
  prepare();
  sign_in_as("staff");
  // Sets the request counts back, so the zeros below speak for these writes and not for the
  // preparation.
  ASSERT_FALSE(server_->control({{"action", "reset"}}).is_null());
  const std::string refusal =
      "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: user:manage";
  // Arguments the command would refuse on their own: the right is judged first.
  const std::pair<const char*, Json> writes[] = {
      {"save_user", {{"data", Json::array()}}},
      {"delete_user", {{"userId", ""}}},
      {"save_role", {{"data", nullptr}}},
      {"delete_role", {{"roleId", f_.role}}},
      {"save_permission", {{"data", "x"}}},
      {"delete_permission", {{"permissionId", ""}}},
      {"assign_permission_to_role", {{"roleId", f_.role}, {"permissionId", f_.other}}},
      {"remove_permission_from_role", {{"roleId", f_.role}, {"permissionId", f_.permission}}},
  };
  for (const auto& [name, args] : writes) {
    auto r = call(name, args);
    EXPECT_EQ(r.error, refusal) << name;
  }
  // No request for the role arrived, so the refusal was made before the server was asked to change
  // it.
  EXPECT_EQ(server_->count("/roles/" + f_.role), 0);
  EXPECT_EQ(server_->count("/roles/" + f_.role + "/permissions"), 0);
  EXPECT_EQ(queued(), 0u);
  EXPECT_EQ(rows("SELECT id FROM role_permissions").size(), 1u);
  // NULL and an empty string both stand for a row that is not deleted.
  EXPECT_EQ(rows("SELECT id FROM roles WHERE deleted_at IS NOT NULL AND deleted_at <> ''").size(), 0u);
}

TEST_F(Administration, AnOfflineGrantMadeTwiceLeavesOneLink) {
  prepare();
  // The monitor is asked again right after the switch, so the commands start out knowing that the
  // server is gone.
  transport_->down_ = true;
  (void)svc_.network().check_and_update();
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(call("assign_permission_to_role", {{"roleId", f_.role}, {"permissionId", f_.other}}).ok);
  // The second grant succeeds as well but finds the link in place and adds no row.
  EXPECT_EQ(rows("SELECT id FROM role_permissions WHERE permission_id = ?", {f_.other}).size(), 1u);
}

TEST_F(Administration, TheServerRefusesARoleInUseAndAPermissionStillGranted) {
  prepare();
  // The role needs a holder first, because prepare gives it to nobody and the server would then
  // delete it.
  ASSERT_TRUE(call("save_user", {{"data", {{"id", f_.user}, {"roleIds", Json::array({f_.role})}}}}).ok);
  auto role = call("delete_role", {{"roleId", f_.role}});
  EXPECT_FALSE(role.ok);
  EXPECT_EQ(role.error, "Role masih dipakai oleh user");
  auto permission = call("delete_permission", {{"permissionId", f_.permission}});
  EXPECT_EQ(permission.error, "Permission masih diberikan ke role");
  EXPECT_EQ(queued(), 0u);
  // Bad input is refused by the server and nothing is stored.
  struct Case {
    const char* command;
    Json data;
  };
  // Each entry breaks one rule: a slug with a space, a name or username of 101 characters, an
  // unknown role, a password of 5 characters, or the username that prepare already took. The other
  // passwords have 6 characters, so they are not the reason for the refusal.
  const Case cases[] = {
      {"save_role", {{"id", "r-bad"}, {"name", "Bad"}, {"slug", "Bad Slug"}}},
      {"save_role", {{"id", "r-long"}, {"name", std::string(101, 'a')}, {"slug", "long"}}},
      {"save_user",
       {{"id", "u-bad"}, {"username", "x"}, {"nama", "X"}, {"password", "123456"}, {"roleIds", Json::array({"nope"})}}},
      {"save_user", {{"id", "u-short"}, {"username", "y"}, {"nama", "Y"}, {"password", "12345"}}},
      {"save_user", {{"id", "u-long"}, {"username", std::string(101, 'u')}, {"nama", "Y"}, {"password", "123456"}}},
      {"save_user", {{"id", "u-twice"}, {"username", "gudang1"}, {"nama", "Y"}, {"password", "123456"}}},
  };
  for (const auto& c : cases) {
    auto r = call(c.command, {{"data", c.data}});
    EXPECT_FALSE(r.ok) << c.data.dump();
  }
  EXPECT_TRUE(rows("SELECT id FROM roles WHERE id IN ('r-bad', 'r-long')").empty());
  EXPECT_EQ(queued(), 0u);
  // An array is turned down with a message about its shape, before its fields matter.
  EXPECT_EQ(call("save_user", {{"data", Json::array()}}).error, "Data must be an object");
}

TEST_F(Administration, NobodyChangesTheRolesOrStatusOfTheirOwnAccount) {
  const std::string me = own_id();
  // An empty role list is still a change of roles, so it is refused like any other.
  EXPECT_EQ(call("save_user", {{"data", {{"id", me}, {"roleIds", Json::array()}}}}).error, kOwnAccount);
  // The status is spelled is_active here and isActive elsewhere in these tests; the rule has to
  // catch this spelling too.
  EXPECT_EQ(call("save_user", {{"data", {{"id", me}, {"is_active", false}}}}).error, kOwnAccount);
  EXPECT_EQ(call("delete_user", {{"userId", me}}).error, kOwnAccount);
  // A change that names neither roles nor status is allowed on the user's own account.
  auto renamed = call("save_user", {{"data", {{"id", me}, {"nama", "Pemilik Baru"}}}});
  ASSERT_TRUE(renamed.ok) << renamed.error;
  auto listed = call("get_users", {{"id", me}});
  ASSERT_TRUE(listed.ok) << listed.error;
  // Read back from the list to show that the refused changes left no trace and the rename kept the
  // roles. The list must not carry the password hash either.
  EXPECT_EQ(listed.value[0]["roles"], Json::array({"owner"}));
  EXPECT_TRUE(listed.value[0]["isActive"].get<bool>());
  EXPECT_FALSE(listed.value[0].contains("passwordHash"));

  // A user without roles stays without when renamed.
  prepare();
  // The request leaves roleIds out, which must not be taken as a wish to give the user a role.
  ASSERT_TRUE(call("save_user", {{"data", {{"id", f_.user}, {"nama", "Nama Baru"}}}}).ok);
  auto user = call("get_users", {{"id", f_.user}});
  ASSERT_TRUE(user.ok) << user.error;
  EXPECT_EQ(user.value[0]["roles"], Json::array());
  EXPECT_EQ(user.value[0]["nama"], "Nama Baru");
}

TEST_F(Administration, UserListFiltersAndAPasswordResetSignsIn) {
  prepare();
  auto active = call("get_users", {{"filters", {{"isActive", false}, {"page", 1}, {"limit", 10}}}});
  ASSERT_TRUE(active.ok) << active.error;
  // The accounts are active, so a filter for inactive ones finds nothing.
  EXPECT_TRUE(active.value.empty());
  auto found = call("get_users", {{"filters", {{"search", "gudang"}}}});
  ASSERT_EQ(found.value.size(), 1u);
  EXPECT_EQ(found.value[0]["username"], "gudang1");
  ASSERT_TRUE(call("save_user", {{"data", {{"id", f_.user}, {"password", "sandi-baru-9"}}}}).ok);
  // This replaces the owner's session with that of gudang1, so no administration command may
  // follow in this test.
  auto in = call("login", {{"username", "gudang1"}, {"password", "sandi-baru-9"}});
  EXPECT_TRUE(in.ok) << in.error;
  // Looks for both the new password and the one from prepare in every captured log line.
  for (const auto& line : logs_.lines()) {
    EXPECT_EQ(line.find("sandi-baru-9"), std::string::npos) << line;
    EXPECT_EQ(line.find("rahasia-1"), std::string::npos) << line;
  }
}

TEST_F(Administration, TheCatalogueForARoleIsReadWithTwoRequests) {
  prepare();
  // Without this the requests of prepare would be part of the counts compared below.
  ASSERT_FALSE(server_->control({{"action", "reset"}}).is_null());
  auto got = call("get_permissions", {{"filters", {{"limit", 1000}, {"isActive", true}}}, {"roleId", f_.role}});
  ASSERT_TRUE(got.ok) << got.error;
  const Json& gudang = got.value["gudang"];
  ASSERT_EQ(gudang.size(), 2u);
  // Both permissions are listed, but just the one granted in prepare carries the mark.
  for (const auto& p : gudang) EXPECT_EQ(p["isAssigned"].get<bool>(), p["id"] == f_.permission) << p.dump();
  EXPECT_GE(got.value.size(), 10u);  // the vocabulary's modules
  EXPECT_EQ(server_->count("/permissions"), 1);
  EXPECT_EQ(server_->count("/roles/" + f_.role + "/permissions"), 1);
  // A role the server does not know marks nothing and fails nothing.
  auto unknown = call("get_permissions", {{"roleId", "a/b?c%"}});
  ASSERT_TRUE(unknown.ok) << unknown.error;
  EXPECT_FALSE(unknown.value["gudang"][0]["isAssigned"].get<bool>());
  // The slash becomes %2F, the question mark %3F and the percent sign %25; sent raw, the first
  // would split the path and the second would begin a query.
  EXPECT_EQ(server_->count("/roles/a%2Fb%3Fc%25/permissions"), 1);  // one encoded path segment
}

TEST_F(Administration, OfflineChangesReachTheServerAtTheNextSync) {
  prepare();
  const std::string spare = "55555555-5555-4555-a555-555555555555";
  // Created while online so that the server has something to delete later. It is a separate role
  // because the grants below still need the fixture's own.
  ASSERT_TRUE(call("save_role", {{"data", {{"id", spare}, {"name", "Sementara"}, {"slug", "sementara"}}}}).ok);
  transport_->down_ = true;
  (void)svc_.network().check_and_update();
  ASSERT_TRUE(call("delete_role", {{"roleId", spare}}).ok);
  ASSERT_TRUE(call("assign_permission_to_role", {{"roleId", f_.role}, {"permissionId", f_.other}}).ok);
  ASSERT_TRUE(call("remove_permission_from_role", {{"roleId", f_.role}, {"permissionId", f_.permission}}).ok);
  // One row each for the deleted role, the new grant and the removed grant.
  EXPECT_EQ(queued(), 3u);

  // The monitor is asked again here too, otherwise the sync could still work from its offline
  // answer.
  transport_->down_ = false;
  (void)svc_.network().check_and_update();
  auto synced = call("trigger_sync");
  ASSERT_TRUE(synced.ok) << synced.error;
  // Rows may remain under another status; what counts is that none is waiting, under way or
  // failed.
  EXPECT_TRUE(rows("SELECT id FROM sync_queue WHERE status IN ('pending', 'syncing', 'failed')").empty());

  auto roles = call("get_roles", {{"filters", {{"withPermissions", true}, {"limit", 100}}}});
  ASSERT_TRUE(roles.ok) << roles.error;
  bool spare_listed = false;
  for (const auto& r : roles.value) spare_listed = spare_listed || r["id"] == spare;
  EXPECT_FALSE(spare_listed);
  auto marks = call("get_permissions", {{"roleId", f_.role}});
  ASSERT_TRUE(marks.ok) << marks.error;
  // The marks are the reverse of what prepare set: other is now granted and permission is not.
  for (const auto& p : marks.value["gudang"]) EXPECT_EQ(p["isAssigned"].get<bool>(), p["id"] == f_.other) << p.dump();
}

// Counts requests to /auth/me to see when a check goes to the server. Sending an array as data is
// a cheap probe: it passes the rights check and then fails on its shape, so nothing is changed.
TEST_F(Administration, ARightsCheckAsksTheServerOnceWhileItsVerdictIsFresh) {
  prepare();
  ASSERT_FALSE(server_->control({{"action", "reset"}}).is_null());
  // Two checks, one question: the second finds the first verdict.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(call("save_role", {{"data", Json::array()}}).error, "Data must be an object");
  EXPECT_EQ(server_->count("/auth/me"), 1);
  ASSERT_TRUE(call("save_permission", {{"data", {{"id", f_.other}, {"name", "Tulis Gudang"}}}}).ok);
  // The save itself still ran on the first verdict, so the count stays at 1; the verdict is
  // dropped after the change.
  EXPECT_EQ(server_->count("/auth/me"), 1);
  // The client's own change of the catalogue may change the user's rights: the next check asks.
  EXPECT_FALSE(call("save_role", {{"data", Json::array()}}).ok);
  EXPECT_EQ(server_->count("/auth/me"), 2);
  // Another user's session misses the verdict.
  sign_in_as("staff");
  auto staff = call("save_role", {{"data", {{"id", f_.role}, {"name", "Gudang"}}}});
  EXPECT_NE(staff.error.find("user:manage"), std::string::npos) << staff.error;
}

// The catalogue with a role's marks and a warm rights check answer what their figures are taken
// on (bench/administration_bench.cpp): a warm check refuses without asking the server again.
TEST_F(Administration, CatalogueReadAndWarmRightsCheckAnswer) {
  prepare();
  auto catalogue = call("get_permissions", {{"roleId", f_.role}});
  ASSERT_TRUE(catalogue.ok) << catalogue.error;
  EXPECT_FALSE(catalogue.value.empty());
  EXPECT_EQ(call("save_role", {{"data", Json::array()}}).error, "Data must be an object");
  // The call above has made the verdict fresh. The counter was not reset, so the five calls are
  // measured against this value.
  const long asked = server_->count("/auth/me");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(call("save_role", {{"data", Json::array()}}).error, "Data must be an object");
  EXPECT_EQ(server_->count("/auth/me"), asked);
}

// The id of the server's record whose `slug` is `slug`, under a list path.
std::string server_id(api::ApiClient& api, const std::string& path, const std::string& slug) {
  // Gives an empty string when the list cannot be read or no slug matches, so callers check for
  // that before they use the id.
  auto list = api.get_list(path);
  if (list && list->data && list->data->is_array())
    for (const auto& r : *list->data)
      if (r.value("slug", "") == slug) return r.value("id", "");
  return {};
}

constexpr const char* kNoUserManage =
    "Anda tidak memiliki permission untuk melakukan aksi ini. Permission yang dibutuhkan: user:manage";
// Compared as part of the error text, not as the whole of it.
constexpr const char* kLastAdministrator = "minimal satu user aktif harus tetap memiliki permission user:manage";

// The only holder of user:manage cannot lose it by any door: taking it from the role, switching
// the permission or the role off; and the change is refused whole, with nothing applied.
TEST_F(Administration, NoChangeLeavesTheBusinessWithoutAnAdministrator) {
  auto& api = svc_.api();
  const std::string owner_role = server_id(api, "/roles", "owner");
  // The large limit keeps the wanted permission from falling outside the first page of the list.
  const std::string manage = server_id(api, "/permissions?limit=1000", "user:manage");
  ASSERT_FALSE(owner_role.empty());
  ASSERT_FALSE(manage.empty());
  auto revoked = call("remove_permission_from_role", {{"roleId", owner_role}, {"permissionId", manage}});
  ASSERT_FALSE(revoked.ok);
  EXPECT_NE(revoked.error.find(kLastAdministrator), std::string::npos) << revoked.error;
  // These two go straight to the server instead of through a command, so the refusal is the
  // server's own.
  for (const auto& [path, body] : {std::pair{"/permissions/" + manage, Json{{"isActive", false}}},
                                   std::pair{"/roles/" + owner_role, Json{{"isActive", false}}}}) {
    auto r = api.put(path, body);
    ASSERT_FALSE(r) << path;
    EXPECT_NE(r.error().text.find(kLastAdministrator), std::string::npos) << r.error().text;
  }
  auto me = api.get("/auth/me");
  ASSERT_TRUE(me && me->data);
  // The quotes are part of the search, so a longer name that merely contains user:manage does not
  // match.
  EXPECT_NE((*me->data)["permissions"].dump().find("\"user:manage\""), std::string::npos);
  EXPECT_TRUE(call("get_users", {{"filters", {{"page", 1}, {"limit", 10}}}}).ok);
}

// Rights follow the server: once another user administers, the owner's user:manage is taken
// away; the next online check refuses and reseals, and offline the right is gone too.
TEST_F(Administration, ARevokedRightIsRefusedOnlineAndThenOffline) {
  prepare();
  auto& api = svc_.api();
  const std::string owner_role = server_id(api, "/roles", "owner");
  const std::string manage = server_id(api, "/permissions?limit=1000", "user:manage");
  // A second administrator has to exist first: the role gets the right here and the user gets the
  // role next. Otherwise the server would refuse the removal below as taking the last one.
  ASSERT_TRUE(call("assign_permission_to_role", {{"roleId", f_.role}, {"permissionId", manage}}).ok);
  ASSERT_TRUE(call("save_user", {{"data", {{"id", f_.user}, {"roleIds", Json::array({f_.role})}}}}).ok);

  struct Row {
    const char* cmd;
    Json args;
  };
  // The same commands run three times: allowed now, refused after the removal, and refused again
  // offline.
  const Row rows[] = {
      {"update_company_profile", {{"data", {{"nama", "CV. ORVI VARLO"}}}}},
      {"get_email_configuration", Json::object()},
      {"db_select", {{"query", "SELECT id FROM users"}, {"params", Json::array()}}},
  };
  // The call in the message runs just when the expectation fails, to show the error.
  for (const auto& r : rows) EXPECT_TRUE(call(r.cmd, r.args).ok) << r.cmd << ": " << call(r.cmd, r.args).error;

  auto revoked = call("remove_permission_from_role", {{"roleId", owner_role}, {"permissionId", manage}});
  ASSERT_TRUE(revoked.ok) << revoked.error;
  EXPECT_EQ(call("update_approval_settings", {{"data", {{"requiredApprovals", 1}}}}).error, kNoUserManage);
  // No new sign-in comes between the removal and this check, so the session already open must lose
  // the right.
  for (const auto& r : rows) EXPECT_EQ(call(r.cmd, r.args).error, kNoUserManage) << r.cmd << " online";

  // The server cannot be asked from here on, so the refusals come from what the client stored
  // during the online check.
  transport_->down_ = true;
  (void)svc_.network().check_and_update();
  for (const auto& r : rows) EXPECT_EQ(call(r.cmd, r.args).error, kNoUserManage) << r.cmd << " offline";
  // Offline only the refusal itself is required of this command, not its text.
  EXPECT_FALSE(call("update_approval_settings", {{"data", {{"requiredApprovals", 1}}}}).ok);
}

}  // namespace
