// The lookup the reconciliation screen reads of one BA, and the body of a manual link.
#include "application/berita_acara/berita_acara.hpp"

#include <gtest/gtest.h>

namespace {

using namespace cvv;
using json::Json;
namespace ba_uc = application::berita_acara;

// Wraps the item list in a minimal BA and hands back the whole record, because
// compute_ba_items_status writes its map into the object it is given instead of returning it.
Json with_status(const char* items) {
  Json ba = {{"id", "B1"}, {"items", Json::parse(items)}};
  ba_uc::compute_ba_items_status(ba);
  return ba;
}

// An entry is filed under the item's id and again under its noReflas when that is not empty, so
// one linked item gives two equal entries. The two keys differ on empty text: an empty noReflas
// adds no key, while an empty id still gives the key "". Statuses match by exact lower case, so
// "MATCHED" yields nothing.
TEST(BaItemsStatus, EveryItemShapeGivesItsEntryOrNone) {
  const struct {
    const char* name;
    const char* items;
    // Fields without a usable source are left out, except reflasNoReflasPrevious, which is present
    // even as null. reflasTanggal takes the reflas's own date first (2025-01-03 over the weighing
    // day 2025-01-01) and falls back to tanggalTimbang.
    const char* map;  // the expected baItemsStatus
  } cases[] = {
      {"empty list", "[]", "{}"},
      {"pending, missing, null, number and capitals are skipped",
       R"([{"id":"a","statusMatch":"pending"},{"id":"b"},{"id":"c","statusMatch":null},{"id":"d","statusMatch":3},
           {"id":"e","noReflas":"R-1","statusMatch":"MATCHED"}])",
       "{}"},
      {"not found without reflas: its own day only",
       R"([{"id":"a","statusMatch":"not_found","tanggalTimbang":"2025-01-02"}])",
       R"({"a":{"status":"not_found","reflasTanggal":"2025-01-02","reflasNoReflasPrevious":null}})"},
      {"a linked reflas gives every field, netto as a float",
       R"([{"id":"a1","noReflas":"R-9","statusMatch":"matched","reflasId":"r1","tanggalTimbang":"2025-01-01",
            "reflas":{"netto":1200,"supplier":{"nama":"Budi"},"tanggalReflas":"2025-01-03","noReflas":"R-9",
                      "ptId":"P","ptNama":"PT A","millId":"M","millKode":"K","millNama":"Mill","noReflasPrevious":"R-8"}}])",
       R"({"a1":{"status":"matched","nettoSistem":1200.0,"reflasId":"r1","reflasSupplierNama":"Budi",
                 "reflasTanggal":"2025-01-03","reflasNoReflas":"R-9","reflasPtId":"P","reflasPtNama":"PT A",
                 "reflasMillId":"M","reflasMillKode":"K","reflasMillNama":"Mill","reflasNoReflasPrevious":"R-8"},
           "R-9":{"status":"matched","nettoSistem":1200.0,"reflasId":"r1","reflasSupplierNama":"Budi",
                 "reflasTanggal":"2025-01-03","reflasNoReflas":"R-9","reflasPtId":"P","reflasPtNama":"PT A",
                 "reflasMillId":"M","reflasMillKode":"K","reflasMillNama":"Mill","reflasNoReflasPrevious":"R-8"}})"},
      {"netto as text is left out, a number previous copied",
       R"([{"id":"a","noReflas":"","statusMatch":"similar","reflas":{"netto":"1200","noReflasPrevious":7}}])",
       R"({"a":{"status":"similar","reflasNoReflasPrevious":7}})"},
      {"reflas not an object counts as missing", R"([{"id":"a","statusMatch":"wrong_date","reflas":"x","reflasId":5}])",
       R"({"a":{"status":"wrong_date","reflasNoReflasPrevious":null}})"},
      {"a shared number: the later item wins, each id its own",
       R"([{"id":"a","noReflas":"R-1","statusMatch":"matched"},{"id":"b","noReflas":"R-1","statusMatch":"not_match"},
           "x",{"noReflas":"R-2","statusMatch":"mismatch","id":""}])",
       R"({"a":{"status":"matched","reflasNoReflasPrevious":null},"b":{"status":"not_match","reflasNoReflasPrevious":null},
           "R-1":{"status":"not_match","reflasNoReflasPrevious":null},"":{"status":"mismatch","reflasNoReflasPrevious":null},
           "R-2":{"status":"mismatch","reflasNoReflasPrevious":null}})"},
  };
  for (const auto& c : cases) {
    const Json ba = with_status(c.items);
    // Must stop the test here: reading a missing key through [] on a const Json is undefined.
    ASSERT_TRUE(ba.contains("baItemsStatus")) << c.name;
    EXPECT_EQ(ba["baItemsStatus"], Json::parse(c.map)) << c.name;
  }
  // JSON numbers compare by value, so 1200 equals 1200.0 and the table above would pass with an
  // integer; the stored type needs its own check.
  const Json a = with_status(R"([{"id":"a","statusMatch":"matched","reflas":{"netto":1200}}])");
  EXPECT_TRUE(a["baItemsStatus"]["a"]["nettoSistem"].is_number_float());
}

TEST(BaItemsStatus, ARecordWithoutAnItemListIsLeftAsItIsAndAnOldMapIsReplaced) {
  // The last text is an array, not a record: the call has to leave that alone too, without
  // throwing.
  for (const char* text : {R"({"id":"B"})", R"({"id":"B","items":null})", R"({"id":"B","items":{"a":1}})", "[1]"}) {
    Json ba = Json::parse(text);
    const Json before = ba;
    ba_uc::compute_ba_items_status(ba);
    EXPECT_EQ(ba, before) << text;
  }
  // An empty list still counts as a list, so the map is rebuilt from nothing and "old" disappears;
  // with items null or absent the record would stay untouched.
  Json cached = {{"items", Json::array()}, {"baItemsStatus", {{"old", 1}}}};
  ba_uc::compute_ba_items_status(cached);
  EXPECT_EQ(cached["baItemsStatus"], Json::object());
}

TEST(ManualLinkBody, TheCorrectionFlagIsSentOnlyWhenTrue) {
  // Unset and false must give the same body, with no updateNoReflasToBA key at all rather than a
  // false one.
  const std::optional<bool> flags[] = {std::nullopt, false, true};
  for (const auto& flag : flags) {
    const Json body = ba_uc::manual_link_body({"B1", "I1", "R1", flag});
    Json match = {{"itemId", "I1"}, {"reflasId", "R1"}, {"statusMatch", "matched"}};
    if (flag.value_or(false)) match["updateNoReflasToBA"] = true;
    // Even a single link travels as a one-element array under "matches".
    EXPECT_EQ(body, (Json{{"matches", Json::array({match})}}));
  }
}

}  // namespace
