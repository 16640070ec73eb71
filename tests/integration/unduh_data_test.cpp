// Evidence files and the documents to attach, through the command dispatch against the stand-in
// over loopback: the ZIP of uploaded files checked with unzip (listing, test, extraction into a
// folder of its own, bytes compared), its progress, the failure list byte for byte, a renewed
// session and a refusal, names made safe, a foreign address that is never asked, a target
// outside the pages' scope left untouched; the list and attachment requests as they are sent.
#include "application/unduh_data/unduh_data.hpp"
#include "helpers/signed_in_client.hpp"
#include "support/base64.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace cvv;
using json::Json;
namespace fs = std::filesystem;
namespace unduh = application::unduh_data;

namespace {

// Runs a command and returns what it printed, with stderr merged in so that unzip's complaints are
// visible too. The exit status is dropped, so callers judge by the text; a command that cannot be
// started gives an empty string.
std::string shell_output(const std::string& cmd) {
  std::string out;
  std::FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Reads in binary mode so that contents can be compared byte for byte. A file that cannot be
// opened yields an empty string, which then fails the comparison with the expected text.
std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class UnduhData : public test::SignedInClient {
 protected:
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal failure in the base SetUp merely returns from that function, so it has to be checked
    // here before the services are used.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    // ZIP targets are accepted only inside folders the host allows. Without this line the archives
    // below would be refused as "lokasi tidak diizinkan".
    svc_.host.file_scope().allow(out_.path());
    // Drops what signing in and the network check may have emitted, so that the events a test
    // reads come from its own commands.
    svc_.host.clear_events();
  }
  // The arguments are turned into JSON text first, so a test also covers how the command parses
  // its input.
  test::Answer call(const std::string& name, const Json& args = Json::object()) {
    return test::call(dispatcher_, name, args.dump());
  }
  // An uploaded file's address on the server.
  std::string upload(const std::string& bytes, const std::string& name = "a.jpg") {
    auto r = call(
        "upload_image",
        {{"imageType", "reflas"}, {"date", "2025-03-01"}, {"fileName", name}, {"fileContent", base64::encode(bytes)}});
    // EXPECT and not ASSERT, because a fatal assertion cannot return from a function with a value.
    // After a failed upload the caller gets an empty address.
    EXPECT_TRUE(r.ok) << r.error;
    return r.ok ? r.value["url"].get<std::string>() : std::string();
  }
  static Json file(const std::string& folder, const std::string& nama, const std::string& path,
                   const std::string& kategori = "reflas") {
    return {{"kategori", kategori}, {"folder", folder}, {"nama", nama}, {"path", path}};
  }
  test::Answer zip(const Json& files, const fs::path& target) {
    return call("unduh_bukti_zip_command", {{"args", {{"files", files}, {"pathZip", target.string()}}}});
  }
  // Picks the progress payloads out of the host's events and keeps their order, which the tests
  // rely on.
  std::vector<Json> progress() {
    std::vector<Json> out;
    for (const auto& [name, payload] : svc_.host.events())
      if (name == unduh::kProgressEvent) out.push_back(payload);
    return out;
  }
  // The archive's entry names, after unzip has tested it and extracted it into a folder of its own.
  std::vector<std::string> checked(const fs::path& archive, const fs::path& into) {
    // The -t run reads the entries and compares their checksums, so a damaged archive is reported
    // before its names are looked at.
    EXPECT_NE(shell_output("unzip -t " + archive.string()).find("No errors detected"), std::string::npos);
    fs::create_directories(into);
    // With -o unzip overwrites without asking; a question would leave the test waiting for an
    // answer.
    shell_output("unzip -o -q " + archive.string() + " -d " + into.string());
    std::vector<std::string> names;
    // The -Z1 form prints bare entry names, one per line and in archive order, so the result can
    // be compared with the order of the request.
    std::istringstream list(shell_output("unzip -Z1 " + archive.string()));
    for (std::string line; std::getline(list, line);)
      if (!line.empty()) names.push_back(line);
    return names;
  }
  test::TempDir out_;
};

TEST_F(UnduhData, TwelveFilesReportProgressAtTheFirstEveryFifthAndTheLastAndExtractAsSent) {
  Json files = Json::array();
  std::vector<std::string> bytes;
  for (int i = 0; i < 12; ++i) {
    // The contents differ in text and length, from 5 bytes for file 0 to 11,006 for file 11, so
    // swapped or truncated entries cannot pass unnoticed.
    bytes.push_back("isi-" + std::to_string(i) + std::string(static_cast<std::size_t>(i) * 1000, 'x'));
    files.push_back(file("Reflas/2025-03", "foto-" + std::to_string(i), upload(bytes.back())));
  }
  const fs::path target = out_.path() / "bukti.zip";
  // The target exists beforehand with other text, which proves that an earlier file is replaced.
  // The temporary stream closes at the end of the statement, before the command runs.
  std::ofstream(target) << "isi lama yang diganti";
  auto r = zip(files, target);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["berhasil"], 12);
  EXPECT_EQ(r.value["gagal"], 0);
  EXPECT_EQ(r.value["pathZip"], target.string());
  // The reported size has to match the finished file on disk, so it must include the archive's
  // closing directory.
  EXPECT_EQ(r.value["ukuranByte"], fs::file_size(target));
  std::vector<int> done;
  for (const auto& p : progress()) {
    done.push_back(p["selesai"].get<int>());
    EXPECT_EQ(p["total"], 12);
  }
  // One event for the first file, then one after every fifth (1 + 5 = 6, 6 + 5 = 11), and one for
  // the last. Twelve files give four events, not twelve.
  EXPECT_EQ(done, (std::vector<int>{1, 6, 11, 12}));
  // Compared as exact text, so the order of the keys counts as well. The file is named as the
  // request named it, without the extension the archive adds.
  EXPECT_EQ(svc_.host.ordered_events().back().second, R"({"selesai":12,"total":12,"berkas":"foto-11"})");
  const fs::path into = out_.path() / "x";
  auto names = checked(target, into);
  ASSERT_EQ(names.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    // Entries keep the order of the request. The extension comes from the uploaded address, since
    // the requested names have none.
    EXPECT_EQ(names[static_cast<std::size_t>(i)], "Reflas/2025-03/foto-" + std::to_string(i) + ".jpg");
    EXPECT_EQ(file_text(into / "Reflas/2025-03" / ("foto-" + std::to_string(i) + ".jpg")),
              bytes[static_cast<std::size_t>(i)]);
  }
}

TEST_F(UnduhData, AMissingFileIsListedInTheArchiveAndTheOthersAreKept) {
  // The middle file points to an address the server does not have, and its name holds double
  // quotes to exercise the quoting of the failure list.
  Json files =
      Json::array({file("Reflas", "satu", upload("1")), file("Nota", "dua \"besar\"", "/uploads/tidak-ada.pdf", "nota"),
                   file("Reflas", "tiga", upload("3"))});
  const fs::path target = out_.path() / "sebagian.zip";
  auto r = zip(files, target);
  ASSERT_TRUE(r.ok) << r.error;
  // One missing file does not fail the command: the result stays ok and carries the counts and the
  // reasons.
  EXPECT_EQ(r.value["berhasil"], 2);
  EXPECT_EQ(r.value["gagal"], 1);
  EXPECT_EQ(r.value["daftarGagal"][0]["alasan"], "Berkas tidak ada di server (perlu di-upload ulang)");
  const fs::path into = out_.path() / "y";
  auto names = checked(target, into);
  // The failure list is the last entry, after the files that were fetched.
  EXPECT_EQ(names, (std::vector<std::string>{"Reflas/satu.jpg", "Reflas/tiga.jpg", "_BERKAS-GAGAL.csv"}));
  // Double quotes inside a value become single quotes, so "dua "besar"" cannot end its cell early.
  // The header row is unquoted, and an empty line separates the failures from the summary row.
  EXPECT_EQ(
      file_text(into / "_BERKAS-GAGAL.csv"),
      "Kategori,Nama Berkas,Alasan Gagal,Path di Server\n"
      "\"nota\",\"dua 'besar'\",\"Berkas tidak ada di server (perlu di-upload ulang)\",\"/uploads/tidak-ada.pdf\"\n"
      "\n"
      "\"RINGKASAN\",\"1 dari 3 berkas gagal\",\"Berkas ber-alasan 'tidak ada di server' bisa di-upload ulang "
      "lewat menu terkait\",\"\"\n");
}

TEST_F(UnduhData, WhenEveryFileFailsTheArchiveHoldsOnlyTheFailureList) {
  Json files = Json::array(
      {file("A", "a", "/uploads/x1.jpg"), file("A", "b", "/uploads/x2.jpg"), file("A", "c", "/uploads/x3.jpg")});
  const fs::path target = out_.path() / "gagal.zip";
  // With 0 of 3 files fetched the command reports an error, yet the archive stays on disk with the
  // reasons in it.
  EXPECT_EQ(zip(files, target).error, "Semua 3 file gagal diunduh. Cek koneksi lalu coba lagi.");
  EXPECT_EQ(checked(target, out_.path() / "z"), (std::vector<std::string>{"_BERKAS-GAGAL.csv"}));
  // An empty list is a different case: it is refused before the target is created, so no archive
  // is left behind.
  EXPECT_EQ(zip(Json::array(), out_.path() / "kosong.zip").error,
            "Tidak ada file untuk diunduh pada rentang & kategori tersebut.");
  EXPECT_FALSE(fs::exists(out_.path() / "kosong.zip"));
}

TEST_F(UnduhData, ARefusedTokenIsRenewedOnceWhileAForbiddenFileNeverRenews) {
  const std::string one = upload("satu"), two = upload("dua");
  // Replaces the session's token with one the server refuses, so that the next download has to
  // renew it.
  ASSERT_TRUE(svc_.s.api->set_token("kadaluarsa"));
  (void)transport_->take_sent();
  auto renewed = zip(Json::array({file("A", "a", one)}), out_.path() / "a.zip");
  ASSERT_TRUE(renewed.ok) << renewed.error;
  // The exact sequence matters: the refused request, a single refresh, then the same file again. A
  // second refresh or a missing retry would change this list.
  EXPECT_EQ(transport_->take_sent(), (std::vector<std::string>{"GET " + one, "POST /auth/refresh", "GET " + one}));

  ASSERT_FALSE(server_->control({{"action", "file_fault"}, {"path", two}, {"status", 403}}).is_null());
  auto refused = zip(Json::array({file("A", "a", one), file("A", "b", two)}), out_.path() / "b.zip");
  ASSERT_TRUE(refused.ok) << refused.error;
  EXPECT_EQ(refused.value["daftarGagal"][0]["alasan"], "Tidak punya izin / sesi berakhir");
  // Two requests and no refresh: a 403 means the session is known but not permitted, so a new
  // token would not help and the file is not asked for again.
  EXPECT_EQ(transport_->take_sent(), (std::vector<std::string>{"GET " + one, "GET " + two}));
  // The same file now answers 500. The reason carries the status, so a server fault can be told
  // apart from a missing file or a lack of permission.
  ASSERT_FALSE(server_->control({{"action", "file_fault"}, {"path", two}, {"status", 500}}).is_null());
  auto broken = zip(Json::array({file("A", "a", one), file("A", "b", two)}), out_.path() / "c.zip");
  ASSERT_TRUE(broken.ok) << broken.error;
  EXPECT_EQ(broken.value["daftarGagal"][0]["alasan"], "Server bermasalah (HTTP 500)");
}

TEST_F(UnduhData, NamesAreMadeSafeAndATakenNameGetsANumberInsteadOfFailing) {
  const std::string a = upload("a"), b = upload("b"), c = upload("c");
  // Covers climbing folders, a leading slash, a backslash and a colon, two files with one name,
  // empty names, control characters and an overlong name. The "\x01" literal is split from "b"
  // because a hex escape would swallow the letter and give 0x1b.
  Json files = Json::array(
      {file("Reflas/../../..", "..", a), file("/Nota\\x/C:", "sama", b), file("/Nota\\x/C:", "sama", c),
       file("", "", a), file(std::string("a\x01") + "b", "\x7f", b), file("Berita Acara", std::string(300, 'n'), c)});
  const fs::path target = out_.path() / "nama.zip";
  auto r = zip(files, target);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["berhasil"], 6);
  const fs::path into = out_.path() / "w";
  auto names = checked(target, into);
  ASSERT_EQ(names.size(), 6u);
  // Each ".." segment becomes "_", in the folder and in the name alike, so the entry keeps its
  // depth but cannot climb out.
  EXPECT_EQ(names[0], "Reflas/_/_/_/_.jpg");
  // The empty segment before the leading slash disappears, while the backslash and the colon turn
  // into "_". That leaves no absolute path and no drive letter.
  EXPECT_EQ(names[1], "Nota_x/C_/sama.jpg");
  // The third file has the same folder and name as the second, so it gets "-2" before the
  // extension. Without the number, extraction would overwrite one with the other.
  EXPECT_EQ(names[2], "Nota_x/C_/sama-2.jpg");
  // An empty folder adds no segment, whereas an empty name still needs something to stand before
  // the extension.
  EXPECT_EQ(names[3], "_.jpg");
  EXPECT_EQ(names[4], "a_b/_.jpg");
  // 300 letters are cut to 196, and with the four characters of ".jpg" the file name comes to 200.
  EXPECT_EQ(names[5], "Berita Acara/" + std::string(196, 'n') + ".jpg");
  EXPECT_EQ(file_text(into / "Nota_x/C_/sama-2.jpg"), "c");
  // Nothing landed beside the extraction folder.
  std::size_t beside = 0;
  // Adds one for each item that is neither the extraction folder nor the archive. An entry that
  // had climbed out of "w" by one level would be counted here.
  for (const auto& e : fs::directory_iterator(out_.path())) beside += e.path().filename() != "w" && e.path() != target;
  EXPECT_EQ(beside, 0u);
}

TEST_F(UnduhData, AnAddressOffTheServerIsNeverAskedAndAForbiddenTargetIsLeftAlone) {
  const std::string good = upload("baik");
  (void)transport_->take_sent();
  // Three ways to leave the server: "@" would turn the server's own address into user info in
  // front of another host, "//" keeps the scheme but changes the host, and the last is a full
  // address. The fourth file is good, so the command still succeeds.
  Json files = Json::array({file("A", "1", "@evil.example/x.jpg"), file("A", "2", "//evil.example/x.jpg"),
                            file("A", "3", "http://evil.example/x.jpg"), file("A", "4", good)});
  auto r = zip(files, out_.path() / "asing.zip");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["gagal"], 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(r.value["daftarGagal"][i]["alasan"], "Alamat berkas bukan dari server aplikasi");
  // The refusals happen before sending: the good file is the sole request.
  EXPECT_EQ(transport_->take_sent(), (std::vector<std::string>{"GET " + good}));

  test::TempDir elsewhere;
  const fs::path outside = elsewhere.path() / "penting.zip";
  std::ofstream(outside) << "jangan dihapus";
  // Inside the allowed folder but without the .zip ending, so the folder alone does not make a
  // target acceptable. The relative path below is refused with the same message.
  const fs::path not_zip = out_.path() / "catatan.txt";
  std::ofstream(not_zip) << "tetap";
  for (const fs::path& p : {outside, not_zip, fs::path("relatif.zip")})
    EXPECT_EQ(zip(Json::array({file("A", "4", good)}), p).error, "Tidak bisa membuat file ZIP: lokasi tidak diizinkan")
        << p;
  // Both files keep their text, so the target is judged before it is opened; opening it for
  // writing would already have emptied it.
  EXPECT_EQ(file_text(outside), "jangan dihapus");
  EXPECT_EQ(file_text(not_zip), "tetap");
  // Here the location is allowed but its parent folder does not exist. Comparing rfind at position
  // 0 with 0 tests for a prefix, which leaves whatever follows the system's message open.
  EXPECT_EQ(zip(Json::array({file("A", "4", good)}), out_.path() / "tidak-ada" / "a.zip")
                .error.rfind("Tidak bisa membuat file ZIP: No such file or directory", 0),
            0u);
}

TEST_F(UnduhData, OversizedListsAreRefusedBeforeAnythingIsSent) {
  (void)transport_->take_sent();
  Json many = Json::array();
  // One more than the limit of 10,000. The other cases also sit one past their limits: 1001
  // characters, 21 categories and a limit of 1001.
  for (int i = 0; i < 10'001; ++i) many.push_back(file("A", "a", "/uploads/a.jpg"));
  EXPECT_EQ(zip(many, out_.path() / "a.zip").error, "Daftar berkas melebihi 10000 berkas");
  EXPECT_EQ(zip(Json::array({file("A", std::string(1001, 'x'), "/uploads/a.jpg")}), out_.path() / "a.zip").error,
            "Data berkas melebihi 1000 karakter");
  Json kategori = Json::array();
  for (int i = 0; i < 21; ++i) kategori.push_back("reflas");
  EXPECT_EQ(call("list_bukti_files_query",
                 {{"args", {{"tanggalFrom", "2025-03-01"}, {"tanggalTo", "2025-03-31"}, {"kategori", kategori}}}})
                .error,
            "kategori berisi lebih dari 20 jenis");
  EXPECT_EQ(
      call("berkas_daftar_query",
           {{"args",
             {{"tanggalFrom", "2025-03-01"}, {"tanggalTo", "2025-03-31"}, {"jenis", "ba_file"}, {"limit", 1001}}}})
          .error,
      "limit maksimal 1000");
  // One check for the four refused calls above: none of them reached the server, and no archive
  // was created either.
  EXPECT_TRUE(transport_->take_sent().empty());
  EXPECT_FALSE(fs::exists(out_.path() / "a.zip"));
}

TEST_F(UnduhData, ListAndBerkasRequestsCarryTheirValuesEncoded) {
  (void)transport_->take_sent();
  auto list = [&](Json args) { return call("list_bukti_files_query", {{"args", std::move(args)}}); };
  // The categories travel as one value joined by a comma, which is encoded as %2C. An empty list,
  // as in the next call, leaves the parameter out.
  auto both = list({{"tanggalFrom", "2025-03-01"}, {"tanggalTo", "2025-03-31"}, {"kategori", {"reflas", "nota"}}});
  ASSERT_TRUE(both.ok) << both.error;
  (void)list({{"tanggalFrom", "2025-03-01"}, {"tanggalTo", "2025-03-31"}, {"kategori", Json::array()}});
  (void)call("berkas_daftar_query",
             {{"args", {{"tanggalFrom", "2025-03-01"}, {"tanggalTo", "2025-03-31"}, {"jenis", "ba_file"}}}});
  (void)call(
      "berkas_daftar_query",
      {{"args", {{"tanggalFrom", "2025-03-01"}, {"tanggalTo", "2025-03-31"}, {"jenis", "a&b c"}, {"limit", 300}}}});
  (void)call("berkas_ringkasan_query", {{"args", {{"tanggalFrom", "2025 03"}, {"tanggalTo", "a&b"}}}});
  // Without a limit the request carries 200. The "&" in a value becomes %26, as it would otherwise
  // start a new parameter, and a space becomes %20 and not "+".
  EXPECT_EQ(transport_->take_sent(),
            (std::vector<std::string>{
                "GET /reports/bukti-files?tanggalFrom=2025-03-01&tanggalTo=2025-03-31&kategori=reflas%2Cnota",
                "GET /reports/bukti-files?tanggalFrom=2025-03-01&tanggalTo=2025-03-31",
                "GET /reports/berkas/daftar?tanggalFrom=2025-03-01&tanggalTo=2025-03-31&jenis=ba_file&limit=200",
                "GET /reports/berkas/daftar?tanggalFrom=2025-03-01&tanggalTo=2025-03-31&jenis=a%26b%20c&limit=300",
                "GET /reports/berkas/ringkasan?tanggalFrom=2025%2003&tanggalTo=a%26b"}));
}

TEST_F(UnduhData, AnAttachmentWritesTheUploadedPathAndAPendingOneIsRefused) {
  // One record inside the period and without a file, so the list of records still waiting for one
  // starts with a total of 1.
  seed("berita-acaras", Json::array({{{"id", "B1"},
                                      {"millId", "M1"},
                                      {"periodeAwal", "2025-03-01"},
                                      {"periodeAkhir", "2025-03-31"},
                                      {"tanggalTerima", "2025-03-31"}}}));
  auto before = call("berkas_daftar_query",
                     {{"args", {{"tanggalFrom", "2025-03-01"}, {"tanggalTo", "2025-03-31"}, {"jenis", "ba_file"}}}});
  ASSERT_TRUE(before.ok) << before.error;
  EXPECT_EQ(before.value["total"], 1);
  const std::string url = upload("%PDF-1.4", "ba.pdf");
  // A path that climbs out of the server's files is no file of it.
  EXPECT_NE(call("lampirkan_berkas_command",
                 {{"args", {{"jenis", "ba_file"}, {"id", "B1"}, {"path", "/uploads/../../etc/passwd"}}}})
                .error.find("path harus alamat berkas di server"),
            std::string::npos);
  (void)transport_->take_sent();
  // A pending address belongs to a file that has not been uploaded yet, so it gets its own message
  // instead of the general one about paths.
  EXPECT_EQ(
      call("lampirkan_berkas_command", {{"args", {{"jenis", "ba_file"}, {"id", "B1"}, {"path", "pending://abc"}}}})
          .error,
      "Berkas belum ter-upload ke server; coba lagi saat online.");
  auto r = call("lampirkan_berkas_command", {{"args", {{"jenis", "ba_file"}, {"id", "B1"}, {"path", url}}}});
  ASSERT_TRUE(r.ok) << r.error;
  auto sent = transport_->take_requests();
  // The sent list was emptied before the pending call, so a single request here also proves that
  // the pending call sent nothing.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "POST /reports/berkas/lampirkan");
  // The body is compared as text, so the key order and the unchanged upload address are both
  // covered.
  EXPECT_EQ(sent[0].second, R"({"jenis":"ba_file","id":"B1","path":")" + url + "\"}");
  auto after = call("berkas_daftar_query",
                    {{"args", {{"tanggalFrom", "2025-03-01"}, {"tanggalTo", "2025-03-31"}, {"jenis", "ba_file"}}}});
  ASSERT_TRUE(after.ok) << after.error;
  // Once a file is attached the record leaves the list, so the total drops from 1 to 0.
  EXPECT_EQ(after.value["total"], 0);

  // Marking the transport as down is not enough: the network check has to run again for the
  // commands to see it. What that check sent is then discarded, so the last expectation sees the
  // three commands alone.
  transport_->down_ = true;
  (void)svc_.network().check_and_update();
  (void)transport_->take_sent();
  EXPECT_EQ(call("lampirkan_berkas_command", {{"args", {{"jenis", "ba_file"}, {"id", "B1"}, {"path", url}}}}).error,
            "Perlu koneksi internet untuk melampirkan berkas.");
  EXPECT_EQ(
      call("berkas_ringkasan_query", {{"args", {{"tanggalFrom", "2025-03-01"}, {"tanggalTo", "2025-03-31"}}}}).error,
      "Perlu koneksi internet (data dihitung langsung dari server).");
  EXPECT_EQ(
      call("list_bukti_files_query", {{"args", {{"tanggalFrom", "2025-03-01"}, {"tanggalTo", "2025-03-31"}}}}).error,
      "Unduh Data perlu koneksi internet (berkas diambil dari server).");
  EXPECT_TRUE(transport_->take_sent().empty());
}

TEST(Ekstensi, TheExtensionComesFromTheLastSegmentAndFallsBackToJpg) {
  // The query and the fragment are cut off first, so ".exe" in "?x=.exe" does not count, nor does
  // a dot in a folder name. A missing, empty or overlong ending gives "jpg": "backup" is too long,
  // "jpeg" is not. Lowercasing reaches beyond ASCII, as "ÉPS" shows.
  const std::pair<const char*, const char*> cases[] = {
      {"/bukti/foto", "jpg"},  {"/bukti/a.b/foto", "jpg"}, {"/x/y.JPEG", "jpeg"},      {"/x/y.pdf?v=1#p", "pdf"},
      {"/x/y.tar.gz", "gz"},   {"/x/y.backup", "jpg"},     {"/x/y.", "jpg"},           {"/x/Y.ÉPS", "éps"},
      {"nama.PNG", "png"},     {"/x/y.#a", "jpg"},         {"/x/y.jpg?x=.exe", "jpg"}, {"/x/foto?x=a.exe", "jpg"},
      {"/x/y.png#.bat", "png"}};
  for (const auto& [path, ext] : cases) EXPECT_EQ(unduh::ekstensi(path), ext) << path;
}

TEST(BuktiNames, BidiControlsAreDroppedAndFormulaCellsStayText) {
  unduh::BuktiFile f;
  // U+202E reverses the display of the text after it, so "gpj" would read as "jpg"; U+2066 starts
  // an isolated run. Both are dropped and not replaced by "_".
  f.folder = "Nota\u202E/2025";
  f.nama = "foto\u202Egpj\u2066";
  f.path = "/bukti/a.jpg?x=.exe";
  EXPECT_EQ(unduh::zip_entry_name(f, {}), "Nota/2025/fotogpj.jpg");

  // Spreadsheets treat a cell that begins with =, +, - or @ as a formula; a leading apostrophe
  // keeps it text. The four values land in the columns in another order than given here: the first
  // one ends up under Alasan Gagal.
  const std::string csv = unduh::failure_list_csv({{"=cmd|' /C calc'!A0", "+1", "@SUM(A1)", "-2"}}, 1);
  // Kategori, Nama Berkas, Alasan Gagal, Path di Server.
  EXPECT_NE(csv.find("\"'+1\",\"'@SUM(A1)\",\"'=cmd|' /C calc'!A0\",\"'-2\""), std::string::npos) << csv;
}

}  // namespace
