// The figures a clerk sees before a nota is saved and the list query the nota screens send:
// the calculation commands through the dispatcher, and the endpoint built from a filter object.
#include "application/nota/nota.hpp"
#include "helpers/dispatch.hpp"

#include <gtest/gtest.h>

namespace {

using namespace cvv;
using json::Json;
using test::call;

// Runs the nota calculations by command name and JSON arguments, as a page would, and checks the
// list endpoint by a direct call. The fixture gives each of its tests a new runtime, services and
// dispatcher, so no state passes from one test to another. A row goes through call, which yields
// either a value or an error text, and the row says which of the two must come back. The endpoint
// test needs no dispatcher and therefore stands outside the fixture.
class NotaCalculations : public ::testing::Test {
 protected:
  Runtime rt{1, 1};
  Services services;
  // Members are built in declaration order, so rt and services must stay above the dispatcher that
  // takes them.
  commands::Dispatcher d{rt, services};
};

// A row fills either answer or error. With a null answer the error must be set, because it is then
// compared as text.
struct NotaCase {
  const char* name;
  const char* args;
  const char* answer;  // JSON of the expected value; nullptr when `error` is expected
  const char* error = nullptr;
};

TEST_F(NotaCalculations, AnswerTheFiguresOfTheReceiptOrTheRefusal) {
  // 10 kg at 5% is 0.5 kg of grading, expected as 1 with 9 left; 1000.2 at 2.5% gives 25 and a
  // netto of 976, not the nearer 975. Bruto 0 with grading 150 breaks two rules and reports bruto,
  // so that check comes first. Margins count whole amounts: 2000.5 against 2000.4 is 2001 - 2000 =
  // 1. For -5 and -1 the negative refusal wins over the price comparison. Totals keep fractions:
  // 900 - 899.5 leaves 0.5, so the nota is not yet lunas, while -200 counts as lunas.
  const NotaCase cases[] = {
      {"calculate_netto", R"({"args":{"bruto":10,"gradingPersen":5}})", R"({"grading_kg":1,"netto":9})"},
      {"calculate_netto", R"({"args":{"bruto":1000.2,"gradingPersen":2.5}})", R"({"grading_kg":25,"netto":976})"},
      {"calculate_netto", R"({"args":{"bruto":1001,"gradingPersen":100}})", R"({"grading_kg":1001,"netto":0})"},
      {"calculate_netto", R"({"args":{"bruto":1001,"gradingPersen":0}})", R"({"grading_kg":0,"netto":1001})"},
      {"calculate_netto", R"({"args":{"bruto":0,"gradingPersen":150}})", nullptr, "Bruto harus lebih dari 0"},
      {"calculate_netto", R"({"args":{"bruto":5,"gradingPersen":-0.1}})", nullptr, "Grading harus antara 0-100%"},
      {"calculate_netto", R"({"args":{"bruto":"10","gradingPersen":5}})", nullptr,
       "invalid args `args` for command `calculate_netto`: invalid type: string \"10\", expected f64"},
      {"calculate_netto", R"({"args":{"gradingPersen":5}})", nullptr,
       "invalid args `args` for command `calculate_netto`: missing field `bruto`"},
      {"calculate_margin", R"({"hargaKontrak":2000.4,"hargaKeSupplier":2000.6})", nullptr,
       "Harga supplier tidak boleh lebih dari harga kontrak"},
      {"calculate_margin", R"({"hargaKontrak":2000.5,"hargaKeSupplier":2000.4})", "1"},
      {"calculate_margin", R"({"hargaKontrak":2500,"hargaKeSupplier":2500})", "0"},
      {"calculate_margin", R"({"hargaKontrak":-5,"hargaKeSupplier":-1})", nullptr, "Nilai uang tidak boleh negatif"},
      {"calculate_margin", R"({"hargaKontrak":1})", nullptr,
       "invalid args `hargaKeSupplier` for command `calculate_margin`: command calculate_margin missing required key hargaKeSupplier"},
      {"calculate_nilai_reflas", R"({"args":{"netto":10,"hargaTbs":2500,"insentifHarga":50}})", "25500"},
      {"calculate_nilai_reflas", R"({"args":{"netto":10.5,"hargaTbs":2500,"insentifHarga":50}})", "26775"},
      {"calculate_nilai_reflas", R"({"args":{"netto":-2,"hargaTbs":2500,"insentifHarga":0}})", "-5000"},
      {"calculate_nota_totals", R"({"args":{"totalNilaiReflas":1000,"totalPotongan":1200,"totalTerbayar":0}})",
       R"({"total_harus_bayar":-200,"sisa_belum_bayar":-200,"is_lunas":true})"},
      {"calculate_nota_totals", R"({"args":{"totalNilaiReflas":1000,"totalPotongan":100,"totalTerbayar":900}})",
       R"({"total_harus_bayar":900,"sisa_belum_bayar":0,"is_lunas":true})"},
      {"calculate_nota_totals", R"({"args":{"totalNilaiReflas":1000,"totalPotongan":100,"totalTerbayar":899.5}})",
       R"({"total_harus_bayar":900,"sisa_belum_bayar":0.5,"is_lunas":false})"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure; the ASSERT lines below leave the whole test, so later rows do
    // not run after one.
    SCOPED_TRACE(std::string(c.name) + " " + c.args);
    auto a = call(d, c.name, c.args);
    if (c.answer) {
      ASSERT_TRUE(a.ok) << a.error;
      // Both sides are JSON values, so spacing in the expected text does not matter.
      EXPECT_EQ(a.value, Json::parse(c.answer));
    } else {
      ASSERT_FALSE(a.ok) << a.value.dump();
      EXPECT_EQ(a.error, c.error);
    }
  }
}

TEST(NotaListEndpoint, WritesTheAcceptedFiltersInTheServersOrder) {
  using application::nota::notas_endpoint;
  // Two flags differ when false: needMyApproval is left out, printed is written as
  // "printed=false". Likewise an empty search disappears but an empty status stays as "status=".
  // The text "true" is no boolean and is dropped.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"status":"draft","limit":10,"page":2})", "notas?page=2&limit=10&status=draft"},
      {R"({"page":"2","search":"","status":""})", "notas?status="},
      {R"({"supplierId":"a b","needMyApproval":false,"printed":false})", "notas?supplierId=a%20b&printed=false"},
      {R"({"needMyApproval":true,"needsVerification":true,"isOfflinePayment":"true"})",
       "notas?needsVerification=true&needMyApproval=true"},
      {R"({"page":1.5,"limit":-1,"status":3,"sortBy":"createdAt","sortOrder":"desc","unknown":"x"})",
       "notas?sortBy=createdAt&sortOrder=desc"},
      {R"({"search":"NT/01&x=1","tanggalFrom":"2025-01-01","tanggalTo":"2025-01-31"})",
       "notas?search=NT%2F01%26x%3D1&tanggalFrom=2025-01-01&tanggalTo=2025-01-31"},
      {"null", "notas"},
      {"[1,2]", "notas"},
      {"{}", "notas"},
  };
  for (const auto& [filters, endpoint] : cases) {
    SCOPED_TRACE(filters);
    EXPECT_EQ(notas_endpoint(Json::parse(filters)), endpoint);
  }
  // No filters at all must give the same bare name as the JSON null in the table.
  EXPECT_EQ(notas_endpoint(std::nullopt), "notas");
}

}  // namespace
