/*
 * Checks the system commands in two ways: formatting, checksum, device id and system info are
 * called as plain functions, while the data directory and server address go by command name
 * through a Dispatcher built over a Runtime and a Services. Answers and error texts are compared
 * word for word, so rewording a message breaks a test. The system info test changes the process
 * environment and puts it back at the end.
 */
#include "helpers/dispatch.hpp"
#include "helpers/test_host.hpp"
#include "helpers/test_services.hpp"
#include "interface/commands/system.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

namespace {

using namespace cvv;
using namespace cvv::interface::system;
using test::call;

// Ties go to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2. Grouping follows
// rounding, as 999.5 becomes 1.000, and the minus sign does not count as a digit, so -100 gets no
// dot. The sign survives rounding to zero: -0.4 reads "Rp -0".
TEST(FormatMoney, RoundsTiesToEvenAndGroupsDigits) {
  const std::pair<double, const char*> cases[] = {
      {1234567.89, "Rp 1.234.568"},
      {1000, "Rp 1.000"},
      {-1500, "Rp -1.500"},
      {-100, "Rp -100"},
      {-123456, "Rp -123.456"},
      {0, "Rp 0"},
      {0.5, "Rp 0"},
      {1.5, "Rp 2"},
      {2.5, "Rp 2"},
      {999.5, "Rp 1.000"},
      {-0.4, "Rp -0"},
      {-100000, "Rp -100.000"},
      {-1000000, "Rp -1.000.000"},
      {1e21, "Rp 1.000.000.000.000.000.000.000"},
      {999, "Rp 999"},
  };
  for (auto [amount, text] : cases) EXPECT_EQ(format_money(amount), text) << amount;
}

TEST(Checksum, IsSipHash13WithZeroKeysOverTheTextAndAnEndMark) {
  // Fixed answers pin the algorithm itself, so swapping the hash fails here even if the new one is
  // just as consistent.
  EXPECT_EQ(calculate_checksum("abc"), "ef09e0f4895a251d");
  EXPECT_EQ(calculate_checksum(""), "30406ea523c53def");
  EXPECT_EQ(calculate_checksum("abc"), calculate_checksum("abc"));
  // Inputs across the 8-byte block boundary still give lower-case hex without leading zeros.
  for (std::size_t n = 0; n < 40; ++n) {
    auto h = calculate_checksum(std::string(n, 'x'));
    EXPECT_TRUE(std::regex_match(h, std::regex("[1-9a-f][0-9a-f]{0,15}"))) << h;
  }
}

TEST(DeviceId, IsDevicePlusAFreshUuidV4) {
  std::set<std::string> seen;
  // The group starting with 4 carries the UUID version, and the one starting with 8, 9, a or b the
  // variant. The prefix takes 7 characters and the UUID 36, hence the 43 below.
  const std::regex shape("device-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (int i = 0; i < 100; ++i) {
    auto id = generate_device_id();
    EXPECT_EQ(id.size(), 43u);
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(SystemInfo, NamesTheBuildTargetAndTheHostWhenKnown) {
  const char* saved_c = std::getenv("COMPUTERNAME");
  const char* saved_h = std::getenv("HOSTNAME");
  // The values are copied because later setenv and unsetenv calls may invalidate what getenv
  // returned. The old pointers are afterwards only tested for null, to tell an unset variable from
  // an empty one.
  std::string keep_c = saved_c ? saved_c : "", keep_h = saved_h ? saved_h : "";
  unsetenv("COMPUTERNAME");
  unsetenv("HOSTNAME");
  auto info = get_system_info();
  EXPECT_EQ(info.size(), 3u);
  EXPECT_EQ(info["os"], "linux");
  EXPECT_EQ(info["family"], "unix");
  setenv("HOSTNAME", "kantor-2", 1);
  EXPECT_EQ(get_system_info()["hostname"], "kantor-2");
  // With both variables set, COMPUTERNAME wins over HOSTNAME.
  setenv("COMPUTERNAME", "KASIR", 1);
  EXPECT_EQ(get_system_info()["hostname"], "KASIR");
  if (saved_c) setenv("COMPUTERNAME", keep_c.c_str(), 1);
  else unsetenv("COMPUTERNAME");
  if (saved_h) setenv("HOSTNAME", keep_h.c_str(), 1);
  else unsetenv("HOSTNAME");
}

TEST(AppDataDir, AnswersTheHostsDirectoryOrItsFailure) {
  // Locals are destroyed in reverse order, so the directory outlives the host, and both outlive
  // the dispatcher.
  test::TempDir dir;
  test::TestHost host(dir.path());
  Runtime rt{1, 1};
  Services services;
  test::attach_host(services, host);
  commands::Dispatcher d{rt, services};
  EXPECT_EQ(call(d, "get_app_data_dir", "{}").value, dir.path().string());
  // The same dispatcher has just answered with the path, so this also shows that the host is asked
  // again on a later call. Backup and database size need the directory too and pass on the same
  // error.
  host.fail_app_data_dir(true);
  EXPECT_EQ(call(d, "get_app_data_dir", "{}").error, "Failed to get app data dir: unknown path");
  EXPECT_EQ(call(d, "backup_database", "{}").error, "Failed to get app data dir: unknown path");
  EXPECT_EQ(call(d, "get_database_size", "{}").error, "Failed to get app data dir: unknown path");
}

TEST(ApiBaseUrl, AnswersTheConfiguredServer) {
  Runtime rt{1, 1};
  Services services;
  services.env.api_base_url = "https://server.example:8443/api";
  commands::Dispatcher d{rt, services};
  EXPECT_EQ(call(d, "get_api_base_url", "{}").value, "https://server.example:8443/api");
}

}  // namespace
