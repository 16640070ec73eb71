/*
 * Checks the JSON layer in both directions: text parsed into a document, a document decoded into
 * C++ types, and values written back as text. Text first goes through json::parse, which gives a
 * document or an error string, then through json::decode, which gives a value or the first problem
 * met. Many checks compare whole error texts, so rewording a message breaks them. The document
 * also carries the keys that were repeated in the input, which lets record decoding refuse them
 * although the parsed object keeps one value per key.
 */
#include "support/json.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace cvv;
using json::Json;

// Whole values keep a ".0" so they still read as fractions. Plain digits reach up to 1e15 and down
// to 0.00001; 1e16 and 1e-6 already take the exponent form.
TEST(FloatText, LaysOutShortestDigitsLikeTheReader) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold: the literal itself rounds to ...992
  // before float_text sees it.
  const std::pair<double, const char*> cases[] = {
      {1500.5, "1500.5"}, {1.0, "1.0"},
      {0.0, "0.0"},       {-2.5, "-2.5"},
      {0.1, "0.1"},       {1e21, "1e21"},
      {1e16, "1e16"},     {1e15, "1000000000000000.0"},
      {1.5e-7, "1.5e-7"}, {0.00001, "0.00001"},
      {1e-6, "1e-6"},     {123456.789, "123456.789"},
      {2.5e20, "2.5e20"}, {9007199254740993.0, "9007199254740992.0"},
  };
  for (auto [v, text] : cases) EXPECT_EQ(json::float_text(v), text) << v;
}

// Gives the decode error, or "<ok>" on success. The text must be valid JSON, because EXPECT_TRUE
// reports a failed parse without stopping; ASSERT_TRUE needs a function returning void.
template <class T>
std::string decode_error(const char* text) {
  auto doc = json::parse(text);
  EXPECT_TRUE(doc) << text;
  auto r = json::decode<T>(*doc);
  return r ? std::string("<ok>") : r.error();
}

TEST(Reader, WrongKindsAreDescribedByWhatCameAndWhatWasExpected) {
  EXPECT_EQ(decode_error<double>(R"("abc")"), R"(invalid type: string "abc", expected f64)");
  EXPECT_EQ(decode_error<double>("null"), "invalid type: null, expected f64");
  EXPECT_EQ(decode_error<double>("true"), "invalid type: boolean `true`, expected f64");
  EXPECT_EQ(decode_error<double>("[1]"), "invalid type: sequence, expected f64");
  EXPECT_EQ(decode_error<double>("{}"), "invalid type: map, expected f64");
  EXPECT_EQ(decode_error<std::int64_t>("1500.5"), "invalid type: floating point `1500.5`, expected i64");
  // A literal with a fraction part is a floating point even when its value is whole, so 1500.0 is
  // refused for an integer.
  EXPECT_EQ(decode_error<std::int64_t>("1500.0"), "invalid type: floating point `1500.0`, expected i64");
  // 9223372036854775808 is 2^63, one above the i64 maximum. The kind is right and only the range
  // is wrong, hence "invalid value" instead of "invalid type".
  EXPECT_EQ(decode_error<std::int64_t>("9223372036854775808"),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(decode_error<std::int64_t>("-9223372036854775808"), "<ok>");
  EXPECT_EQ(decode_error<std::uint32_t>("-1"), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(decode_error<std::uint32_t>("4294967296"), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(decode_error<std::string>("5"), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(decode_error<std::string>(R"("a\"b\n")"), "<ok>");
  EXPECT_EQ(decode_error<bool>(R"("true")"), R"(invalid type: string "true", expected a boolean)");
  // The error of an element comes through unchanged, without the index at which it happened.
  EXPECT_EQ(decode_error<std::vector<double>>(R"([1, "x"])"), R"(invalid type: string "x", expected f64)");
  EXPECT_EQ(decode_error<std::vector<double>>("{}"), "invalid type: map, expected a sequence");
  EXPECT_EQ(decode_error<std::string>(R"("say \"hi\"\n")"), "<ok>");
  // The string is escaped again when quoted, so the message shows \n as two characters and stays
  // on one line.
  EXPECT_EQ(decode_error<double>(R"("say \"hi\"\n")"), R"(invalid type: string "say \"hi\"\n", expected f64)");
}

TEST(Reader, NumbersAcceptIntegersAndFractions) {
  EXPECT_EQ(*json::decode<double>(Json(5)), 5.0);
  // 2^64 - 1 has no exact double; both sides round to 2^64 and therefore compare equal.
  EXPECT_EQ(*json::decode<double>(Json(18446744073709551615ull)), 18446744073709551615.0);
  EXPECT_EQ(*json::decode<std::int64_t>(Json(-7)), -7);
  // Null decodes successfully into an empty optional, whereas a plain double refuses it.
  EXPECT_FALSE(json::decode<std::optional<double>>(Json(nullptr))->has_value());
  EXPECT_EQ(json::decode<Json>(Json(nullptr))->is_null(), true);
}

// 1e400 lies above the largest double, about 1.8e308, and must be an error instead of becoming
// infinity.
TEST(Parse, RefusesLiteralsBeyondTheDoubleRange) {
  auto r = json::parse(R"({"amount": 1e400})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "number out of range");
  EXPECT_FALSE(json::parse("{"));
}

TEST(Parse, RefusesDeepNestingTrailingNulsAndQuotesLittleOfALongToken) {
  // Exactly 128 levels, the deepest input accepted; one more pair of brackets makes 129 and fails.
  const std::string deepest = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(json::parse(deepest));
  // Texts with a NUL are built with an explicit length, as construction from a plain literal would
  // stop at it. In the last case the quote is column 1, the x's fill 2 to 1001 and the bad byte is
  // 1002; the error falls on 1003, where its continuation is missing. The quoted token is cut
  // after 40 characters: the quote and 39 x's.
  const std::pair<std::string, std::string> cases[] = {
      {"[" + deepest + "]", "nesting deeper than 128 levels"},
      {std::string(64, '{') + R"("a":)",
       "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error "
       "while parsing object key - unexpected '{'; expected string literal"},
      {std::string("123\0", 4),
       "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while "
       "parsing value - unexpected NUL byte; expected end of input"},
      {std::string("{\"a\":\n [1]}  \0[", 16),
       "[json.exception.parse_error.101] parse error at line 2, column 8: "
       "syntax error while parsing value - unexpected NUL byte; expected end "
       "of input"},
      {"\"" + std::string(1000, 'x') + "\xe9",
       "[json.exception.parse_error.101] parse error at line 1, column 1003: "
       "syntax error while parsing value - invalid string: ill-formed UTF-8 "
       "byte; last read: '\"" +
           std::string(39, 'x') + "…'"},
  };
  for (const auto& [text, error] : cases) {
    auto r = json::parse(text);
    ASSERT_FALSE(r) << text.substr(0, 40);
    EXPECT_EQ(r.error(), error);
  }
  EXPECT_TRUE(json::parse_or_discarded(std::string("1\0", 2)).is_discarded());
  EXPECT_THROW(json::parse_or_throw("[" + deepest + "]"), std::runtime_error);
  EXPECT_EQ(json::parse_or_throw(R"({"a":[1]})"), (Json{{"a", {1}}}));
}

struct Inner {
  std::string kode;
};
CVV_RECORD(Inner, kode)

struct Sample {
  double bruto;
  std::int64_t harga;
  // The one field that may be absent or null; a missing value for another field is an error.
  std::optional<std::string> catatan;
  std::vector<Inner> items;
  // The underscore avoids the C++ keyword; in JSON the key is "default".
  bool default_;
};
// The order given here decides which missing field is reported first and the order in which fields
// are written.
CVV_RECORD(Sample, bruto, harga, catatan, items, default_)

TEST(Records, ReadFieldsByNameAndReportTheFirstProblem) {
  // A wrong kind is reported ahead of a missing field: with bruto "x" and no harga, the error is
  // about bruto. Unknown keys are skipped, even repeated ones such as x, while a repeated known
  // key is refused.
  struct Case {
    const char* input;
    const char* error;  // nullptr: decodes
  } cases[] = {
      {R"({"bruto":1,"harga":2,"items":[],"default":true})", nullptr},
      {R"({"bruto":1,"harga":2,"items":[],"default":true,"unknown":[1,2],"catatan":null})", nullptr},
      {R"({"harga":2,"items":[],"default":true})", "missing field `bruto`"},
      {R"({"items":[],"default":true})", "missing field `bruto`"},
      {R"({"bruto":"x","items":[]})", R"(invalid type: string "x", expected f64)"},
      {R"({"bruto":1,"harga":2.5,"items":[],"default":true})", "invalid type: floating point `2.5`, expected i64"},
      {R"({"bruto":1,"bruto":2,"harga":2,"items":[],"default":true})", "duplicate field `bruto`"},
      {R"({"bruto":1,"harga":2,"items":[{}],"default":true})", "missing field `kode`"},
      {R"({"bruto":1,"harga":2,"items":[{"kode":"a","kode":"b"}],"default":true})", "duplicate field `kode`"},
      {R"({"bruto":1,"harga":2,"items":[],"default":true,"x":1,"x":2})", nullptr},
      {R"({"bruto":null,"harga":2,"items":[],"default":true})", "invalid type: null, expected f64"},
      {R"([1,2])", "invalid type: sequence, expected struct Sample"},
      {R"("text")", R"(invalid type: string "text", expected struct Sample)"},
  };
  for (const auto& c : cases) {
    auto doc = json::parse(c.input);
    ASSERT_TRUE(doc) << c.input;
    auto r = json::decode<Sample>(*doc);
    if (c.error) {
      ASSERT_FALSE(r) << c.input;
      EXPECT_EQ(r.error(), c.error) << c.input;
    } else {
      EXPECT_TRUE(r) << c.input << ": " << (r ? "" : r.error());
    }
  }
}

TEST(Records, KeepTheLastValueOfARepeatedKeyOutsideRecords) {
  auto doc = json::parse(R"({"a":{"b":1,"b":2}})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->value["a"]["b"], 2);
  // A sub-tree moved out of the document still knows its repeated keys.
  auto sub = doc->take("a");
  // The context borrows the list through a raw pointer, so sub must outlive it.
  json::Ctx ctx{sub.duplicates.get()};
  ASSERT_NE(ctx.duplicates_of(sub.value), nullptr);
  EXPECT_EQ(ctx.duplicates_of(sub.value)->front(), "b");
}

TEST(Records, WriteInDeclaredOrder) {
  Sample s{2.5, 3, std::nullopt, {Inner{"k"}}, true};
  EXPECT_EQ(json::to_text(s), R"({"bruto":2.5,"harga":3,"catatan":null,"items":[{"kode":"k"}],"default":true})");
  // A plain Json object writes its keys sorted, unlike a record: b, a goes in and a, b comes out.
  EXPECT_EQ(json::to_text(Json{{"b", 1}, {"a", 2}}), R"({"a":2,"b":1})");
  EXPECT_EQ(json::to_text(std::string("Rp 1.000")), R"("Rp 1.000")");
  // JSON has no notation for NaN, so it is written as null.
  EXPECT_EQ(json::to_text(std::nan("")), "null");
}

}  // namespace
