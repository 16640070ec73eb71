/*
 * Checks how a command name finds its entry, how JSON arguments are decoded, and how results and
 * failures come back to the caller. The first tests use the dispatcher built without a table
 * argument; the DispatcherTasks tests pass kTestTable, whose small functions expose threads,
 * exceptions and injected services. Most calls go through the helper, which returns the value,
 * error text, kind and number of answers together, while one test builds ipc::Call itself to watch
 * the responder directly. The last test examines the command table: its names, their uniqueness
 * and which commands run immediately.
 */
#include "commands/dispatcher.hpp"
#include "helpers/dispatch.hpp"
#include "helpers/test_host.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace cvv;
using test::call;

// The dispatcher is constructed from rt and services, so both are declared before it and are
// destroyed after it. GoogleTest builds a new fixture for each test, so no state carries over
// between them.
class DispatcherTest : public ::testing::Test {
 protected:
  Runtime rt{1, 4};
  Services services;
  commands::Dispatcher d{rt, services};
};

// One call with the exact error text it must give. The record test further down reuses it.
struct TextCase {
  const char* name;
  const char* args;
  const char* error;
};

// Texts are compared whole, so spacing and quoting count. Names match exactly: "format_money "
// keeps its trailing space, which puts two spaces before "not found". The integer
// 9223372036854775808 is one above the largest i64, so it is reported as an invalid value, while
// 1500.5 is an invalid type. For calculate_netto the error names the outer key `args`, even when
// the fault is in a field inside it.
TEST_F(DispatcherTest, RefusesWithTheExactTexts) {
  const TextCase cases[] = {
      {"Login", "{}", "Command Login not found"},
      {"format_money ", R"({"amount":1})", "Command format_money  not found"},
      {"FORMAT_MONEY", R"({"amount":1})", "Command FORMAT_MONEY not found"},
      {"format_mone", R"({"amount":1})", "Command format_mone not found"},
      {"masters_get_current_harga_tbs", "{}", "Command masters_get_current_harga_tbs not found"},
      {"", "{}", "Command  not found"},
      {"format_money", "{}",
       "invalid args `amount` for command `format_money`: command format_money missing required key amount"},
      {"format_money", R"({"amount":"12"})",
       R"(invalid args `amount` for command `format_money`: invalid type: string "12", expected f64)"},
      {"format_money", R"({"amount":null})",
       "invalid args `amount` for command `format_money`: invalid type: null, expected f64"},
      {"format_money", "[1000]",
       "invalid args `amount` for command `format_money`: command format_money missing required key amount"},
      {"calculate_margin", R"({"harga_kontrak":1,"harga_ke_supplier":1})",
       "invalid args `hargaKontrak` for command `calculate_margin`: command calculate_margin missing required key "
       "hargaKontrak"},
      // Only the first failing argument is reported.
      {"calculate_margin", R"({"hargaKontrak":"a","hargaKeSupplier":"b"})",
       R"(invalid args `hargaKontrak` for command `calculate_margin`: invalid type: string "a", expected f64)"},
      {"calculate_margin", R"({"hargaKontrak":1})",
       "invalid args `hargaKeSupplier` for command `calculate_margin`: command calculate_margin missing required key "
       "hargaKeSupplier"},
      {"calculate_reflas_preview",
       R"({"bruto":5000,"gradingPersen":2,"hargaTbs":1500.5,"insentifHarga":0,"beratBrondolan":0,"hargaBrondolan":0})",
       "invalid args `hargaTbs` for command `calculate_reflas_preview`: invalid type: floating point `1500.5`, "
       "expected i64"},
      {"calculate_reflas_preview",
       R"({"bruto":5000,"gradingPersen":2,"hargaTbs":9223372036854775808,"insentifHarga":0,"beratBrondolan":0,"hargaBrondolan":0})",
       "invalid args `hargaTbs` for command `calculate_reflas_preview`: invalid value: integer "
       "`9223372036854775808`, expected i64"},
      {"calculate_netto", R"({"args":{"bruto":1000}})",
       "invalid args `args` for command `calculate_netto`: missing field `gradingPersen`"},
      {"calculate_netto", R"({"args":{"bruto":1000,"gradingPersen":2,"bruto":5}})",
       "invalid args `args` for command `calculate_netto`: duplicate field `bruto`"},
      {"calculate_netto", R"({"args":null})",
       "invalid args `args` for command `calculate_netto`: invalid type: null, expected struct CalculateNettoArgs"},
      {"calculate_checksum", R"({"data":5})",
       "invalid args `data` for command `calculate_checksum`: invalid type: integer `5`, expected a string"},
      {"backup_database", R"({"backupPath":7})",
       "invalid args `backupPath` for command `backup_database`: invalid type: integer `7`, expected a string"},
  };
  for (const auto& c : cases) {
    auto a = call(d, c.name, c.args);
    EXPECT_FALSE(a.ok) << c.name << " " << c.args;
    EXPECT_EQ(a.error, c.error) << c.name << " " << c.args;
    // A refusal must answer exactly once, just like a success; the text alone would not show a
    // second answer.
    EXPECT_EQ(a.answers, 1) << c.name;
  }
}

TEST_F(DispatcherTest, AbsentAndNullOptionalsAreTheSameAndUnknownMembersAreIgnored) {
  EXPECT_EQ(call(d, "calculate_saldo_after", R"({"saldoSekarang":1000.4})").value, 1000);
  EXPECT_EQ(call(d, "calculate_saldo_after", R"({"saldoSekarang":1000.4,"debit":null,"kredit":null})").value, 1000);
  EXPECT_EQ(call(d, "format_money", R"({"amount":1000,"app":"evil","extra":[1,2,3]})").value, "Rp 1.000");
  // With the other amounts zero, 2 percent off 5000 leaves 4900, and 4900 times 1500 is 7350000.
  // The same command with 1500.5 is refused above, so hargaTbs has to be written as an integer
  // here.
  EXPECT_EQ(
      call(
          d, "calculate_reflas_preview",
          R"({"bruto":5000,"gradingPersen":2,"hargaTbs":1500,"insentifHarga":0,"beratBrondolan":0,"hargaBrondolan":0})")
          .value["nilaiReflas"],
      7350000);
}

// A bytes payload has no members, so looking up a key in it fails with a text of its own instead
// of "missing required key". A command without arguments looks up nothing and still succeeds.
TEST_F(DispatcherTest, BytesPayloadRefusesKeysButNotArgumentlessCommands) {
  auto a = test::call_payload(d, "format_money", ipc::Bytes{1, 2, 3});
  EXPECT_EQ(a.error,
            "invalid args `amount` for command `format_money`: command format_money expected a value for key amount "
            "but the IPC call used a bytes payload");
  auto b = test::call_payload(d, "get_system_info", ipc::Bytes{1, 2, 3});
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.value["os"], "linux");
}

TEST_F(DispatcherTest, ImmediateCommandsAnswerBeforeDispatchReturnsAndUnknownNamesAreLeftUnanswered) {
  int answers = 0;
  // The responder only counts. A plain int is enough because an immediate command answers on this
  // thread, before dispatch returns.
  ipc::Call known{"format_money", *json::parse(R"({"amount":1})"), {}, ipc::Responder([&](ipc::Result) { ++answers; })};
  EXPECT_TRUE(d.dispatch(known));
  EXPECT_EQ(answers, 1);

  int unknown_answers = 0;
  {
    ipc::Call unknown{
        "nope", json::Document(json::Json::object()), {}, ipc::Responder([&](ipc::Result) { ++unknown_answers; })};
    // A false return leaves the reply with the caller, who must still answer it. That is why the
    // call stays usable and is answered below with the not_found error.
    EXPECT_FALSE(d.dispatch(unknown));
    EXPECT_EQ(unknown_answers, 0);
    EXPECT_FALSE(unknown.reply.answered());
    unknown.reply(std::unexpected(commands::Dispatcher::not_found(unknown.name)));
  }
  // Counted after the block has destroyed the call, so an additional answer sent on destruction
  // would show up as 2.
  EXPECT_EQ(unknown_answers, 1);
}

// A table of our own shows how tasks and failures are handled, independent of real commands.
std::atomic<int> g_running{0};
// Read by the overlap test, the only one whose "slow" calls get past argument decoding and run the
// function.
std::atomic<int> g_peak{0};

// Stays inside the body for ms milliseconds so that concurrent calls have time to meet. g_running
// goes up on entry and down after the sleep, so it counts the bodies in progress.
int slow_task(std::int64_t ms) {
  int now = ++g_running;
  g_peak = std::max(g_peak.load(), now);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  --g_running;
  return static_cast<int>(ms);
}
// The return type could carry an error, but this throws instead, so the test covers the path where
// an exception becomes the answer.
std::expected<int, std::string> throwing_task() { throw std::runtime_error("disk on fire"); }
// A thread id has no direct conversion to a string, so it is streamed; the test formats its own id
// the same way before comparing.
std::string thread_of_immediate() {
  std::ostringstream os;
  os << std::this_thread::get_id();
  return os.str();
}
void nothing() {}
// The services are the dispatcher's own, given without a key wherever they stand.
std::string data_dir_of(std::string prefix, Services& services, std::int64_t n) {
  // Without a data_dir service the word "none" takes the place of the folder: prefix "at " and n 7
  // would give "at none7".
  auto dir = services.data_dir ? services.data_dir->app_data_dir() : std::unexpected(std::string("none"));
  return prefix + (dir ? dir->string() : dir.error()) + std::to_string(n);
}

// A record as the whole argument object: its members are the keys; a coded error answers its sentence.
struct Transfer {
  std::string notaId;
  double jumlah = 0;
  // An absent key and an explicit null both leave this empty, and transfer then prints "-".
  std::optional<std::string> catatan;
};
// The order listed here is the order in which members are read and described: notaId becomes
// args[0] and catatan args[2]. Reordering the list changes which bad member is reported first.
CVV_RECORD(Transfer, notaId, jumlah, catatan)

Result<std::string> transfer(Services&, const Transfer& t) {
  // This check runs only after the whole record has been decoded, so a negative amount gives this
  // sentence without the "invalid args" prefix, and the kind "refused".
  if (t.jumlah < 0) return fail(Error::refused("Jumlah tidak boleh negatif"));
  // The cast drops the fraction, so 5 prints as "5" and not as "5.000000".
  return t.notaId + ":" + std::to_string(static_cast<int>(t.jumlah)) + ":" + t.catatan.value_or("-");
}

// The table is sorted at compile time, so entries may be listed in any order. Keys are given in
// parameter order with Services skipped: "prefix" and "n" belong to the first and third parameters
// of data_dir_of. The transfer entry lists no keys because its record supplies them.
constexpr auto kTestTable = commands::sorted_table(std::array{
    commands::task<&transfer>("transfer"),
    commands::task<&data_dir_of, "prefix", "n">("dir_of"),
    commands::task<&slow_task, "ms">("slow"),
    commands::task<&throwing_task>("throws"),
    commands::immediate<&thread_of_immediate>("where"),
    commands::task<&nothing>("nothing"),
});

TEST(DispatcherTasks, GiveTheirServicesWithoutAKey) {
  Runtime rt{1, 2};
  test::TempDir dir;
  test::TestHost host(dir.path());
  Services services;
  // Services holds only a pointer, so host has to outlive the calls; it is declared before
  // services and the dispatcher and therefore destroyed after them.
  services.data_dir = &host;
  commands::Dispatcher d{rt, services, kTestTable};
  auto a = call(d, "dir_of", R"({"prefix":"at ","n":7})");
  ASSERT_TRUE(a.ok) << a;
  EXPECT_EQ(a.value, "at " + dir.path().string() + "7");
  // The services take no key: only the two keyed arguments are described.
  const auto* entry = d.find("dir_of");
  // An ASSERT stops the test here, before a null entry would be dereferenced. The size check
  // protects the indexing below in the same way.
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->args.size(), 2u);
  EXPECT_EQ(entry->args[0].key, "prefix");
  EXPECT_EQ(entry->args[1].key, "n");
  EXPECT_EQ(call(d, "dir_of", R"({"prefix":"x"})").error,
            "invalid args `n` for command `dir_of`: command dir_of missing required key n");
}

TEST(DispatcherTasks, ARecordIsReadKeyByKeyAndACodedErrorAnswersItsSentence) {
  Runtime rt{1, 2};
  Services services;
  commands::Dispatcher d{rt, services, kTestTable};
  // The unknown member "extra" is ignored for records just as it is for keyed arguments.
  EXPECT_EQ(call(d, "transfer", R"({"notaId":"N1","jumlah":5,"catatan":"ok","extra":1})").value, "N1:5:ok");
  EXPECT_EQ(call(d, "transfer", R"({"notaId":"N1","jumlah":5,"catatan":null})").value, "N1:5:-");
  EXPECT_EQ(call(d, "transfer", R"({"notaId":"N1","jumlah":5})").value, "N1:5:-");
  const TextCase cases[] = {
      {"transfer", R"({"jumlah":5})",
       "invalid args `notaId` for command `transfer`: command transfer missing required key notaId"},
      // Members are read in declared order and the first that fails is the answer.
      {"transfer", R"({"notaId":1,"jumlah":"x"})",
       "invalid args `notaId` for command `transfer`: invalid type: integer `1`, expected a string"},
      {"transfer", R"({"notaId":"N1","jumlah":5,"catatan":7})",
       "invalid args `catatan` for command `transfer`: invalid type: integer `7`, expected a string"},
      {"transfer", R"({"notaId":"N1","jumlah":-1})", "Jumlah tidak boleh negatif"},
  };
  // The last row decodes without trouble; its error comes from transfer itself.
  for (const auto& c : cases) EXPECT_EQ(call(d, c.name, c.args).error, c.error) << c.args;
  // A record argument is read by its own keys, so a bytes payload fails at notaId, the first of
  // them, and no enclosing argument is named.
  EXPECT_EQ(test::call_payload(d, "transfer", ipc::Bytes{1}).error,
            "invalid args `notaId` for command `transfer`: command transfer expected a value for key notaId but the "
            "IPC call used a bytes payload");
  const auto* entry = d.find("transfer");
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->args.size(), 3u);
  EXPECT_EQ(entry->args[0].key, "notaId");
  EXPECT_EQ(entry->args[2].key, "catatan");
  // The description keeps the optional apart from the required members, so a reader of the table
  // can tell that catatan may be left out.
  EXPECT_EQ(entry->args[2].shape->kind, commands::Shape::Kind::Optional);
  ASSERT_NE(entry->answer, nullptr);
  // The function returns Result<std::string>, but the described answer is the string inside it.
  EXPECT_EQ(entry->answer->kind, commands::Shape::Kind::String);
}

// The page decides by the kind, so every failed answer carries one: the use case's own, a bad
// argument, an unknown name, or a fault of the program.
TEST(DispatcherTasks, EveryFailedAnswerCarriesItsKind) {
  Runtime rt{1, 2};
  Services services;
  commands::Dispatcher d{rt, services, kTestTable};
  struct KindCase {
    const char* name;
    const char* args;
    const char* kind;
  };
  // The two invalid_argument rows cover a missing record member and a keyed argument of the wrong
  // type. In neither case does the function run.
  const KindCase cases[] = {
      {"transfer", R"({"notaId":"N1","jumlah":-1})", "refused"},
      {"transfer", R"({"jumlah":5})", "invalid_argument"},
      {"slow", R"({"ms":"x"})", "invalid_argument"},
      {"throws", "{}", "internal"},
      {"no_such_command", "{}", "not_found"},
  };
  for (const auto& c : cases) {
    auto a = call(d, c.name, c.args);
    EXPECT_FALSE(a.ok) << c.name;
    EXPECT_EQ(a.kind, c.kind) << c.name << " " << a;
  }
}

TEST(DispatcherTasks, RunSideBySideEachAnsweredOnceAndFailuresBecomeTexts) {
  Runtime rt{1, 4};
  Services services;
  commands::Dispatcher d{rt, services, kTestTable};
  std::vector<std::thread> callers;
  // Sized before the threads start, so the vector does not grow while they run and each thread
  // writes only its own element without a lock.
  std::vector<test::Answer> answers(4);
  // The index is captured by value because the loop changes it while earlier threads are still
  // running; the rest is captured by reference and outlives the joins below.
  for (int i = 0; i < 4; ++i) callers.emplace_back([&, i] { answers[i] = call(d, "slow", R"({"ms":200})"); });
  // Joining first makes the answers written by the threads visible here.
  for (auto& t : callers) t.join();
  for (const auto& a : answers) {
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.answers, 1);
  }
  EXPECT_GE(g_peak.load(), 2) << "two calls of one task command should overlap";

  auto thrown = call(d, "throws");
  EXPECT_EQ(thrown.error, "disk on fire");
  // A function returning void answers JSON null, which is still a success.
  EXPECT_EQ(call(d, "nothing").value, nullptr);
  EXPECT_EQ(call(d, "slow", R"({"ms":"x"})").error,
            R"(invalid args `ms` for command `slow`: invalid type: string "x", expected i64)");

  std::ostringstream me;
  me << std::this_thread::get_id();
  EXPECT_EQ(call(d, "where").value, me.str()) << "immediate commands run on the calling thread";
}

TEST(CommandTable, NamesAreSnakeCaseUniqueAndTheImmediateSetIsFixed) {
  std::set<std::string> immediate;
  std::set<std::string> all;
  for (const auto& e : commands::command_table()) {
    // insert reports false in second when the name is already in the set, so a duplicate fails
    // here.
    EXPECT_TRUE(all.insert(std::string(e.name)).second) << e.name;
    // The emptiness test comes first because front() on an empty name is undefined.
    EXPECT_TRUE(!e.name.empty() && e.name.front() >= 'a' && e.name.front() <= 'z') << e.name;
    for (char c : e.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << e.name;
    if (e.mode == commands::Mode::Immediate) immediate.insert(std::string(e.name));
  }
  const std::set<std::string> expected = {
      "format_money",          "get_system_info",        "get_app_data_dir",      "calculate_checksum",
      "generate_device_id",    "backup_database",        "calculate_netto",       "calculate_margin",
      "calculate_nota_totals", "calculate_nilai_reflas", "calculate_kredit_sisa", "calculate_saldo_after",
      "validate_saldo_cukup",  "calculate_tax",          "calculate_ba_totals",   "calculate_reflas_preview"};
  // Comparing whole sets fails both ways: when a command becomes immediate without being listed,
  // and when a listed one stops being immediate.
  EXPECT_EQ(immediate, expected);
  Runtime rt{1, 1};
  Services services;
  commands::Dispatcher d{rt, services};
  // Each name in the table must also be found through a dispatcher built without a table argument,
  // which ties its lookup to the table checked above.
  for (const auto& name : all) EXPECT_NE(d.find(name), nullptr) << name;
}

}  // namespace
