// Statements on the test's local database that must succeed.
#pragma once

#include "infrastructure/database/sql_helpers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace cvv::test {

// Both helpers turn a database error into a test failure that shows its text. ASSERT_TRUE leaves
// only exec_ok, so the calling test goes on.
inline void exec_ok(db::Pool& store, const std::string& sql, db::Params params = {}) {
  auto r = db::db_execute_helper(store, sql, std::move(params));
  ASSERT_TRUE(r) << r.error();
}

// ASSERT_TRUE needs a void function, so a failure here is recorded and gives empty rows.
inline db::Rows select_ok(db::Pool& store, const std::string& sql, db::Params params = {}) {
  auto r = db::db_select_helper(store, sql, std::move(params));
  EXPECT_TRUE(r) << r.error();
  return r ? *r : db::Rows{};
}

}  // namespace cvv::test
