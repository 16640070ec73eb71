// The delivery read and the image upload through the command dispatch, against the stand-in over
// loopback: the query the read sends and what it answers online, offline and for one delivery;
// the upload to the server, into the pending photo store offline, and the texts it refuses.
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/photo_store/pending_photos.hpp"
#include "support/base64.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace cvv;
using json::Json;
namespace fs = std::filesystem;

namespace {

// Every test starts online with a signed-in client and an empty request log. The commands run
// through the dispatcher as they would for a page. What they did is then read from the answer, the
// requests the transport recorded, the server's own state and the files under the test's data
// directory. Being offline takes two things, a transport that fails and a monitor that has noticed
// it, and tests set them together or apart.
class ReflasCommands : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this check the next
    // lines would use members that were never set up. The log is emptied last, so the first sent()
    // of a test shows that test's requests and not those of the sign-in or the probe.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    (void)transport_->take_sent();
  }

  // The arguments travel as JSON text, so a missing key or a value of the wrong type reaches the
  // command's own argument check and comes back as the answer's error.
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // The flag makes requests fail and the check lets the monitor find that out. With the flag alone
  // the commands would still believe they are online, a state one upload test sets up on purpose.
  void go_offline() {
    transport_->down_ = true;
    (void)svc_.network().check_and_update();
  }
  // The server requests of the last call, without the monitor's.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    // Taking the requests empties the log, so each call returns only what was sent since the one
    // before. Probes are dropped because they belong to the monitor and not to the command under
    // test.
    for (auto& s : transport_->take_sent())
      if (!s.starts_with("GET /health")) out.push_back(std::move(s));
    return out;
  }
  // The id must be one letter and one digit, since the digit completes both the day and the
  // second: "R3" gives 2025-03-03 and 00:00:03.000Z. A higher number is therefore newer by
  // delivery date and by creation time, which the expected orders rely on. An id such as "R12"
  // would give the malformed day 2025-03-012.
  static Json delivery(const std::string& id, const std::string& no, const std::string& supplier,
                       const std::string& status) {
    return {{"id", id},
            {"noReflas", no},
            {"supplierId", supplier},
            {"millId", "M1"},
            {"tanggalReflas", "2025-03-0" + id.substr(1)},
            {"supir", "Joko"},
            {"bruto", 1000},
            {"status", status},
            {"createdAt", "2025-03-01T00:00:0" + id.substr(1) + ".000Z"}};
  }
  // Keeps the order of the answer, so comparing the result also checks the sorting. A row without
  // an id shows up as "?" in the failure text.
  static std::vector<std::string> ids(const Json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.value("id", "?"));
    return out;
  }
  // For answers whose order is not part of what is tested, such as offline reads.
  static std::vector<std::string> sorted_ids(const Json& rows) {
    auto out = ids(rows);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The content must already be Base64 text; it is passed on unchanged so that tests can also hand
  // over malformed text.
  Json upload(const std::string& name, const std::string& content, const std::string& type = "reflas") {
    return {{"imageType", type}, {"date", "2025-03-05"}, {"fileName", name}, {"fileContent", content}};
  }
  // Gives the server's whole sync state: "lastUpload" describes the latest upload and "uploads"
  // counts them. A count of 0 proves that nothing arrived.
  Json last_upload() { return server_->control({{"action", "sync_state"}})["data"]; }
  // Works out the path only. The folder need not exist, and its absence is how tests show that no
  // photo was ever kept.
  fs::path store_dir() { return pending_photos::folder(svc_.dir.path()); }
  // Binary mode keeps zero bytes and line ends as they are on disk, so photos can be compared byte
  // for byte.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(ReflasCommands, ListSendsTheFiltersInTheirOrderAndFallsBackToTheLocalCopy) {
  // R1 and R2 pass every filter below, and each other row fails exactly one: R3 the status, R4 the
  // search and R5 the supplier. A filter that was dropped would let its row through.
  seed(
      "reflas",
      Json::array({delivery("R1", "RF-25-101", "S1", "belum_dinota"), delivery("R2", "RF-25-102", "S1", "belum_dinota"),
                   delivery("R3", "RF-25-103", "S1", "dalam_nota"), delivery("R4", "XX-25-104", "S1", "belum_dinota"),
                   delivery("R5", "RF-25-105", "S2", "belum_dinota")}));
  // The last three entries must not reach the query: hasFoto is text instead of a boolean, supir
  // is blank and the last key is not known. The order written here does not matter, since the
  // request has an order of its own.
  const Json filters{{"status", "belum_dinota"}, {"supplierId", "S1"}, {"search", "rf-25"}, {"limit", 50},
                     {"hasFoto", "true"},        {"supir", " \t"},     {"unknown", 1}};
  auto online = call("get_reflas", {{"id", nullptr}, {"filters", filters}});
  ASSERT_TRUE(online.ok) << online.error;
  // Newest first, and "rf-25" finds "RF-25-101", so the search ignores case.
  EXPECT_EQ(ids(online.value), (std::vector<std::string>{"R2", "R1"}));
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /reflas?limit=50&search=rf-25&supplierId=S1&status=belum_dinota"}));
  EXPECT_TRUE(logs_.contains(
      "[REFLAS-QUERY] 🚀 API-FIRST endpoint: reflas?limit=50&search=rf-25&supplierId=S1&status=belum_dinota"));

  auto all = call("get_reflas");  // the whole list: the local copy now holds every delivery
  ASSERT_TRUE(all.ok) << all.error;
  EXPECT_EQ(all.value.size(), 5u);
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /reflas"}));
  EXPECT_TRUE(logs_.contains("[REFLAS-QUERY] ✨ API-FIRST: Get reflas called: id=None, filters=None"));

  go_offline();
  // Offline the search has no column to look in: status and supplier narrow, paging pages.
  auto offline = call("get_reflas", {{"filters", filters}});
  ASSERT_TRUE(offline.ok) << offline.error;
  // R4 is in the answer although "XX-25-104" does not match the search, because the search is not
  // applied offline. R3 still fails the status and R5 the supplier.
  EXPECT_EQ(sorted_ids(offline.value), (std::vector<std::string>{"R1", "R2", "R4"}));
  // Four rows have this status, R1, R2, R4 and R5, so pages of three hold three rows and then one.
  auto first = call("get_reflas", {{"filters", {{"status", "belum_dinota"}, {"page", 1}, {"limit", 3}}}});
  auto second = call("get_reflas", {{"filters", {{"status", "belum_dinota"}, {"page", 2}, {"limit", 3}}}});
  ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
  // Joining both pages and sorting the ids shows that the pages neither overlap nor skip a row,
  // without fixing the order in which the local copy gives them.
  Json both = first.value;
  both.insert(both.end(), second.value.begin(), second.value.end());
  EXPECT_EQ(first.value.size(), 3u);
  EXPECT_EQ(sorted_ids(both), (std::vector<std::string>{"R1", "R2", "R4", "R5"}));
}

TEST_F(ReflasCommands, TheServerAnswersTheFiltersOfTheScreens) {
  Json rows = Json::array({delivery("R1", "RF-1", "S1", "belum_dinota"), delivery("R2", "rf-2", "S1", "belum_dinota"),
                           delivery("R3", "RF-3", "S1", "lunas")});
  // Each row gets one mark the others lack: a photo, a reconciliation flag or another driver. The
  // rows without a field also show how its absence is read, for example isRekonsiliasi=false finds
  // R3 and R1, which have no such field at all.
  rows[0]["fotoReflas"] = "/uploads/a.jpg";
  rows[1]["isRekonsiliasi"] = true;
  rows[2]["supir"] = "Budi Ahmadi";
  seed("reflas", rows);
  // The ids stand in the order expected from the server. Without sortBy that is newest first, so
  // hasFoto=false gives R3 before R2; with tanggalReflas descending and a limit of 2, page 1 is R3
  // and R2.
  struct Case {
    Json filters;
    std::vector<std::string> ids;
  } cases[] = {
      {{{"search", "RF-2"}}, {"R2"}},
      {{{"search", "belum"}}, {}},  // the status is not searched
      {{{"search", "ahmadi"}}, {"R3"}},
      {{{"supir", "Budi Ahmadi"}}, {"R3"}},
      {{{"hasFoto", true}}, {"R1"}},
      {{{"hasFoto", false}}, {"R3", "R2"}},
      {{{"isRekonsiliasi", false}}, {"R3", "R1"}},
      {{{"paidToSupplier", false}, {"status", "belum_dinota"}}, {"R2", "R1"}},
      {{{"tanggalFrom", "2025-03-02"}, {"tanggalTo", "2025-03-02"}}, {"R2"}},
      {{{"sortBy", "tanggalReflas"}, {"sortOrder", "desc"}, {"limit", 2}, {"page", 1}}, {"R3", "R2"}},
      {{{"sortBy", "tanggalReflas"}, {"sortOrder", "asc"}}, {"R1", "R2", "R3"}},
  };
  for (const auto& c : cases) {
    auto got = call("get_reflas", {{"filters", c.filters}});
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(ids(got.value), c.ids) << c.filters.dump();
  }
  // Offline the local copy is compared with the values as typed, not as the path encoded them.
  go_offline();
  // The outer spaces are trimmed before the comparison while the inner one must match as a plain
  // space. R3 is found in the copy that the online reads above left behind.
  auto local = call("get_reflas", {{"filters", {{"supir", " Budi Ahmadi "}}}});
  ASSERT_TRUE(local.ok) << local.error;
  EXPECT_EQ(ids(local.value), (std::vector<std::string>{"R3"}));
}

TEST_F(ReflasCommands, OneDeliveryByIdIgnoresTheFiltersAndIsFoundOfflineWhenKept) {
  seed("reflas", Json::array({delivery("R1", "RF-1", "S1", "belum_dinota")}));
  // R1 has the status belum_dinota, so this filter would empty the answer if it were applied. The
  // answer is still a list, here of one row.
  auto one = call("get_reflas", {{"id", "R1"}, {"filters", {{"status", "lunas"}}}});
  ASSERT_TRUE(one.ok) << one.error;
  ASSERT_EQ(one.value.size(), 1u);
  EXPECT_EQ(one.value[0]["noReflas"], "RF-1");
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /reflas/R1"}));
  EXPECT_TRUE(logs_.contains("[REFLAS-QUERY] Single record mode: id=R1"));

  // An empty id is an id that finds nothing, unlike a null id, which asks for the list. It is
  // answered without a request; sent as a path it would be "/reflas/" and no longer name one
  // delivery.
  auto empty = call("get_reflas", {{"id", ""}});
  EXPECT_EQ(empty.error, "Record not found: reflas with id=");
  EXPECT_TRUE(sent().empty());

  go_offline();
  // The online read of R1 above left it in the local copy. R9 was never read, so offline it gets
  // the same error as a record that does not exist.
  auto kept = call("get_reflas", {{"id", "R1"}});
  ASSERT_TRUE(kept.ok) << kept.error;
  EXPECT_EQ(kept.value[0]["noReflas"], "RF-1");
  EXPECT_EQ(call("get_reflas", {{"id", "R9"}}).error, "Record not found: reflas with id=R9");
  EXPECT_EQ(call("get_reflas", {{"id", 7}}).error.rfind("invalid args `id` for command `get_reflas`", 0), 0u);
}

TEST_F(ReflasCommands, OnlineUploadSendsTheFormAndAnswersTheServersAddress) {
  // The name has a space and an upper-case ending, and the content starts with a byte outside
  // ASCII. One byte and the nine characters of "PNG-bytes" make the 10 bytes expected below.
  auto up = call("upload_image", upload("Nota 1.PNG", base64::encode("\x89PNG-bytes"), "nota"));
  ASSERT_TRUE(up.ok) << up.error;
  EXPECT_EQ(up.value["filename"], "Nota 1.PNG");  // the server names none
  EXPECT_TRUE(up.value["url"].get<std::string>().starts_with("/uploads/"));
  EXPECT_FALSE(up.value.contains("offline"));
  // Comparing the whole object also catches a field too many. The byte count shows that the server
  // received decoded content, since the Base64 text is 16 characters long.
  EXPECT_EQ(last_upload()["lastUpload"], (Json{{"type", "nota"},
                                               {"date", "2025-03-05"},
                                               {"fileName", "Nota 1.PNG"},
                                               {"contentType", "image/png"},
                                               {"bytes", 10}}));
  EXPECT_TRUE(logs_.contains("[UPLOAD-IMAGE] Starting upload: type=nota, date=2025-03-05, file=Nota 1.PNG"));
  EXPECT_TRUE(logs_.contains("[UPLOAD-IMAGE] Decoded 10 bytes"));
  EXPECT_TRUE(logs_.contains("[UPLOAD-IMAGE] ✅ Upload success - Response: "));
  EXPECT_FALSE(fs::exists(store_dir()));

  // A server that does not take it: the call fails and nothing is kept for later.
  ASSERT_FALSE(server_->control({{"action", "fail_next"}, {"path", "/upload/image"}, {"status", 500}}).is_null());
  // "QUJD" is Base64 for the three bytes "ABC". A status 500 is an answer from the server, so the
  // upload fails; only a server that cannot be reached sends a photo to the pending store.
  auto refused = call("upload_image", upload("a.jpg", "QUJD"));
  EXPECT_TRUE(refused.error.starts_with("Upload failed: ")) << refused.error;
  EXPECT_FALSE(fs::exists(store_dir()));
}

TEST_F(ReflasCommands, ContentTypeFollowsTheEndOfTheFileNameInAnyCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.png", "image/png"},
      {"A.JPG", "image/jpeg"},
      {"b.JPEG", "image/jpeg"},
      {"c.webp", "image/webp"},
      {"bukti.pdf", "application/pdf"},
      {"surat.doc", "application/msword"},
      {"surat.DOCX", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"rekap.xls", "application/vnd.ms-excel"},
      {"rekap.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"timbangan.XLSM", "application/vnd.ms-excel.sheet.macroEnabled.12"},
      {"slide.ppt", "application/vnd.ms-powerpoint"},
      {"slide.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      // A document of no listed kind, a GIF and a name without a dot go as a picture.
      {"data.csv", "image/jpeg"},
      {"catatan.TXT", "image/jpeg"},
      {"anim.gif", "image/jpeg"},
      {"tanpa-titik", "image/jpeg"},
  };
  // Each name is really uploaded and the type is read back from the server, so this checks what
  // was sent in the form and not just a lookup.
  for (const auto& [name, type] : cases) {
    auto up = call("upload_image", upload(name, "QUJD"));
    ASSERT_TRUE(up.ok) << name << ": " << up.error;
    EXPECT_EQ(last_upload()["lastUpload"]["contentType"], type) << name;
  }
}

// A name that a multipart header cannot carry is refused at once, online and offline alike: it
// would otherwise wait in the queue for ever.
TEST_F(ReflasCommands, ANameThatCannotTravelIsRefusedBeforeAnythingIsKept) {
  // The names cover control characters, including DEL, then quotes, slashes and the empty name.
  // The last one is 197 + 4 = 201 characters, one over the limit.
  const std::pair<std::string, std::string> refused[] = {
      {"foto\tA.jpg", "Nama berkas tidak valid: nama berkas berisi karakter kontrol"},
      {"foto\r\nX: y.jpg", "Nama berkas tidak valid: nama berkas berisi karakter kontrol"},
      {"foto\x7f.jpg", "Nama berkas tidak valid: nama berkas berisi karakter kontrol"},
      {"a\"b.jpg", "Nama berkas tidak valid: nama berkas berisi tanda kutip atau garis miring"},
      {"../foto.jpg", "Nama berkas tidak valid: nama berkas berisi tanda kutip atau garis miring"},
      {"", "Nama berkas tidak valid: nama berkas kosong"},
      {std::string(197, 'x') + ".jpg", "Nama berkas tidak valid: nama berkas lebih dari 200 karakter"},
  };
  // The online round has to come first, because nothing in the loop brings the connection back.
  for (bool offline : {false, true}) {
    if (offline) go_offline();
    for (const auto& [name, error] : refused)
      EXPECT_EQ(call("upload_image", upload(name, "QUJD")).error, error) << name;
  }
  EXPECT_EQ(last_upload()["uploads"], 0);
  EXPECT_FALSE(fs::exists(store_dir()));
  // 196 + 4 = 200 characters is the longest name taken. The loop left the client offline, so this
  // upload is kept, and it must come after the check that the store does not exist.
  EXPECT_TRUE(call("upload_image", upload(std::string(196, 'x') + ".jpg", "QUJD")).ok);
}

// The server went away and the monitor has not seen it yet: the upload that could not reach it
// is kept offline like any other. A photo's type and date are bounded, and the meta files count
// towards the store's bytes.
TEST_F(ReflasCommands, AnUploadThatCannotReachTheServerIsKeptAndItsMetaIsBounded) {
  transport_->down_ = true;  // the monitor still says online
  // The command tries the server first because the monitor still reports it online. It is the
  // failed connection that turns the upload into a pending one, so the caller gets a success with
  // a pending address.
  auto up = call("upload_image", upload("a.jpg", "QUJD"));
  ASSERT_TRUE(up.ok) << up.error;
  EXPECT_EQ(up.value["offline"], true);
  EXPECT_TRUE(up.value["url"].get<std::string>().starts_with("pending://"));

  go_offline();
  // The second type contains a zero byte, and the explicit length 7 keeps it in the string;
  // without it the text would end after "re" and another value would be tested.
  const std::pair<Json, std::string> refused[] = {
      {upload("b.jpg", "QUJD", std::string(65, 't')), "Gagal menyimpan foto pending: jenis foto tidak valid"},
      {upload("b.jpg", "QUJD", std::string("re\0flas", 7)), "Gagal menyimpan foto pending: jenis foto tidak valid"},
  };
  for (const auto& [args, error] : refused) EXPECT_EQ(call("upload_image", args).error, error) << args.dump();
  Json long_date = upload("c.jpg", "QUJD");
  long_date["date"] = std::string(10'000, '9');
  EXPECT_EQ(call("upload_image", long_date).error, "Gagal menyimpan foto pending: tanggal foto tidak valid");
  // Only the first photo's two files are there.
  EXPECT_EQ(std::distance(fs::directory_iterator(store_dir()), fs::directory_iterator()), 2);
}

// Nobody signed in: no photo is sent or kept. The offline store holds a bounded number of
// photos and bytes, and says so when it is full.
TEST_F(ReflasCommands, PhotosNeedASessionAndTheOfflineStoreIsBounded) {
  go_offline();
  ASSERT_TRUE(call("upload_image", upload("a.jpg", "QUJD")).ok);
  fs::create_directories(store_dir());
  // Counts from 1 because a.jpg already takes a place: one real photo and kMaxPhotos - 1 files
  // make the store exactly full. A .bin file without its .json counts as a photo too.
  for (std::size_t i = 1; i < pending_photos::kMaxPhotos; ++i)
    std::ofstream(store_dir() / fmt::format("f{}.bin", i)) << "x";
  auto full = call("upload_image", upload("b.jpg", "QUJD"));
  EXPECT_EQ(full.error, pending_photos::kStoreFull);
  // Removing one .bin file frees one place, which c.jpg then takes, so the store is full again for
  // the check that follows.
  fs::remove(store_dir() / "f1.bin");
  EXPECT_TRUE(call("upload_image", upload("c.jpg", "QUJD")).ok);

  (void)db::db_execute_helper(svc_.store(), "DELETE FROM settings WHERE key = 'current_user_id'", {});
  const auto before = std::distance(fs::directory_iterator(store_dir()), fs::directory_iterator());
  // The store is full at this point, so this error also shows that the session is checked before
  // the room in the store.
  EXPECT_EQ(call("upload_image", upload("d.jpg", "QUJD")).error, "User not logged in");
  EXPECT_EQ(std::distance(fs::directory_iterator(store_dir()), fs::directory_iterator()), before);
}

TEST_F(ReflasCommands, OfflineUploadWaitsInThePendingStoreAsTwoFiles) {
  go_offline();
  // The explicit length keeps the zero byte and what follows it: three bytes and "jpeg" make 7. A
  // store that handled photos as C strings would cut it to two bytes.
  const std::string bytes("\xff\xd8\x00jpeg", 7);
  auto up = call("upload_image", upload("Foto Reflas.jpg", base64::encode(bytes)));
  ASSERT_TRUE(up.ok) << up.error;
  const std::string url = up.value["url"];
  ASSERT_TRUE(url.starts_with("pending://"));
  const std::string id = url.substr(10);
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
  EXPECT_EQ(up.value, (Json{{"filename", "Foto Reflas.jpg"}, {"offline", true}, {"url", url}}));
  EXPECT_TRUE(logs_.contains("[UPLOAD-IMAGE] 📴 Offline - foto disimpan pending (id=" + id + ")"));

  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(store_dir())) files.push_back(e.path().filename().string());
  // A directory is listed in no fixed order; sorted, ".bin" comes before ".json".
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{id + ".bin", id + ".json"}));
  EXPECT_EQ(read(store_dir() / (id + ".bin")), bytes);
  // The exact text is compared, so the key names, their order and the absence of spaces are all
  // fixed.
  EXPECT_EQ(read(store_dir() / (id + ".json")),
            R"({"date":"2025-03-05","fileName":"Foto Reflas.jpg","type":"reflas"})");

  // An empty file is a file; a second upload takes an id of its own.
  auto empty = call("upload_image", upload("kosong.png", ""));
  ASSERT_TRUE(empty.ok) << empty.error;
  EXPECT_NE(empty.value["url"], url);
  EXPECT_EQ(read(store_dir() / (empty.value["url"].get<std::string>().substr(10) + ".bin")), "");
  // Both photos were only stored, and the server has seen neither of them.
  EXPECT_EQ(last_upload()["uploads"], 0);

  // No data directory: nothing can be kept.
  svc_.host.fail_app_data_dir(true);
  EXPECT_EQ(call("upload_image", upload("a.jpg", "QUJD")).error, "Gagal resolve app data dir: unknown path");
}

TEST_F(ReflasCommands, OnlyStrictBase64WithinTheKindsLimitIsTaken) {
  // The length is checked before the characters. The first text has 22 + 4 = 26 characters and
  // fails on its length; with "QUJDRA" it has 28, passes that check and fails at the colon at
  // offset 4. In "QUJ=" the J is 9, binary 001001, whose last two bits belong to no byte and must
  // be zero.
  const std::pair<std::string, std::string> refused[] = {
      {"data:image/png;base64,QUJD", "invalid length 26, not a multiple of 4"},
      {"data:image/png;base64,QUJDRA", "invalid character at offset 4"},
      {"QUJD\nQUJD", "invalid length 9, not a multiple of 4"},
      {"QU\nJ", "invalid character at offset 2"},
      {"QUI", "invalid length 3, not a multiple of 4"},
      {"QUI=QUJD", "misplaced padding at offset 3"},
      {"Q===", "misplaced padding at offset 1"},
      {"QUJ=", "non-zero unused bits in the last character at offset 2"},
      {"QR==", "non-zero unused bits in the last character at offset 1"},
      {"QU-_", "invalid character at offset 2"},
  };
  for (const auto& [text, reason] : refused)
    EXPECT_EQ(call("upload_image", upload("a.jpg", text)).error, "Failed to decode base64: " + reason) << text;

  // One byte more than the limit gives Base64 text of the same length, 6,990,508 characters for
  // both, so the text's length alone cannot separate them. The second refused upload is 7 MiB of
  // text, which would decode to 5,505,024 bytes.
  const std::string limit(5u * 1024 * 1024, 'x');
  const Json too_big[] = {upload("a.jpg", base64::encode(limit + "y")),
                          upload("a.jpg", std::string(7 * 1024 * 1024, 'A'))};
  for (const auto& args : too_big) EXPECT_EQ(call("upload_image", args).error, "Berkas terlalu besar: maksimal 5 MB");
  EXPECT_EQ(last_upload()["uploads"], 0);

  auto at_limit = call("upload_image", upload("a.jpg", base64::encode(limit)));
  ASSERT_TRUE(at_limit.ok) << at_limit.error;
  EXPECT_EQ(last_upload()["lastUpload"]["bytes"], limit.size());

  // A mill's BA document may hold twice as much, and no more; other kinds keep their limit.
  const std::string document(10u * 1024 * 1024, 'x');
  // The type decides the limit, not the file name: the same name with exactly 10 MiB is taken as
  // "berita-acara" and refused as "pembayaran-mill".
  EXPECT_EQ(call("upload_image", upload("ba.xlsx", base64::encode(document + "y"), "berita-acara")).error,
            "Berkas terlalu besar: maksimal 10 MB");
  EXPECT_EQ(call("upload_image", upload("ba.xlsx", base64::encode(document), "pembayaran-mill")).error,
            "Berkas terlalu besar: maksimal 5 MB");
  auto ba = call("upload_image", upload("ba.xlsx", base64::encode(document), "berita-acara"));
  ASSERT_TRUE(ba.ok) << ba.error;
  EXPECT_EQ(last_upload()["lastUpload"]["bytes"], document.size());
  EXPECT_EQ(last_upload()["lastUpload"]["type"], "berita-acara");
  // A missing fileContent is an argument error, unlike the empty text, which is a valid file of no
  // bytes.
  EXPECT_EQ(call("upload_image", Json{{"imageType", "nota"}, {"date", "2025-03-05"}, {"fileName", "a.jpg"}})
                .error.rfind("invalid args `fileContent` for command `upload_image`", 0),
            0u);
}

}  // namespace

TEST_F(ReflasCommands, FormPricesFallBackToTheMillsEarliestPriceWhenNoneUpToTheDayHolds) {
  // The contract price is 3000 in every row and appears in no expected answer, so mixing it up
  // with the supplier price would show. The supplier price is passed as JSON because it may be
  // null.
  auto price = [](const std::string& id, const std::string& mill, const std::string& day, Json supplier) {
    return Json{{"id", id}, {"millId", mill}, {"tanggal", day}, {"hargaKontrak", 3000}, {"hargaKeSupplier", supplier}};
  };
  // For 2025-03-05, M1 has only later prices, and the earlier of them, 2200 from 9 March, is used.
  // For M2 the price of 1 April is too late and that of 1 March is null, so the search goes back
  // to 1 February and finds 1900.
  seed("harga-tbs", Json::array({// M1 is priced only after the day
                                 price("A1", "M1", "2025-03-20", 2300), price("A2", "M1", "2025-03-09", 2200),
                                 // M2's newest price up to the day is empty
                                 price("B1", "M2", "2025-04-01", 2400), price("B2", "M2", "2025-03-01", nullptr),
                                 price("B3", "M2", "2025-02-01", 1900)}));
  // M1's only hargaBrondolan price is also from 9 March, yet null is expected below: the step to a
  // later price applies to hargaTbs alone.
  seed("harga-brondolan", Json::array({price("C1", "M1", "2025-03-09", 1500)}));
  struct Case {
    const char* mill;
    Json expected;
  };
  for (const auto& c : {Case{"M1", {{"hargaTbs", 2200}, {"hargaBrondolan", nullptr}, {"hargaBeratMentah", nullptr}}},
                        Case{"M2", {{"hargaTbs", 1900}, {"hargaBrondolan", nullptr}, {"hargaBeratMentah", nullptr}}}}) {
    auto got = call("prepare_reflas_form_data", {{"millId", c.mill}, {"tanggal", "2025-03-05"}});
    ASSERT_TRUE(got.ok) << c.mill << ": " << got.error;
    EXPECT_EQ(got.value, c.expected) << c.mill;
  }
  // A mill without any price row is an error and not an answer full of nulls.
  auto none = call("prepare_reflas_form_data", {{"millId", "M3"}, {"tanggal", "2025-03-05"}});
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.error, "Harga TBS tidak ditemukan");
}
