// The figures of the calculation commands, through the dispatcher as a page calls them.
#include "domain/calculations/nota.hpp"
#include "domain/calculations/reflas.hpp"
#include "helpers/dispatch.hpp"

#include <gtest/gtest.h>

namespace {

using namespace cvv;
using json::Json;
using test::call;

// Each test gets a fresh dispatcher over its own runtime and services, so nothing one test leaves
// behind reaches the next. Members are initialised in the order they are declared and destroyed in
// reverse, which is why the dispatcher stands last: it is built from the other two.
class Calculations : public ::testing::Test {
 protected:
  Runtime rt{1, 1};
  Services services;
  commands::Dispatcher d{rt, services};
};

// One row of the table. A row sets exactly one of answer and error, since the loop picks its
// branch by whether answer is null.
struct CalcCase {
  const char* name;
  const char* args;
  const char* answer;  // JSON of the expected value, or nullptr when an error is expected
  // Rows with an answer leave this out, and aggregate initialisation then makes it nullptr; a row
  // whose answer is nullptr must give the full text here, because it is compared whole.
  const char* error;
};

// The tax, margin and saldo commands round each amount to whole rupiah first, halves away from
// zero, but check the sign on the unrounded figure: -0.01 is refused though it would round to 0.
// The taxes are 11% and 0.25% of the rounded dpp, the first added and the second taken off: 1000
// gives 110 and 2.5, rounded to 3, so the total is 1000 + 110 - 3 = 1107. For calculate_ba_totals
// both factors are rounded before they are multiplied: 10000.6 and 2500.4 become 10001 × 2500 =
// 25002500.
TEST_F(Calculations, CommandsAnswerRoundedFiguresOrTheRefusalText) {
  // Not every command follows that rounding. calculate_netto rounds the bruto up and the grading
  // to the nearest: 1000.2 at 2.5% is 1001 - 25 = 976. calculate_nota_totals keeps fractions and
  // lets an overpaid nota go negative: 1000 - 100 - 1000 = -100, still lunas.
  // calculate_nilai_reflas keeps the half rupiah of the price: 976 × 2550.5 = 2489288. In
  // calculate_saldo_after an absent or null debit counts as 0, and 9.3e18, above the signed 64-bit
  // range, is held at 9223372036854775807.
  const CalcCase cases[] = {
      {"calculate_tax", R"({"dpp":1000000.4})", R"({"dpp":1000000,"ppn":110000,"pph":2500,"total":1107500})"},
      {"calculate_tax", R"({"dpp":0})", R"({"dpp":0,"ppn":0,"pph":0,"total":0})"},
      {"calculate_tax", R"({"dpp":-1})", nullptr, "Nilai uang tidak boleh negatif"},
      {"calculate_ba_totals", R"({"totalNetto":10000.6,"hargaKontrak":2500.4})",
       R"({"dpp":25002500,"ppn":2750275,"pph":62506,"total":27690269})"},
      {"calculate_ba_totals", R"({"totalNetto":-0.1,"hargaKontrak":2500})", nullptr, "Nilai uang tidak boleh negatif"},
      {"calculate_ba_totals", R"({"totalNetto":1,"hargaKontrak":-2500})", nullptr, "Nilai uang tidak boleh negatif"},
      {"calculate_netto", R"({"args":{"bruto":1000.2,"gradingPersen":2.5}})", R"({"grading_kg":25,"netto":976})"},
      {"calculate_netto", R"({"args":{"bruto":2500,"gradingPersen":0.7}})", R"({"grading_kg":17,"netto":2483})"},
      {"calculate_netto", R"({"args":{"bruto":0,"gradingPersen":150}})", nullptr, "Bruto harus lebih dari 0"},
      {"calculate_netto", R"({"args":{"bruto":10,"gradingPersen":100.5}})", nullptr, "Grading harus antara 0-100%"},
      {"calculate_margin", R"({"hargaKontrak":2600.4,"hargaKeSupplier":2450.5})", "149"},
      {"calculate_margin", R"({"hargaKontrak":2500.4,"hargaKeSupplier":2500.6})", nullptr,
       "Harga supplier tidak boleh lebih dari harga kontrak"},
      {"calculate_margin", R"({"hargaKontrak":-1,"hargaKeSupplier":5})", nullptr, "Nilai uang tidak boleh negatif"},
      {"calculate_margin", R"({"hargaKontrak":5,"hargaKeSupplier":-1})", nullptr, "Nilai uang tidak boleh negatif"},
      {"calculate_saldo_after", R"({"saldoSekarang":1000000,"debit":250000.5,"kredit":300000})", "950001"},
      {"calculate_saldo_after", R"({"saldoSekarang":100,"kredit":100.5})", nullptr, "Saldo tidak boleh negatif"},
      {"calculate_saldo_after", R"({"saldoSekarang":100,"debit":-1})", nullptr, "Nilai uang tidak boleh negatif"},
      {"calculate_saldo_after", R"({"saldoSekarang":9.3e18,"debit":9.3e18})", "9223372036854775807"},
      {"validate_saldo_cukup", R"({"saldoSekarang":500,"jumlahKeluar":500})", "true"},
      {"validate_saldo_cukup", R"({"saldoSekarang":100.4,"jumlahKeluar":100.5})", "false"},
      {"validate_saldo_cukup", R"({"saldoSekarang":100.5,"jumlahKeluar":100.5})", "true"},
      {"validate_saldo_cukup", R"({"saldoSekarang":-0.4,"jumlahKeluar":0})", nullptr, "Nilai uang tidak boleh negatif"},
      {"calculate_saldo_after", R"({"saldoSekarang":1000,"debit":null,"kredit":1000})", "0"},
      {"calculate_saldo_after", R"({"saldoSekarang":1000,"kredit":1000.5})", nullptr, "Saldo tidak boleh negatif"},
      {"calculate_saldo_after", R"({"saldoSekarang":1000})", "1000"},
      {"validate_saldo_cukup", R"({"saldoSekarang":499.5,"jumlahKeluar":500.4})", "true"},
      {"validate_saldo_cukup", R"({"saldoSekarang":499.4,"jumlahKeluar":500})", "false"},
      {"validate_saldo_cukup", R"({"saldoSekarang":-1,"jumlahKeluar":0})", nullptr, "Nilai uang tidak boleh negatif"},
      {"calculate_kredit_sisa", R"({"nilaiAwal":1000,"totalTerpotong":1000})", R"({"sisa":0,"is_lunas":true})"},
      {"calculate_kredit_sisa", R"({"nilaiAwal":1000,"totalTerpotong":400.5})", R"({"sisa":599,"is_lunas":false})"},
      {"calculate_kredit_sisa", R"({"nilaiAwal":1000,"totalTerpotong":1000.5})", nullptr,
       "Total terpotong tidak boleh lebih dari nilai awal"},
      {"calculate_nota_totals", R"({"args":{"totalNilaiReflas":1000,"totalPotongan":100,"totalTerbayar":1000}})",
       R"({"total_harus_bayar":900,"sisa_belum_bayar":-100,"is_lunas":true})"},
      {"calculate_nota_totals", R"({"args":{"totalNilaiReflas":1000.5,"totalPotongan":0.25,"totalTerbayar":0}})",
       R"({"total_harus_bayar":1000.25,"sisa_belum_bayar":1000.25,"is_lunas":false})"},
      {"calculate_nilai_reflas", R"({"args":{"netto":976,"hargaTbs":2500,"insentifHarga":50.5}})", "2489288"},
      {"calculate_reflas_preview",
       R"({"bruto":5000,"gradingPersen":2,"hargaTbs":2500,"insentifHarga":50,"beratBrondolan":0,"hargaBrondolan":0,"beratMentah":100,"hargaBeratMentah":1000})",
       R"({"gradingKg":100,"nettoFinal":4900,"nilaiReflas":12340000,"hargaDenganInsentif":2550,"gradingBrondolanKg":0,"nettoBrondolan":0,"nilaiBrondolan":0})"},
      {"calculate_reflas_preview",
       R"({"bruto":0,"gradingPersen":200,"hargaTbs":2500,"insentifHarga":50,"beratBrondolan":10,"hargaBrondolan":900})",
       R"({"gradingKg":0,"nettoFinal":0,"nilaiReflas":0,"hargaDenganInsentif":0,"gradingBrondolanKg":0,"nettoBrondolan":0,"nilaiBrondolan":0})"},
      {"calculate_reflas_preview",
       R"({"bruto":100,"gradingPersen":-1,"hargaTbs":2500,"insentifHarga":50,"beratBrondolan":10,"hargaBrondolan":900})",
       R"({"gradingKg":0,"nettoFinal":0,"nilaiReflas":0,"hargaDenganInsentif":0,"gradingBrondolanKg":0,"nettoBrondolan":0,"nilaiBrondolan":0})"},
      {"calculate_reflas_preview",
       R"({"bruto":100,"gradingPersen":101,"hargaTbs":2500,"insentifHarga":50,"beratBrondolan":10,"hargaBrondolan":900})",
       nullptr, "Grading harus antara 0-100%"},
      {"calculate_reflas_preview",
       R"({"bruto":1000.2,"gradingPersen":2.5,"hargaTbs":2500,"insentifHarga":0,"beratBrondolan":40.5,"hargaBrondolan":900})",
       R"({"gradingKg":25,"nettoFinal":976,"nilaiReflas":2440000,"hargaDenganInsentif":2500,"gradingBrondolanKg":1,"nettoBrondolan":40,"nilaiBrondolan":36000})"},
      // Raw weight above netto: no TBS value, only the raw-weight value.
      {"calculate_reflas_preview",
       R"({"bruto":100,"gradingPersen":0,"hargaTbs":2500,"insentifHarga":0,"beratBrondolan":0,"hargaBrondolan":0,"beratMentah":150,"hargaBeratMentah":1000})",
       R"({"gradingKg":0,"nettoFinal":100,"nilaiReflas":150000,"hargaDenganInsentif":2500,"gradingBrondolanKg":0,"nettoBrondolan":0,"nilaiBrondolan":0})"},
      // The tax rule's own figures: each tax rounded from its product, half away from zero.
      {"calculate_tax", R"({"dpp":0.4})", R"({"dpp":0,"ppn":0,"pph":0,"total":0})"},
      {"calculate_tax", R"({"dpp":50})", R"({"dpp":50,"ppn":6,"pph":0,"total":56})"},
      {"calculate_tax", R"({"dpp":150})", R"({"dpp":150,"ppn":17,"pph":0,"total":167})"},
      {"calculate_tax", R"({"dpp":199.5})", R"({"dpp":200,"ppn":22,"pph":1,"total":221})"},
      {"calculate_tax", R"({"dpp":600})", R"({"dpp":600,"ppn":66,"pph":2,"total":664})"},
      {"calculate_tax", R"({"dpp":1000})", R"({"dpp":1000,"ppn":110,"pph":3,"total":1107})"},
      {"calculate_tax", R"({"dpp":12345.5})", R"({"dpp":12346,"ppn":1358,"pph":31,"total":13673})"},
      {"calculate_tax", R"({"dpp":1000000})", R"({"dpp":1000000,"ppn":110000,"pph":2500,"total":1107500})"},
      {"calculate_tax", R"({"dpp":33948750})", R"({"dpp":33948750,"ppn":3734363,"pph":84872,"total":37598241})"},
      {"calculate_tax", R"({"dpp":-0.01})", nullptr, "Nilai uang tidak boleh negatif"},
      {"calculate_tax", R"({"dpp":-0.0})", R"({"dpp":0,"ppn":0,"pph":0,"total":0})"},
      {"calculate_ba_totals", R"({"totalNetto":1000.5,"hargaKontrak":2500.5})",
       R"({"dpp":2503501,"ppn":275385,"pph":6259,"total":2772627})"},
      {"calculate_ba_totals", R"({"totalNetto":12345.4,"hargaKontrak":2750})",
       R"({"dpp":33948750,"ppn":3734363,"pph":84872,"total":37598241})"},
      {"calculate_ba_totals", R"({"totalNetto":0.5,"hargaKontrak":1})", R"({"dpp":1,"ppn":0,"pph":0,"total":1})"},
      {"calculate_ba_totals", R"({"totalNetto":-0.4,"hargaKontrak":1})", nullptr, "Nilai uang tidak boleh negatif"},
      {"calculate_reflas_preview",
       R"({"bruto":1000.2,"gradingPersen":2.5,"hargaTbs":2500,"insentifHarga":50,"beratBrondolan":0,"hargaBrondolan":0})",
       R"({"gradingKg":25,"nettoFinal":976,"nilaiReflas":2488800,"hargaDenganInsentif":2550,"gradingBrondolanKg":0,"nettoBrondolan":0,"nilaiBrondolan":0})"},
      {"calculate_reflas_preview",
       R"({"bruto":1000,"gradingPersen":0,"hargaTbs":2500,"insentifHarga":50,"beratBrondolan":0,"hargaBrondolan":0,"beratMentah":120,"hargaBeratMentah":1000})",
       R"({"gradingKg":0,"nettoFinal":1000,"nilaiReflas":2364000,"hargaDenganInsentif":2550,"gradingBrondolanKg":0,"nettoBrondolan":0,"nilaiBrondolan":0})"},
      {"calculate_reflas_preview",
       R"({"bruto":1000,"gradingPersen":0,"hargaTbs":2500,"insentifHarga":50,"beratBrondolan":0,"hargaBrondolan":0,"beratMentah":120})",
       R"({"gradingKg":0,"nettoFinal":1000,"nilaiReflas":2244000,"hargaDenganInsentif":2550,"gradingBrondolanKg":0,"nettoBrondolan":0,"nilaiBrondolan":0})"},
      {"calculate_reflas_preview",
       R"({"bruto":100,"gradingPersen":3,"hargaTbs":0,"insentifHarga":0,"beratBrondolan":200.5,"hargaBrondolan":1500})",
       R"({"gradingKg":3,"nettoFinal":97,"nilaiReflas":0,"hargaDenganInsentif":0,"gradingBrondolanKg":6,"nettoBrondolan":195,"nilaiBrondolan":292500})"},
      // The preview divides first: 0.145 × 100 is just below 14.5.
      {"calculate_reflas_preview",
       R"({"bruto":100,"gradingPersen":14.5,"hargaTbs":2500,"insentifHarga":0,"beratBrondolan":0,"hargaBrondolan":0})",
       R"({"gradingKg":14,"nettoFinal":86,"nilaiReflas":215000,"hargaDenganInsentif":2500,"gradingBrondolanKg":0,"nettoBrondolan":0,"nilaiBrondolan":0})"},
  };
  // The preview rows value the netto less the raw weight at price plus insentif, then add the raw
  // weight at its own price: 5000 at 2% leaves 4900, and 4800 × 2550 + 100 × 1000 = 12340000. A
  // raw price left out counts as 0, so only 880 × 2550 = 2244000 remains of 1000 kg with 120 raw.
  // A bruto of 0 or a negative grading answers zeros, while a grading of 101 on a positive bruto
  // is refused.
  for (const auto& c : cases) {
    auto a = call(d, c.name, c.args);
    if (c.answer) {
      // ASSERT leaves the whole test here, so a.value is compared only after a call that
      // succeeded; the rows after a failing one do not run.
      ASSERT_TRUE(a.ok) << c.name << " " << c.args << ": " << a.error;
      // Both sides are compared as parsed JSON, so spacing in the table does not matter, but an
      // extra or missing key fails.
      EXPECT_EQ(a.value, Json::parse(c.answer)) << c.name << " " << c.args;
    } else {
      EXPECT_FALSE(a.ok) << c.name << " " << c.args;
      // The whole text must match, so rewording a refusal means changing its rows here too.
      EXPECT_EQ(a.error, c.error) << c.name << " " << c.args;
    }
  }
}

// The save side values the record itself: whole kilograms and whole rupiah, grading multiplied
// first, prices rounded up, the raw weight rounded up and paid at its own price.
TEST(ReflasValueRule, WritesTheWholeFiguresOfTheSavedRecord) {
  // The rule takes the bruto from the record or, where that is missing, from beratNetto or from
  // beratMentah + beratMasak, and writes it back rounded up. In the first row 1000.4 becomes 1001,
  // 3% of it is 30.03 and so 30 kg, the netto is 971 and the value 971 × (2500 + 50) = 2476050. In
  // the second, 880 kg at 2550 and 120 kg raw at 1000 make 2364000.
  const struct {
    // A record without a usable bruto stays as it is: an empty one, one whose bruto is the text
    // "1000", and one whose bruto is 0 even though beratNetto holds 500. With hargaTbs 0 the price
    // is hargaBrondolan: 500 × 1800 = 900000.
    const char* record;
    const char* expected;  // the whole record after the rule
  } cases[] = {
      {R"({"beratNetto":1000.4,"gradingPersen":3,"hargaTbs":2500,"insentifHarga":50})",
       R"({"beratNetto":1000.4,"gradingPersen":3,"hargaTbs":2500,"insentifHarga":50,"bruto":1001,"gradingKg":30,"netto":971,"nilaiReflas":2476050})"},
      {R"({"beratMentah":120,"beratMasak":880,"gradingPersen":0,"hargaTbs":2500,"insentifHarga":50,"hargaBeratMentah":1000})",
       R"({"beratMentah":120,"beratMasak":880,"gradingPersen":0,"hargaTbs":2500,"insentifHarga":50,"hargaBeratMentah":1000,"bruto":1000,"gradingKg":0,"netto":1000,"nilaiReflas":2364000})"},
      {R"({"bruto":500,"hargaTbs":0,"hargaBrondolan":1800,"insentifHarga":0})",
       R"({"bruto":500,"hargaTbs":0,"hargaBrondolan":1800,"insentifHarga":0,"gradingKg":0,"netto":500,"nilaiReflas":900000})"},
      // 100 × 14.5 / 100 is 14.5 exactly: 15, where the preview gives 14.
      {R"({"bruto":100,"gradingPersen":14.5})",
       R"({"bruto":100,"gradingPersen":14.5,"gradingKg":15,"netto":85,"nilaiReflas":0})"},
      {R"({"bruto":1000,"hargaTbs":2500.2})",
       R"({"bruto":1000,"hargaTbs":2500.2,"gradingKg":0,"netto":1000,"nilaiReflas":2501000})"},
      {R"({})", R"({})"},
      {R"({"bruto":0,"beratNetto":500,"gradingPersen":3})", R"({"bruto":0,"beratNetto":500,"gradingPersen":3})"},
      {R"({"bruto":"1000","hargaTbs":2500})", R"({"bruto":"1000","hargaTbs":2500})"},
      // Absurd figures saturate instead of overflowing.
      {R"({"bruto":1e300,"hargaTbs":1e300,"insentifHarga":1e300})",
       R"({"bruto":9223372036854775807,"hargaTbs":1e300,"insentifHarga":1e300,"gradingKg":0,"netto":9223372036854775807,"nilaiReflas":9223372036854775807})"},
  };
  for (const auto& c : cases) {
    // The rule edits the record in place, so each row parses its own copy, and the changed record
    // is the only result to check.
    Json r = Json::parse(c.record);
    domain::apply_reflas_value_rule(r);
    // Comparing the whole record also catches a change to a source field: beratNetto has to stay
    // 1000.4 beside the new bruto of 1001.
    EXPECT_EQ(r, Json::parse(c.expected)) << c.record;
  }
}

// The grading deduction is computed in doubles in the stated order; an exact decimal
// re-computation would differ for these inputs.
TEST(NettoArithmetic, FollowsDoubleArithmeticInTheStatedOrder) {
  // The first row depends on the order of the steps: 0.7% of 2500 is 17.5 on paper and would round
  // to 18, but the result in doubles lies just below that and gives 17. A result that comes out as
  // the exact half goes up: 100 at 2.5% is 2.5, so 3, and 10 at 5% is 0.5, so 1.
  const struct {
    double bruto, grading, grading_kg;
  } cases[] = {{2500, 0.7, 17}, {100, 2.5, 3}, {10, 5, 1}, {0.3, 0, 0}, {500, 100, 500}, {1000.2, 2.5, 25}};
  for (auto c : cases) {
    auto r = domain::CalculateNettoCommand::execute(c.bruto, c.grading);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->grading_kg, c.grading_kg) << c.bruto << " " << c.grading;
    // The bruto is rounded up before the deduction: 0.3 kg with no grading leaves 1 kg, and 500 kg
    // at 100% leaves 0. Both terms are whole numbers, so comparing the doubles exactly is sound.
    EXPECT_EQ(r->netto, std::ceil(c.bruto) - c.grading_kg);
  }
}

}  // namespace
