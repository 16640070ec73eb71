// The cash-book categories the cash-book suites seed, and the local date they book on.
#pragma once

#include <ctime>
#include <string>

namespace cvv::test::kas_fixture {

inline constexpr const char* kNota = "k-nota";
inline constexpr const char* kOp = "k-op";
inline constexpr const char* kPeron = "k-peron";

inline std::string today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

}  // namespace cvv::test::kas_fixture
