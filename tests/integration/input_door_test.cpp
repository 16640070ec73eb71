// Every amount, date, id and file address a write command takes is checked when its record is
// read: through the dispatch as a page calls it, against the stand-in over loopback and a real
// SQLite file, online and offline, each hostile value is refused with a sentence naming the
// field, and nothing is sent, queued or stored; the plain value still passes.
#include "helpers/kas_fixture.hpp"
#include "helpers/signed_in_client.hpp"
#include "infrastructure/database/sql_helpers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace cvv;
using json::Json;
using ::testing::HasSubstr;

namespace {

using test::kas_fixture::kNota;
using test::kas_fixture::kOp;
using test::kas_fixture::kPeron;

// The order of the names is a rule: text_kind compares with Kind::Date, so kinds whose field holds
// a JSON text stand from Date onwards and kinds that take a number stand before it. MoneyOrText
// and WeightOrText take both forms and count with the numbers. A new kind put on the wrong side
// changes which values of_other_kind sorts out.
enum class Kind { Money, Whole, MoneyOrText, Weight, WeightOrText, Percent, Date, Month, Id, File, Label };

// Works on the enumerators' order: Date, Month, Id, File and Label give true, Money up to Percent
// give false.
bool text_kind(Kind k) { return k >= Kind::Date; }

// Raw JSON texts, as a page could send them. NaN and Infinity have no JSON form (the parser refuses
// 1e400); the value types' own test covers them.
std::vector<std::string> hostile(Kind k) {
  // 102,400 characters, well past the 64 KiB that save_setting's own sentence names as its limit,
  // so this one text is too long for every Label row below.
  const std::string big(100 * 1024, 'k');
  // Each text goes into the call unquoted, so a JSON string has to bring its own escaped quotes:
  // \"1000\" is a text, 1e30 a number. A kind without a case would fall through to the empty list,
  // and its rows would then pass without a single hostile call.
  switch (k) {
    case Kind::Money:
      // Huge values of both signs, up to the largest finite double. 9007199254740993 is 2^53 + 1,
      // the first whole number a double can't hold: it would silently become 9007199254740992, so
      // the amount booked would not be the amount sent. The quoted ones check that a text is not
      // turned into a number, NaN and Infinity included.
      return {"1e30",
              "-1e30",
              "1.7976931348623157e308",
              "-1.7976931348623157e308",
              "9007199254740993",
              "\"1000\"",
              "\"NaN\"",
              "\"Infinity\"",
              "true"};
    // Like Money, but 0.5 is here too: a fraction is of the right JSON kind and a harmless size,
    // and must still be refused where whole rupiah are asked for.
    case Kind::Whole: return {"1e30", "-1e30", "1.7976931348623157e308", "9007199254740993", "0.5", "\"1000\"", "true"};
    // A text is a lawful form here, so the quoted entries test how it is read: an exponent, a size
    // out of range, hexadecimal, a leading space, two decimal points, a lone minus and nothing at
    // all. A lenient parser would take some of them, for instance by stopping at the x of 0x10 and
    // answering 0.
    case Kind::MoneyOrText:
      return {"1e30",
              "-1.7976931348623157e308",
              "9007199254740993",
              "\"1e308\"",
              "\"99999999999999\"",
              "\"NaN\"",
              "\"Infinity\"",
              "\"0x10\"",
              "\" 1000\"",
              "\"1.2.3\"",
              "\"-\"",
              "\"\"",
              "true",
              "{}"};
    // The quoted 100 is hostile here because this kind takes numbers alone. WeightOrText leaves it
    // out of its list, since there it is a plain value.
    case Kind::Weight: return {"-100", "1e308", "\"100\""};
    // The number's limits have to hold for the text form as well, hence -100 and 1e308 both bare
    // and quoted. 100kg catches a parser that reads the leading digits and drops the rest.
    case Kind::WeightOrText: return {"-100", "1e308", "\"-100\"", "\"1e308\"", "\"x\"", "\"100kg\"", "true"};
    // -1 and 100.5 lie just outside 0 to 100; the latter would slip through a check that first
    // cuts the fraction off.
    case Kind::Percent: return {"-1", "100.5", "1e308", "\"5\"", "true"};
    case Kind::Date:
      return {"\"2026-02-30\"", "\"1999-12-31\"",
              "\"2101-01-01\"", "\"9999-12-31\"",
              "\"0000-01-01\"", "\"x\"",
              "\"2026-13-01\"", "\"2026-02-28\\u0000\"",
              "20260101",       "\"" + std::string(1 << 20, '9') + "\""};
    // The right shape with month 13 or 00, a year before 2000, a month without its leading zero,
    // and a bare number in place of a text.
    case Kind::Month: return {"\"2026-13\"", "\"13\"", "\"2026-00\"", "\"1999-12\"", "\"2026-1\"", "202601"};
    case Kind::Id:
      return {"\"\"", "\" \"", "\"" + std::string(300, 'a') + "\"", "\"a\\u0000b\"", "\"a\\nb\"", "\"a\\u0085b\"", "7"};
    // Two of these begin with /uploads/ as the plain values do: one climbs out again with .., the
    // other is over 2,100 characters long. A check of the prefix alone would accept both.
    case Kind::File:
      return {"\"/etc/passwd\"",
              "\"javascript:alert(1)\"",
              "\"\\t\\n\"",
              "\"/uploads/../etc/passwd\"",
              "\"data:image/png;base64,AAAA\"",
              "\"https://evil.example/x.jpg\"",
              "\"/uploads/" + std::string(2100, 'a') + "\"",
              "5"};
    // One value for length, one for control characters, and a number where a text belongs.
    case Kind::Label: return {"\"" + big + "\"", "\"a\\u0001b\"", "12"};
  }
  return {};
}

// The amounts whose door is the command's own booking rule (at least Rp 1): refused and nothing
// sent, in the command's words.
const std::vector<std::string> kNotBookable = {"0", "-0", "-1", "0.4"};
// Looked up by command name, and only for rows of kind Money or Whole. Other commands stay out
// because zero can be a plain amount there: the valid save_kredit call has a totalTerpotong of 0.
const std::set<std::string> kBooked = {
    "ambil_modal",           "alokasi_modal",           "transfer_kas",
    "transfer_internal",     "pengeluaran_operasional", "save_pembayaran_mill_manual",
    "input_pembayaran_mill", "create_utang_piutang",    "add_cicilan_utang_piutang"};

// A value of another JSON kind than the field's (a number for a date) where the command has a
// rule of its own for it: refused in the command's own words, or taken as no value at all.
enum class OtherKind { Named, OwnRule, NoValue };

// One row of the table: a single field of a single command. The rows in cases() are filled by
// position, so the order of the members is part of the contract, and a row that sets own has to
// write out other and plain before it.
struct Case {
  std::string command;
  Json args;            // a valid call
  // The member need not be present in args: writing through the pointer adds it, which is how the
  // id of a new reflas and the bank_account_id of ambil_modal are tried.
  std::string pointer;  // the field, as a JSON pointer into args
  Kind kind;
  // Its rows are counted before and after the hostile calls. Where the command's trace would be a
  // queued job instead, the row names sync_queue.
  std::string table;  // the local table a stored value would land in
  OtherKind other = OtherKind::Named;
  bool plain = true;             // the valid call passes here (a correction needs a nota further on)
  // Compared with the whole error text, not as a part of it, so the wording and punctuation here
  // must match the command's exactly.
  std::vector<std::string> own;  // the command's own sentences for some of the values, when it has them
};

// Tells a value of the wrong JSON kind from a bad value of the right kind, by the first character
// of the raw text. For a Date, 20260101 is of another kind and \"2026-02-30\" is not; for Money it
// is the quoted \"1000\" and true that are. MoneyOrText has no branch of its own, so its quoted
// texts count as another kind; its row is OtherKind::Named, where both answers lead to the same
// check.
bool of_other_kind(Kind k, const std::string& raw) {
  const bool text = raw.starts_with('"');
  // Numbers and texts are both lawful here, so what remains is neither: true begins with t and
  // counts as another kind, while -100 and \"x\" do not.
  if (k == Kind::WeightOrText) return !text && !(raw[0] == '-' || (raw[0] >= '0' && raw[0] <= '9'));
  return text_kind(k) ? !text : text || raw == "true";
}

// Prepares the records the valid calls refer to, so that a hostile value is the one thing wrong
// with a call, and offers counters for the two places a write could leave a trace: the transport's
// request log and the local tables.
class InputDoor : public test::SignedInClient {
 protected:
  // The base class has to finish first, as everything below uses its client and transport. The
  // request log is emptied at the very end, so what the seeding sent is not taken for a command's
  // write.
  void SetUp() override {
    SignedInClient::SetUp();
    // A fatal assertion in the base's SetUp returns from that function alone; without this check
    // the seeding would carry on with a client that was never fully set up.
    if (HasFatalFailure()) return;
    (void)svc_.network().check_and_update();
    // The three ids are the ones the capital commands name: kPeron in alokasi_modal, kOp as the
    // target of transfer_kas.
    seed("kas/kategori-alokasi-modal",
         Json::array({{{"id", kNota}, {"kode", "KAM-0001"}, {"nama", "KAS UTAMA"}, {"isActive", true}},
                      {{"id", kOp}, {"kode", "KAM-0002"}, {"nama", "OPERASIONAL"}, {"isActive", true}},
                      {{"id", kPeron}, {"kode", "KAM-0003"}, {"nama", "PERON"}, {"isActive", true}}}));
    // Both defaults point at categories seeded just above, so these ids and those rows have to
    // change together.
    seed("kas/settings", Json::array({{{"id", "modal.default_kategori_nota"}, {"value", kNota}},
                                      {{"id", "modal.default_kategori_operasional"}, {"value", kOp}}}));
    seed("bank-accounts", Json::array({{{"id", "B1"}, {"namaBank", "BRI"}, {"isActive", true}}}));
    // Leaves ample room for the plain capital calls, which move Rp 1,000 each, so that a refusal
    // is not owed to an empty cash box.
    seed_capital(100'000'000);
    seed("mills", Json::array({{{"id", "M1"}, {"kode", "PKS-A"}, {"nama", "PKS Air"}}}));
    // S1 and M1 are the ids that nearly all the argument sets below use; a changed id here turns
    // their plain calls into calls about unknown records.
    seed("suppliers", Json::array({{{"id", "S1"}, {"nama", "Budi"}}}));
    seed("harga-tbs", Json::array({{{"id", "P1"},
                                    {"millId", "M1"},
                                    {"tanggal", "2025-03-01"},
                                    {"hargaKontrak", 2700},
                                    {"hargaKeSupplier", 2500}}}));
    // The reflas that update_reflas corrects. It points at S1 and M1 and bears the same date as
    // the price row P1 above.
    seed("reflas", Json::array({{{"id", "R1"},
                                 {"noReflas", "RF-1"},
                                 {"supplierId", "S1"},
                                 {"millId", "M1"},
                                 {"tanggalReflas", "2025-03-01"},
                                 {"bruto", 1000},
                                 {"gradingPersen", 2},
                                 {"hargaTbs", 2500},
                                 {"insentifHarga", 0},
                                 {"status", "belum_dinota"}}}));
    // The debt that add_cicilan_utang_piutang pays into: 100,000 is open, so the plain instalment
    // of 1,000 fits.
    seed("buku-kas/utang-piutang", Json::array({{{"id", "U9"},
                                                 {"jenis", "piutang"},
                                                 {"pihakType", "supplier"},
                                                 {"pihakId", "S1"},
                                                 {"nominalAwal", 100000},
                                                 {"nominalSisa", 100000},
                                                 {"status", "aktif"},
                                                 {"pembayaran", Json::array()}}}));
    // The figures agree with one another and with the efaktur arguments below: 1000 + 110 - 3 =
    // 1107. It is reconciled and has no invoice yet; change one number and the plain
    // create_efaktur_for_multiple_ba call no longer matches its record.
    seed("berita-acaras", Json::array({{{"id", "BAE"},
                                        {"ptId", "PT1"},
                                        {"millId", "M1"},
                                        {"periodeAwal", "2025-03-01"},
                                        {"periodeAkhir", "2025-03-31"},
                                        {"statusRekonsiliasi", "selesai"},
                                        {"invoiceId", nullptr},
                                        {"dpp", 1000},
                                        {"ppn", 110},
                                        {"pph", 3},
                                        {"totalTagihan", 1107}}}));
    // BA1 is the record input_pembayaran_mill pays, with a dpp equal to the 1,000 received in the
    // plain call; INV1 is the draft that kirim_invoice sends. Both are written straight into the
    // local tables, and fatally asserted because those calls mean nothing without them.
    ASSERT_TRUE(db::db_execute_helper(svc_.store(), "INSERT INTO berita_acaras (id, dpp) VALUES ('BA1', 1000)", {}));
    ASSERT_TRUE(db::db_execute_helper(svc_.store(), "INSERT INTO invoices (id, status) VALUES ('INV1', 'draft')", {}));
    (void)transport_->take_requests();
  }

  // Takes the arguments as text rather than as a Json value, so that a number arrives in the very
  // spelling the test gave it.
  test::Answer call_text(const std::string& name, const std::string& args) {
    return test::call(dispatcher_, name, args);
  }
  // Counts what was sent since the log was last taken, because taking it also empties it. Reads
  // are left out: a command may look something up with GET before it refuses.
  std::size_t writes_sent() {
    std::size_t n = 0;
    for (const auto& [line, body] : transport_->take_requests())
      if (!line.starts_with("GET ")) ++n;
    return n;
  }
  // The table name is joined into the SQL, so it has to come from the rows of cases(), never from
  // a value under test. A failed query marks the test as failed and gives 0, which keeps the later
  // comparison from reading a missing result.
  std::size_t count(const std::string& table) {
    auto rows = db::db_select_helper(svc_.store(), "SELECT COUNT(*) AS n FROM \"" + table + "\"", {});
    EXPECT_TRUE(rows) << rows.error();
    return rows && !rows->empty() ? rows->front()["n"].get<std::size_t>() : 0;
  }
  // The transport is switched first and the network state asked afterwards; the other way round
  // the client would go on believing the old state during the calls that follow.
  void set_online(bool online) {
    transport_->down_ = !online;
    (void)svc_.network().check_and_update();
  }

  // Read once per fixture, so the valid arguments of all rows carry the same day even if midnight
  // passes while the test runs.
  const std::string day_ = test::kas_fixture::today();

  // Builds the whole table anew on each call. Rows of one command share one valid argument set,
  // and each row holds its own copy. The order counts as well: ThePlainValuesStillPass sends the
  // first plain row of each command in this order against one database, so a command finds what
  // the earlier ones left behind.
  std::vector<Case> cases() const {
    const Json proof = "/uploads/modal/b.jpg";
    const Json draw{{"tanggal", day_}, {"jumlah", 1000}, {"bukti", proof}, {"created_by", "u"}};
    const Json alloc{{"tanggal", day_}, {"kategori_alokasi_modal_id", kPeron}, {"jumlah", 1000}, {"created_by", "u"}};
    const Json move{{"tanggal", day_},
                    {"dari_kategori_alokasi_modal_id", "kas-nota"},  // where the capital was drawn
                    {"ke_kategori_alokasi_modal_id", kOp},
                    {"jumlah", 1000},
                    {"created_by", "u"},
                    {"bukti", proof}};
    const Json out{{"tanggal", day_}, {"jumlah", 1000}, {"company_bank_account_id", "B1"}, {"bukti", proof}};
    const Json spend{{"tanggal", day_}, {"kategori", "ATK"}, {"jumlah", 1000}, {"bukti", proof}, {"created_by", "u"}};
    const Json realise{
        {"tanggal", day_}, {"kategori_alokasi_modal_id", kPeron}, {"modal_nyata", 1000}, {"uang_terpakai", 0}};
    const Json manual{{"id", nullptr},
                      {"ptId", "PT1"},
                      {"tanggal", "2025-03-21"},
                      {"jumlah", 5'000'000},
                      {"buktiFile", "/uploads/tf.jpg"},
                      {"createdBy", "u"}};
    // The braces around items matter: a list of name and value pairs becomes an object, and the
    // extra pair around it makes the array with one entry that /data/items/0/netto needs.
    const Json ba{{"id", nullptr},
                  {"millId", "M1"},
                  {"periodeAwal", "2025-03-01"},
                  {"periodeAkhir", "2025-03-07"},
                  {"items", {{{"noReflas", "RF-1"}, {"netto", 1000}, {"tanggalTimbang", "2025-03-02"}}}}};
    const Json pay{{"baId", "BA1"},
                   {"tanggalPembayaran", "2025-03-20"},
                   {"jumlahDiterima", 1000},
                   {"buktiTransfer", "/uploads/bukti.jpg"},
                   {"createdBy", "u"}};
    const Json pajak{{"tanggalBayar", "2025-04-20"},
                     {"masaPajak", "2025-03-01"},
                     {"jumlahBayar", 100000},
                     {"buktiPembayaranUrl", "/uploads/setor.jpg"}};
    // The weights agree: 1000 less 2 percent gives 980. beratMentah and kreditId are null in the
    // plain call, and the hostile value takes the place of that null.
    const Json nota{{"args",
                     {{"tanggalNota", "2025-03-05"},
                      {"supplierId", "S1"},
                      {"fotoNota", "/uploads/nota.jpg"},
                      {"reflasBaru",
                       {{{"tanggalReflas", "2025-03-01"},
                         {"millId", "M1"},
                         {"noReflas", "R-NEW"},
                         {"supir", "Udin"},
                         {"bruto", 1000},
                         {"netto", 980},
                         {"gradingPersen", 2},
                         {"insentifHarga", 0},
                         {"beratMentah", nullptr},
                         {"existingFotoReflasPath", "/uploads/r.jpg"},
                         {"existingFotoSuratJalanPath", "/uploads/sj.jpg"}}}},
                      {"potongan",
                       {{{"jenisPotongan", "Lain-lain"},
                         {"keterangan", ""},
                         {"nominal", 1000},
                         {"kreditId", nullptr},
                         {"utangPiutangId", nullptr}}}}}}};
    // Corrects the seeded R1, with a bruto of 1500 where the seed has 1000.
    const Json correction{{"reflasId", "R1"},
                          {"data",
                           {{"tanggalReflas", "2025-03-01"},
                            {"millId", "M1"},
                            {"supir", "Budi"},
                            {"bruto", 1500},
                            {"beratNetto", 1500},
                            {"gradingPersen", 2},
                            {"insentifHarga", 0},
                            {"hargaTbs", 2500},
                            {"fotoReflas", "/uploads/r2.jpg"}}}};
    // The items bring no hargaTbs of their own; the mill and the day are those of the seeded price
    // row P1.
    const Json bulk{{"data",
                     {{"tanggalReflas", "2025-03-01"},
                      {"millId", "M1"},
                      {"supplierId", "S1"},
                      {"items",
                       {{{"noReflas", "RF-B1"},
                         {"jenis", "TBS"},
                         {"bruto", 1000},
                         {"gradingPersen", 2},
                         {"supir", nullptr},
                         {"beratMentah", nullptr},
                         {"beratMasak", nullptr},
                         {"insentifHarga", 0},
                         {"fotoReflas", "/uploads/r3.jpg"}}}}}}};
    const Json single{{"data",
                       {{"noReflas", "RF-S1"},
                        {"tanggalReflas", "2025-03-01"},
                        {"millId", "M1"},
                        {"supplierId", "S1"},
                        {"bruto", 1000},
                        {"gradingPersen", 2},
                        {"hargaTbs", 2500},
                        {"insentifHarga", 0},
                        {"fotoReflas", "/uploads/r4.jpg"}}}};
    // The three amounts belong together: sisa 1000 is nilaiAwal 1000 less totalTerpotong 0.
    const Json kredit{{"data",
                       {{"id", "K-DOOR-1"},
                        {"supplierId", "S1"},
                        {"tanggalKredit", "2025-03-01"},
                        {"jenisKredit", "Pupuk"},
                        {"nilaiAwal", 1000},
                        {"totalTerpotong", 0},
                        {"sisa", 1000},
                        {"status", "aktif"},
                        {"keterangan", ""}}}};
    const Json ledger{{"data",
                       {{"jenis", "piutang"},
                        {"pihakType", "supplier"},
                        {"pihakId", "S1"},
                        {"pihakNama", "Budi"},
                        {"nominalAwal", 1000},
                        {"tanggalTerjadi", "2025-03-01"},
                        {"jatuhTempo", nullptr},
                        {"keterangan", nullptr}}}};
    const Json cicilan{{"utangPiutangId", "U9"},
                       {"data", {{"tanggal", "2025-03-02"}, {"nominal", 1000}, {"catatan", nullptr}}}};
    // SetUp seeds no nota N1, so the rows built on it are marked as not plain. It also makes them
    // stricter: the field has to be checked before the nota is looked up, or the error would speak
    // of the nota instead of the field.
    const Json change{{"notaId", "N1"}, {"data", {{"tanggalNota", "2025-03-06"}}}};
    const Json verdict{{"notaId", "N1"}, {"userId", "u"}, {"catatan", "periksa"}};
    const Json drop{{"notaId", "N1"}, {"itemId", "I1"}, {"catatan", nullptr}};
    const Json method{{"notaId", "N1"},
                      {"pembayaranId", "P1"},
                      {"metodeBayarBaru", "transfer"},
                      {"bankAccountId", "B1"},
                      {"catatan", "salah pilih"}};
    // Used by all three price commands, each with its own table; the same id HP1 in each is
    // therefore no duplicate.
    const Json price{{"data",
                      {{"id", "HP1"},
                       {"millId", "M1"},
                       {"tanggal", "2025-03-10"},
                       {"hargaKontrak", 2700},
                       {"hargaKeSupplier", 2500}}}};
    // Repeats the totals of the seeded BAE. baIds is an array with one text in it, so /baIds/0
    // replaces that id and the error is expected to name baIds.
    const Json efaktur{{"baIds", {"BAE"}}, {"totalTagihan", 1107}, {"dpp", 1000}, {"ppn", 110}, {"pph", 3}};
    // A nota's payments: the nota must be ready to pay, so only the refusals are tried here.
    const Json payment{
        {"notaId", "N1"}, {"tanggalBayar", "2025-03-07"}, {"jumlahBayar", 1000}, {"metodeBayar", "cash"}};
    const Json paid{{"notaId", "N1"},
                    {"tanggalBayar", "2025-03-07T10:00:00+07:00"},
                    {"jumlahBayar", 1000},
                    {"metodeBayar", "cash"},
                    {"paidBy", "u"}};
    const Json verified{
        {"notaId", "N1"}, {"jumlahBayar", 1000}, {"metodeBayar", "cash"}, {"tanggalBayar", "2025-03-07"}};
    // eFakturPath is a path on the user's own disk, not an uploaded file's address, which is why
    // its row tries it as a Label and not as a File.
    const Json djp{{"fakturPajakId", "FP1"},
                   {"noFakturPajakDjp", "010.000-25.00000001"},
                   {"eFakturTanggal", "2025-04-02"},
                   {"eFakturPath", "C:\\Pajak\\efaktur.pdf"},
                   {"totalTagihanEfaktur", 1107}};
    const Json rate{{"data",
                     {{"id", "RATE-DOOR-1"},
                      {"millId", "M1"},
                      {"tanggal", "2025-03-01"},
                      {"ppnPercent", 11},
                      {"pphPercent", 0.25}}},
                    {"isUpdate", false}};
    // One sentence for each way a percentage can be wrong: not a number, below 0, above 100.
    // save_mill_pajak_rate answers in these words, so its percent rows accept them in place of the
    // one that begins with Kolom.
    const std::vector<std::string> ppn{"PPN harus diisi angka", "PPN tidak boleh negatif", "PPN maksimal 100%"};
    const std::vector<std::string> pph{"PPH harus diisi angka", "PPH tidak boleh negatif", "PPH maksimal 100%"};
    // Some commands read their record from under an args member, others from the top level or from
    // data. The pointers in the rows have to follow the same nesting.
    auto args = [](const Json& a) { return Json{{"args", a}}; };
    // Points into the first reflas of the nota, the one entry the array has.
    const auto row = [](const char* key) { return std::string("/args/reflasBaru/0/") + key; };
    // NoValue stands at the two nota photos that a number leaves simply unset; OwnRule where the
    // command has its own answer for the wrong JSON kind. A new write command needs one row for
    // each field that is checked, and its first plain row has to be a call that really succeeds.
    return {
        {"create_nota", nota, "/args/tanggalNota", Kind::Date, "notas", OtherKind::OwnRule},
        {"create_nota", nota, "/args/supplierId", Kind::Id, "notas", OtherKind::OwnRule},
        {"create_nota", nota, "/args/fotoNota", Kind::File, "notas", OtherKind::NoValue},
        {"create_nota", nota, row("tanggalReflas"), Kind::Date, "notas", OtherKind::OwnRule},
        {"create_nota", nota, row("millId"), Kind::Id, "notas", OtherKind::OwnRule},
        {"create_nota", nota, row("id"), Kind::Id, "notas"},
        {"create_nota", nota, row("supir"), Kind::Label, "notas"},
        {"create_nota", nota, row("bruto"), Kind::WeightOrText, "notas"},
        {"create_nota", nota, row("netto"), Kind::WeightOrText, "notas"},
        {"create_nota", nota, row("beratMentah"), Kind::WeightOrText, "notas"},
        {"create_nota", nota, row("gradingPersen"), Kind::Percent, "notas"},
        {"create_nota", nota, row("insentifHarga"), Kind::Money, "notas"},
        {"create_nota", nota, row("hargaTbs"), Kind::Money, "notas"},
        {"create_nota", nota, row("existingFotoReflasPath"), Kind::File, "notas", OtherKind::OwnRule},
        {"create_nota", nota, row("existingFotoSuratJalanPath"), Kind::File, "notas", OtherKind::NoValue},
        {"create_nota", nota, "/args/potongan/0/nominal", Kind::Money, "notas"},
        {"create_nota", nota, "/args/potongan/0/kreditId", Kind::Id, "notas"},
        {"update_nota", change, "/data/tanggalNota", Kind::Date, "notas", OtherKind::Named, false},
        {"update_nota", change, "/data/supplierId", Kind::Id, "notas", OtherKind::Named, false},
        {"approve_nota", verdict, "/catatan", Kind::Label, "notas", OtherKind::Named, false},
        {"reject_nota", verdict, "/catatan", Kind::Label, "notas", OtherKind::Named, false},
        {"request_revision_nota", verdict, "/catatan", Kind::Label, "notas", OtherKind::Named, false},
        {"koreksi_remove_item", drop, "/itemId", Kind::Id, "notas", OtherKind::Named, false},
        {"koreksi_remove_item", drop, "/catatan", Kind::Label, "notas", OtherKind::Named, false},
        {"koreksi_add_items",
         {{"notaId", "N1"}, {"reflasIds", {"R1"}}},
         "/catatan",
         Kind::Label,
         "notas",
         OtherKind::Named,
         false},
        {"koreksi_metode_pembayaran", method, "/bankAccountId", Kind::Id, "notas", OtherKind::Named, false},
        {"koreksi_metode_pembayaran", method, "/metodeBayarBaru", Kind::Label, "notas", OtherKind::Named, false},
        {"update_reflas", correction, "/data/tanggalReflas", Kind::Date, "reflas"},
        {"update_reflas", correction, "/data/millId", Kind::Id, "reflas"},
        {"update_reflas", correction, "/data/supir", Kind::Label, "reflas"},
        {"update_reflas", correction, "/data/bruto", Kind::Weight, "reflas"},
        {"update_reflas", correction, "/data/beratNetto", Kind::Weight, "reflas"},
        {"update_reflas", correction, "/data/gradingPersen", Kind::Percent, "reflas"},
        {"update_reflas", correction, "/data/insentifHarga", Kind::Money, "reflas"},
        {"update_reflas", correction, "/data/hargaTbs", Kind::Money, "reflas"},
        {"update_reflas", correction, "/data/fotoReflas", Kind::File, "reflas"},
        {"save_reflas_bulk", bulk, "/data/tanggalReflas", Kind::Date, "reflas"},
        {"save_reflas_bulk", bulk, "/data/millId", Kind::Id, "reflas"},
        {"save_reflas_bulk", bulk, "/data/supplierId", Kind::Id, "reflas"},
        {"save_reflas_bulk", bulk, "/data/items/0/bruto", Kind::Weight, "reflas"},
        {"save_reflas_bulk", bulk, "/data/items/0/beratMentah", Kind::Weight, "reflas"},
        {"save_reflas_bulk", bulk, "/data/items/0/gradingPersen", Kind::Percent, "reflas"},
        {"save_reflas_bulk", bulk, "/data/items/0/insentifHarga", Kind::Money, "reflas"},
        {"save_reflas_bulk", bulk, "/data/items/0/fotoReflas", Kind::File, "reflas"},
        {"save_reflas", single, "/data/tanggalReflas", Kind::Date, "reflas"},
        {"save_reflas", single, "/data/millId", Kind::Id, "reflas"},
        {"save_reflas", single, "/data/supplierId", Kind::Id, "reflas"},
        {"save_reflas", single, "/data/beratMentah", Kind::Weight, "reflas"},
        {"save_reflas", single, "/data/hargaBrondolan", Kind::Money, "reflas"},
        {"save_reflas", single, "/data/fotoReflas", Kind::File, "reflas"},
        {"save_harga_tbs",
         price,
         "/data/tanggal",
         Kind::Date,
         "harga_tbs",
         OtherKind::Named,
         true,
         {"Tanggal harus berformat YYYY-MM-DD"}},
        {"save_harga_tbs",
         price,
         "/data/hargaKontrak",
         Kind::Whole,
         "harga_tbs",
         OtherKind::Named,
         true,
         {"Harga kontrak harus berupa bilangan bulat rupiah"}},
        {"save_harga_brondolan",
         price,
         "/data/hargaKeSupplier",
         Kind::Whole,
         "harga_brondolan",
         OtherKind::Named,
         true,
         {"Harga supplier harus berupa bilangan bulat rupiah"}},
        {"save_harga_berat_mentah",
         price,
         "/data/tanggal",
         Kind::Date,
         "harga_berat_mentah",
         OtherKind::Named,
         true,
         {"Tanggal harus berformat YYYY-MM-DD"}},
        {"save_harga_berat_mentah",
         price,
         "/data/millId",
         Kind::Id,
         "harga_berat_mentah",
         OtherKind::Named,
         true,
         {"Mill wajib dipilih"}},
        {"save_kredit", kredit, "/data/nilaiAwal", Kind::Money, "kredits"},
        {"save_kredit", kredit, "/data/totalTerpotong", Kind::Money, "kredits"},
        {"save_kredit", kredit, "/data/tanggalKredit", Kind::Date, "kredits"},
        {"save_kredit", kredit, "/data/supplierId", Kind::Id, "kredits"},
        {"save_kredit", kredit, "/data/jenisKredit", Kind::Label, "kredits"},
        {"create_utang_piutang", ledger, "/data/nominalAwal", Kind::Money, "sync_queue"},
        {"create_utang_piutang", ledger, "/data/tanggalTerjadi", Kind::Date, "sync_queue"},
        {"create_utang_piutang", ledger, "/data/jatuhTempo", Kind::Date, "sync_queue"},
        {"create_utang_piutang", ledger, "/data/pihakId", Kind::Id, "sync_queue"},
        {"add_cicilan_utang_piutang", cicilan, "/data/nominal", Kind::Money, "sync_queue"},
        {"add_cicilan_utang_piutang", cicilan, "/data/tanggal", Kind::Date, "sync_queue"},
        {"ambil_modal", args(draw), "/args/jumlah", Kind::Money, "modal"},
        {"ambil_modal", args(draw), "/args/tanggal", Kind::Date, "modal"},
        {"ambil_modal", args(draw), "/args/bukti", Kind::File, "modal"},
        {"ambil_modal", args(draw), "/args/bank_account_id", Kind::Id, "modal"},
        {"alokasi_modal", args(alloc), "/args/jumlah", Kind::Money, "transaksi_history"},
        {"alokasi_modal", args(alloc), "/args/tanggal", Kind::Date, "transaksi_history"},
        {"alokasi_modal", args(alloc), "/args/kategori_alokasi_modal_id", Kind::Id, "transaksi_history"},
        {"transfer_kas", args(move), "/args/jumlah", Kind::Money, "transaksi_history"},
        {"transfer_kas", args(move), "/args/ke_kategori_alokasi_modal_id", Kind::Id, "transaksi_history"},
        {"transfer_kas", args(move), "/args/bukti", Kind::File, "transaksi_history"},
        {"transfer_internal", args(out), "/args/jumlah", Kind::Money, "transaksi_history"},
        {"transfer_internal", args(out), "/args/tanggal", Kind::Date, "transaksi_history"},
        {"transfer_internal", args(out), "/args/company_bank_account_id", Kind::Id, "transaksi_history"},
        {"pengeluaran_operasional", args(spend), "/args/jumlah", Kind::Money, "transaksi_history"},
        {"pengeluaran_operasional", args(spend), "/args/tanggal", Kind::Date, "transaksi_history"},
        {"pengeluaran_operasional", args(spend), "/args/kategori", Kind::Label, "transaksi_history"},
        {"pengeluaran_operasional", args(spend), "/args/bukti", Kind::File, "transaksi_history"},
        {"tambah_realisasi", args(realise), "/args/modal_nyata", Kind::Money, "transaksi_history"},
        {"tambah_realisasi", args(realise), "/args/tanggal", Kind::Date, "transaksi_history"},
        {"tutup_buku", args({{"tanggal", day_}}), "/args/tanggal", Kind::Date, "transaksi_history"},
        {"save_pembayaran_mill_manual", {{"data", manual}}, "/data/jumlah", Kind::Money, "pembayaran_mill_manual"},
        {"save_pembayaran_mill_manual", {{"data", manual}}, "/data/tanggal", Kind::Date, "pembayaran_mill_manual"},
        {"save_pembayaran_mill_manual", {{"data", manual}}, "/data/ptId", Kind::Id, "pembayaran_mill_manual"},
        {"save_pembayaran_mill_manual", {{"data", manual}}, "/data/buktiFile", Kind::File, "pembayaran_mill_manual"},
        {"save_berita_acara", {{"data", ba}}, "/data/items/0/netto", Kind::Weight, "berita_acaras"},
        {"save_berita_acara", {{"data", ba}}, "/data/items/0/tanggalTimbang", Kind::Date, "berita_acaras"},
        {"save_berita_acara", {{"data", ba}}, "/data/periodeAwal", Kind::Date, "berita_acaras"},
        {"save_berita_acara", {{"data", ba}}, "/data/millId", Kind::Id, "berita_acaras"},
        {"input_pembayaran_mill", pay, "/jumlahDiterima", Kind::Whole, "berita_acaras"},
        {"input_pembayaran_mill", pay, "/tanggalPembayaran", Kind::Date, "berita_acaras"},
        {"input_pembayaran_mill", pay, "/buktiTransfer", Kind::File, "berita_acaras"},
        {"input_pembayaran_mill", pay, "/baId", Kind::Id, "berita_acaras"},
        {"create_pembayaran_pajak", pajak, "/jumlahBayar", Kind::Whole, "sync_queue"},
        {"create_pembayaran_pajak", pajak, "/tanggalBayar", Kind::Date, "sync_queue"},
        {"create_pembayaran_pajak", pajak, "/masaPajak", Kind::Date, "sync_queue"},
        {"create_pembayaran_pajak", pajak, "/buktiPembayaranUrl", Kind::File, "sync_queue"},
        {"add_payment", payment, "/tanggalBayar", Kind::Date, "pembayarans", OtherKind::Named, false},
        {"add_payment", payment, "/jumlahBayar", Kind::Money, "pembayarans", OtherKind::Named, false},
        {"create_pembayaran", paid, "/tanggalBayar", Kind::Date, "pembayarans", OtherKind::Named, false},
        {"create_pembayaran", paid, "/jumlahBayar", Kind::Money, "pembayarans", OtherKind::Named, false},
        {"verify_pembayaran", verified, "/tanggalBayar", Kind::Date, "pembayarans", OtherKind::Named, false},
        {"verify_pembayaran", verified, "/jumlahBayar", Kind::Money, "pembayarans", OtherKind::Named, false},
        {"create_efaktur_for_multiple_ba", efaktur, "/baIds/0", Kind::Id, "sync_queue", OtherKind::OwnRule},
        {"create_efaktur_for_multiple_ba", efaktur, "/totalTagihan", Kind::Money, "sync_queue"},
        {"create_efaktur_for_multiple_ba", efaktur, "/dpp", Kind::Money, "sync_queue"},
        {"create_efaktur_for_multiple_ba", efaktur, "/ppn", Kind::Money, "sync_queue"},
        {"create_efaktur_for_multiple_ba", efaktur, "/pph", Kind::Money, "sync_queue"},
        // The tax office's data needs an e-Faktur made first: its valid save is the tax test's.
        {"update_faktur_pajak_efaktur", djp, "/fakturPajakId", Kind::Id, "sync_queue", OtherKind::Named, false},
        {"update_faktur_pajak_efaktur", djp, "/noFakturPajakDjp", Kind::Label, "sync_queue", OtherKind::Named, false},
        {"update_faktur_pajak_efaktur", djp, "/eFakturTanggal", Kind::Date, "sync_queue", OtherKind::Named, false},
        {"update_faktur_pajak_efaktur", djp, "/eFakturPath", Kind::Label, "sync_queue", OtherKind::Named, false},
        {"update_faktur_pajak_efaktur", djp, "/totalTagihanEfaktur", Kind::MoneyOrText, "sync_queue", OtherKind::Named,
         false},
        {"save_mill_pajak_rate",
         rate,
         "/data/id",
         Kind::Id,
         "mill_pajak_rates",
         OtherKind::Named,
         true,
         {"ID is required"}},
        {"save_mill_pajak_rate",
         rate,
         "/data/millId",
         Kind::Id,
         "mill_pajak_rates",
         OtherKind::Named,
         true,
         {"Mill harus dipilih"}},
        {"save_mill_pajak_rate",
         rate,
         "/data/tanggal",
         Kind::Date,
         "mill_pajak_rates",
         OtherKind::Named,
         true,
         {"Tanggal harus berformat YYYY-MM-DD"}},
        {"save_mill_pajak_rate", rate, "/data/ppnPercent", Kind::Percent, "mill_pajak_rates", OtherKind::Named, true,
         ppn},
        {"save_mill_pajak_rate", rate, "/data/pphPercent", Kind::Percent, "mill_pajak_rates", OtherKind::Named, true,
         pph},
        {"save_setting",
         {{"key", "nota.nama_penanda_tangan"}, {"value", "Budi Santoso"}},
         "/value",
         Kind::Label,
         "settings",
         OtherKind::OwnRule,
         true,
         {"Nilai setting terlalu panjang (maksimal 64 KiB)"}},
        {"update_setting",
         args({{"key", "laporan_harian.debitur"}, {"value", "PT Sawit"}}),
         "/args/value",
         Kind::Label,
         "settings",
         OtherKind::OwnRule,
         true,
         {"Debitur maksimal 500 karakter", "Debitur tidak boleh berisi karakter kontrol"}},
        {"kirim_invoice",
         {{"invoiceId", "INV1"}, {"tanggalKirim", "2025-03-20"}},
         "/tanggalKirim",
         Kind::Date,
         "invoices"},
    };
  }
};

// The call's text with the field's value replaced by a raw JSON text.
std::string with_value(const Json& args, const std::string& pointer, const std::string& raw) {
  // A copy, so the row's valid arguments stay as they are for the next value.
  Json a = args;
  // The marker goes in as an ordinary text and is swapped after the dump. Putting the value into
  // the Json directly would send it through the library's own number formatting. A null or a
  // missing member is replaced or added in the same way.
  a[Json::json_pointer(pointer)] = "@@value@@";
  std::string text = a.dump();
  // Finds the marker with its quotes, 9 characters and 2 quotes, hence the 11 below. Taking the
  // quotes out too is what lets a bare number appear: \"jumlah\":\"@@value@@\" becomes
  // \"jumlah\":1e30. The first match is taken, so no valid argument may contain the marker.
  const auto at = text.find("\"@@value@@\"");
  return text.replace(at, 11, raw);
}

// The member a pointer ends at; an item of a list is named by its list.
std::string field_of(const std::string& pointer) {
  // For /data/items/0/netto this is netto at once; for /baIds/0 it is 0, which is no name, so the
  // step below goes up to /baIds and gives baIds.
  std::string field = pointer.substr(pointer.rfind('/') + 1);
  // An empty name has no character outside the digits either. Without the first test an empty
  // pointer would call itself again with the same empty pointer and never end.
  if (!field.empty() && field.find_first_not_of("0123456789") == std::string::npos)
    return field_of(pointer.substr(0, pointer.rfind('/')));
  return field;
}

// Runs the full table twice over one database, first online, then offline, since a write leaves
// its trace in a request in one case and in the queue in the other. The counts are taken anew for
// each row, so nothing depends on absolute numbers.
TEST_F(InputDoor, EveryHostileValueIsRefusedNamingItsFieldAndNothingIsSentQueuedOrStored) {
  for (bool online : {true, false}) {
    set_online(online);
    (void)transport_->take_requests();
    for (const auto& c : cases()) {
      // Taken before the row's first call; the same two counts are asked again after all its
      // values have been tried.
      const std::size_t queued = count("sync_queue"), stored = count(c.table);
      std::vector<std::string> values = hostile(c.kind);
      for (const auto& raw : values) {
        const bool other = of_other_kind(c.kind, raw);
        // Such a value counts as a field left out, for example fotoNota = 5, so the call may
        // rightly succeed and store a nota. Sending it would break the refusal check and the
        // counts.
        if (other && c.other == OtherKind::NoValue) continue;
        // Cut to 40 characters, as the longest value is a megabyte and would drown the message.
        SCOPED_TRACE(c.command + " " + c.pointer + " = " + raw.substr(0, 40) + (online ? " online" : " offline"));
        auto a = call_text(c.command, with_value(c.args, c.pointer, raw));
        // Fatal on purpose: an accepted value may have changed the database, and the results of
        // the rows after it would say little.
        ASSERT_FALSE(a.ok) << a.value.dump().substr(0, 200);
        // For a value of another kind in an OwnRule row, the refusal alone is checked, as the
        // wording belongs to the command.
        if (!other || c.other == OtherKind::Named) {
          if (std::ranges::find(c.own, a.error) == c.own.end()) {
            // The space after the name is part of the check: without it, an error about
            // tanggalBayar would also satisfy a row whose field is tanggal.
            EXPECT_THAT(a.error, HasSubstr("Kolom " + field_of(c.pointer) + " ")) << a.error.substr(0, 300);
          }
        }
      }
      // Tried after the hostile values but before the counts below, so these refusals too must
      // leave nothing behind. Their wording is not compared.
      if ((c.kind == Kind::Money || c.kind == Kind::Whole) && kBooked.contains(c.command))
        for (const auto& raw : kNotBookable) {
          SCOPED_TRACE(c.command + " " + c.pointer + " = " + raw + (online ? " online" : " offline"));
          EXPECT_FALSE(call_text(c.command, with_value(c.args, c.pointer, raw)).ok);
        }
      // Covers all the calls of this row, and empties the log, so that the next row starts from
      // nothing.
      EXPECT_EQ(writes_sent(), 0u) << c.command;
      // An offline write would show up here and not in the requests. Rows whose own table is
      // sync_queue make the same comparison twice, which does no harm.
      EXPECT_EQ(count("sync_queue"), queued) << c.command;
      EXPECT_EQ(count(c.table), stored) << c.command;
    }
  }
}

// The counterpart of the test above: without it, a command that refuses everything would pass. One
// call per command is enough, as its rows share the same valid arguments.
TEST_F(InputDoor, ThePlainValuesStillPass) {
  std::set<std::string> done;
  for (const auto& c : cases()) {
    // The order of the two conditions matters: plain is asked first, so a row that cannot pass
    // here does not use up its command's name in the set.
    if (!c.plain || !done.insert(c.command).second) continue;
    SCOPED_TRACE(c.command);
    auto a = call_text(c.command, c.args.dump());
    // Not fatal, so one refused command does not hide the state of the others; a later one may
    // still fail because it needed what the refused one would have stored.
    EXPECT_TRUE(a.ok) << a.error;
  }
}

// Here a read is tested, not a write, so there is nothing to count: the danger is a figure for the
// wrong period, and the answer has to be an error that names bulan.
TEST_F(InputDoor, AReportMonthThatIsNoMonthIsRefusedInsteadOfReadingAllTime) {
  // A month without a year, a month past 12, one without its leading zero, and no date at all.
  for (const char* bad : {"13", "2026-13", "2026-1", "x"}) {
    auto a = call_text("get_laporan_pajak_operasional", Json{{"args", {{"bulan", bad}}}}.dump());
    ASSERT_FALSE(a.ok) << bad << " answered " << a.value.dump();
    EXPECT_THAT(a.error, HasSubstr("Kolom bulan ")) << bad;
  }
  // Shows that the refusals come from the month and not from the command or the shape of its
  // arguments.
  EXPECT_TRUE(call_text("get_laporan_pajak_operasional", Json{{"args", {{"bulan", "2025-05"}}}}.dump()).ok);
}

// Every input here is a finite number and valid JSON; it is the result that leaves the range of a
// double, which ends near 1.8e308. So checking the fields one by one is not enough, and the
// calculation has to look at its own outcome.
TEST_F(InputDoor, ACalculationThatCannotGiveAFiniteFigureRefuses) {
  // 1e307 times a price of 2500 is about 2.5e310, past the largest double, and would come out as
  // infinity.
  auto a = call_text("calculate_reflas_preview",
                     R"({"bruto":1e307,"gradingPersen":2,"hargaTbs":2500,"insentifHarga":50,"beratBrondolan":0,)"
                     R"("hargaBrondolan":0})");
  ASSERT_FALSE(a.ok) << a.value.dump();
  EXPECT_THAT(a.error, HasSubstr("terlalu besar"));
  // A product and a subtraction: 1e300 times 1e300 would be 1e600, and taking away a deduction of
  // -1.7e308 from 1.7e308 would give 3.4e308. Neither fits a double.
  for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>>{
           {"calculate_nilai_reflas", R"({"args":{"netto":1e300,"hargaTbs":1e300,"insentifHarga":0}})"},
           {"calculate_nota_totals",
            R"({"args":{"totalNilaiReflas":1.7e308,"totalPotongan":-1.7e308,"totalTerbayar":0}})"}}) {
    auto r = call_text(command, args);
    ASSERT_FALSE(r.ok) << command << " answered " << r.value.dump();
    EXPECT_THAT(r.error, HasSubstr("terlalu besar")) << command;
  }
  // The same calculations with everyday figures have to succeed, so that the refusals above are
  // due to the size alone.
  EXPECT_TRUE(call_text("calculate_nilai_reflas", R"({"args":{"netto":1000,"hargaTbs":2500,"insentifHarga":50}})").ok);
  EXPECT_TRUE(call_text("calculate_reflas_preview",
                        R"({"bruto":1000,"gradingPersen":2,"hargaTbs":2500,"insentifHarga":50,"beratBrondolan":0,)"
                        R"("hargaBrondolan":0})")
                  .ok);
}

}  // namespace
