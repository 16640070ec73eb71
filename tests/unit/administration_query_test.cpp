// The queries of the user, role and permission lists: which filter members reach the server,
// in the server's order and in which form, one table per list.
#include "application/administration/administration.hpp"

#include <gtest/gtest.h>

using namespace cvv;
using json::Json;
namespace admin = application::administration;

namespace {

struct Case {
  const char* filters;  // null: no filters
  const char* endpoint;
};

// The array is taken by reference so that its length is deduced, and a table can grow without a
// count to keep in step. The whole endpoint is compared as text, so order, encoding and dropped
// members are all checked at once.
template <std::size_t N>
void check(std::span<const application::FilterKey> keys, const char* base, const Case (&cases)[N]) {
  for (const auto& c : cases) {
    // A null pointer leaves the optional empty, while the text "null" becomes a JSON null inside
    // it. These are different inputs, and the tables expect the bare path for both.
    std::optional<Json> filters;
    if (c.filters) filters = Json::parse(c.filters);
    EXPECT_EQ(application::list_endpoint(base, keys, filters), c.endpoint) << (c.filters ? c.filters : "none");
  }
}

TEST(AdministrationQuery, UsersListSendsItsFiltersInTheServersOrder) {
  // An empty search is dropped but an empty role is sent as "role=". Values of the wrong kind,
  // such as a negative page, a limit of 1.5 or the text "2", are left out without an error.
  const Case cases[] = {
      {R"({"isActive": true, "role": "admin", "search": "a b", "limit": 10, "page": 2})",
       "/users?page=2&limit=10&search=a%20b&role=admin&isActive=true"},
      {R"({"isActive": false})", "/users?isActive=false"},
      {R"({"isActive": "yes", "page": -1, "limit": 1.5})", "/users"},
      {R"({"page": "2"})", "/users"},
      {R"({"search": ""})", "/users"},
      {R"({"role": ""})", "/users?role="},
      {R"({"role": "a/b?c"})", "/users?role=a%2Fb%3Fc"},
      {R"([1, 2])", "/users"},
      {"null", "/users"},
      {nullptr, "/users"},
  };
  check(admin::kUserFilters, "/users", cases);
}

TEST(AdministrationQuery, RolesListSendsItsFiltersInTheServersOrder) {
  // Page 0 is sent, as zero counts as a value, while withPermissions goes out only when true. The
  // base has no leading slash and is kept that way.
  const Case cases[] = {
      {R"({"isActive": true, "limit": 100})", "roles?limit=100&isActive=true"},
      {R"({"withPermissions": true, "limit": 100})", "roles?limit=100&withPermissions=true"},
      {R"({"withPermissions": false})", "roles"},
      {R"({"page": 0})", "roles?page=0"},
      {R"({"page": 1.5, "limit": "10"})", "roles"},
      {R"({"search": "", "sortBy": ""})", "roles?sortBy="},
      {R"({"search": "a b&c", "sortOrder": "desc"})", "roles?search=a%20b%26c&sortOrder=desc"},
      {"null", "roles"},
  };
  check(admin::kRoleFilters, "roles", cases);
}

TEST(AdministrationQuery, PermissionCatalogueNarrowsOnlyOnAnExplicitFalse) {
  // Here true adds nothing, and a limit of 1000 passes through without a cap.
  const Case cases[] = {
      {R"({"isActive": true})", "/permissions"},
      {R"({"isActive": false})", "/permissions?isActive=false"},
      {R"({"page": 2, "limit": "10", "search": "", "module": ""})", "/permissions?page=2&module="},
      {R"({"page": -1, "limit": 1000, "isActive": true})", "/permissions?limit=1000"},
      {R"({"module": "kas", "search": "a b&c"})", "/permissions?search=a%20b%26c&module=kas"},
      {nullptr, "/permissions"},
  };
  check(admin::kPermissionFilters, "/permissions", cases);
}

TEST(AdministrationQuery, TheCatalogueIsGroupedByModuleAndMarkedFromTheRolesList) {
  // The 7 is skipped, a missing or non-string module goes to "other", and an empty module keeps a
  // group of its own.
  const Json list = Json::parse(R"([
    {"id": "p1", "slug": "nota:read", "module": "nota"},
    7,
    {"id": "p2", "slug": "kas:allocate", "module": "kas"},
    {"id": "p3", "slug": "x:y"},
    {"id": 4, "slug": "n:m", "module": 9},
    {"id": "p5", "slug": "e:f", "module": ""},
    {"id": "p6", "slug": "nota:approve", "module": "nota", "isAssigned": true}
  ])");
  // The number 4 appears in both lists yet stays unmarked, because only text ids are matched; the
  // 3 is ignored.
  const Json held = Json::parse(R"([{"id": "p2"}, {"id": "p6"}, 3, {"id": 4}])");
  const Json marked = admin::group_catalogue(list, held);
  EXPECT_EQ(
      marked.dump(),
      R"({"":[{"id":"p5","isAssigned":false,"module":"","slug":"e:f"}],)"
      R"("kas":[{"id":"p2","isAssigned":true,"module":"kas","slug":"kas:allocate"}],)"
      R"("nota":[{"id":"p1","isAssigned":false,"module":"nota","slug":"nota:read"},)"
      R"({"id":"p6","isAssigned":true,"module":"nota","slug":"nota:approve"}],)"
      R"("other":[{"id":"p3","isAssigned":false,"slug":"x:y"},{"id":4,"isAssigned":false,"module":9,"slug":"n:m"}]})");
  // Without a role nothing is marked, and the server's own mark stays as sent.
  const Json plain = admin::group_catalogue(list, std::nullopt);
  EXPECT_FALSE(plain["nota"][0].contains("isAssigned"));
  EXPECT_TRUE(plain["nota"][1]["isAssigned"].get<bool>());
  // An input that is not an array gives an empty object.
  EXPECT_EQ(admin::group_catalogue(Json::object(), std::nullopt), Json::object());
}

}  // namespace
