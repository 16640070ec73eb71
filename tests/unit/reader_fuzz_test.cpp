// Hostile texts at the strict reader: random bytes, extreme nesting, huge numbers, broken UTF-8,
// NUL bytes and cut inputs. It answers a value or a short refusal and never crashes; what it
// accepts stays shallow, and either answer can be written as an IPC answer (the sanitizer build
// runs this too).
#include "shell/router.hpp"
#include "support/json.hpp"
#include "support/text.hpp"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using namespace cvv;
using json::Json;

// Feeds generated and hand-picked texts to the JSON reader and holds every outcome to the same
// rules. read_and_answer is the shared path: it parses a text, checks the value or the refusal,
// turns either into an IPC answer and reports whether the text was accepted. depth_of measures
// accepted values against the reader's bound, and nested builds texts around that bound. The
// random tests mostly rely on those inner checks, while the nesting and table tests also state
// which texts must be accepted.
std::size_t depth_of(const Json& root) {
  std::size_t deepest = 0;
  // An own work list replaces recursion, so measuring a deep value does not use up the call stack.
  // A scalar has depth 0, [] has 1 and [[1]] has 2.
  std::vector<std::pair<const Json*, std::size_t>> todo{{&root, 0}};
  while (!todo.empty()) {
    // The entry is copied before pop_back, which would leave a reference dangling.
    auto [v, d] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    deepest = std::max(deepest, d + 1);
    for (const auto& child : *v) todo.emplace_back(&child, d + 1);
  }
  return deepest;
}

// Reads one text and checks whatever came back; true when the text was accepted.
bool read_and_answer(const std::string& text) {
  auto doc = json::parse(text);
  std::string answer;
  if (doc) {
    EXPECT_LE(depth_of(doc->value), json::max_depth);
    std::string written = json::to_text(doc->value);
    // What was accepted must survive being written and read again with an equal value.
    auto back = json::parse(written);
    EXPECT_TRUE(back && back->value == doc->value) << written.substr(0, 200);
    answer = shell::answer_text(written);
  } else {
    EXPECT_FALSE(doc.error().empty());
    // The bound keeps a refusal short even when the text refused is a megabyte long.
    EXPECT_LE(doc.error().size(), 300u) << doc.error().substr(0, 300);
    answer = shell::answer_text(std::unexpected(doc.error()));
  }
  // This matters most for refusals of broken UTF-8: the answer has to be valid although the input
  // was not.
  EXPECT_TRUE(text::is_valid_utf8(answer)) << answer.substr(0, 200);
  EXPECT_TRUE(Json::accept(answer)) << answer.substr(0, 200);
  return bool(doc);
}

// Nesting of arrays and objects mixed, closed or cut off.
std::string nested(std::mt19937& rng, std::size_t levels, bool closed) {
  std::string open, close;
  for (std::size_t i = 0; i < levels; ++i) {
    if (rng() % 2) {
      open += '[';
      close += ']';
    } else {
      open += R"({"k":)";
      close += '}';
    }
  }
  if (!closed) return open;
  // The closers were collected in opening order, so they are reversed: "[" then {"k": gives
  // [{"k":1}].
  return open + "1" + std::string(close.rbegin(), close.rend());
}

TEST(ReaderFuzz, RandomBytesAndMutationsGetAValueOrARefusal) {
  // A fixed seed makes the generator repeat the same sequence, so a failing text comes back on the
  // next run.
  std::mt19937 rng(20261216);
  const std::string alphabet = "{}[]\",:0123456789.eE+- truefalsnl\\u\n\t\x01\x7f\x80\xbf\xc3\xe2\xed\xf4\xff";
  for (int round = 0; round < 3000; ++round) {
    std::string text(rng() % 120, ' ');
    // About a quarter of the texts use any byte; the others draw from JSON's own characters and a
    // few bad bytes, which get further into the reader.
    bool any_byte = rng() % 4 == 0;
    for (auto& c : text) c = any_byte ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    if (rng() % 8 == 0) text += '\0';
    read_and_answer(text);
  }

  const std::vector<std::string> seeds = {
      R"({"cmd":"login","args":{"username":"owner","password":"p\u00e9"},"label":"main"})",
      R"([1,-2.5e3,true,false,null,"\ud83d\ude00",{"a":[{}],"b":{"c":[[]]}}])",
      R"({"data":{"accessToken":"a.b.c","user":{"permissions":["x","y"]}},"success":true})",
      R"("caf\u00e9 – ok")",
  };
  const std::vector<std::string> inserts = {std::string(1, '\0'),
                                            "\xff",
                                            "\xc0\x80",
                                            "\xed\xa0\x80",
                                            "\xf4\x90\x80\x80",
                                            "\xe2\x82",
                                            "\\ud800",
                                            "\\udc00",
                                            "[",
                                            "{",
                                            "]",
                                            "}",
                                            "\"",
                                            "1e999"};
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = seeds[rng() % seeds.size()];
    // The position may equal the size, which is valid for an insert at the end but not for
    // replacing a byte, hence the check in case 2.
    std::size_t at = rng() % (text.size() + 1);
    switch (rng() % 4) {
      case 0: text.insert(at, inserts[rng() % inserts.size()]); break;
      case 1: text.resize(at); break;
      case 2:
        if (at < text.size()) text[at] = static_cast<char>(rng() % 256);
        break;
      default: {
        // A slice copied into itself deepens the nesting.
        std::size_t len = rng() % (text.size() - std::min(at, text.size()) + 1);
        std::string slice = text.substr(std::min(at, text.size()), len);
        for (int k = 0; k < 40; ++k) text.insert(std::min(at, text.size()), slice);
      }
    }
    accepted += read_and_answer(text);
  }
  EXPECT_GT(accepted, 0);  // the mutations do not all break the text
}

TEST(ReaderFuzz, NestingIsTakenUpToTheBoundOnly) {
  std::mt19937 rng(7);
  // 127, 128 and 129 surround the bound; the large depths would strain a reader that recursed
  // before checking it.
  const std::size_t depths[] = {1, 127, 128, 129, 1000, 60000, 100000};
  for (std::size_t levels : depths) {
    for (bool closed : {true, false}) {
      std::string text = nested(rng, levels, closed);
      bool ok = read_and_answer(text);
      EXPECT_EQ(ok, closed && levels <= json::max_depth) << levels;
      if (levels > json::max_depth) {
        // Unclosed texts must give this message too, so depth is refused before the missing end is
        // noticed. The number is spelled out and has to change together with max_depth.
        EXPECT_EQ(json::parse(text).error(), "nesting deeper than 128 levels");
      }
      read_and_answer(text + '\0');
      // Cutting may leave any mixture of open levels, so only the checks inside read_and_answer
      // apply.
      read_and_answer(text.substr(0, text.size() / 2) + "\xff");
    }
  }
}

TEST(ReaderFuzz, HugeNumbersLongStringsBadUtf8AndNulsAreReadOrRefused) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // Overflow is refused but underflow is not: 300 nines fit a double and 1e309 does not, while
  // 1e-400 is accepted. Texts with a NUL give their length, since a plain literal would end at it,
  // and "12\0" is split from "3" because "\03" would be read as one octal escape.
  const Case cases[] = {
      {std::string(300, '9'), true},  // read as a float
      {std::string(100000, '9'), false},
      {"-" + std::string(5000, '9') + ".5e-99999", true},
      {"0." + std::string(10000, '0') + "1", true},
      {"1e-400", true},
      {"1e309", false},
      {"-1e309", false},
      {"1e" + std::string(5000, '9'), false},
      {"18446744073709551616", true},
      {"-9223372036854775809", true},
      {"\"" + std::string(1 << 20, 'a') + "\xff\"", false},
      {"\"" + std::string(1 << 20, '7') + "\"", true},
      {"\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"", true},
      {"\"\xc0\x80\"", false},
      {"\"\xed\xa0\x80\"", false},
      {"\"\xf4\x90\x80\x80\"", false},
      {"\"\xe2\x82\"", false},
      {"\"\xff\"", false},
      {R"("\ud800")", false},
      {R"("\ud800\udc00")", true},
      {R"("\u0000")", true},
      {std::string("123\0", 4), false},
      {std::string("12\0"
                   "3",
                   4),
       false},
      {std::string("[1]\0garbage", 11), false},
      {std::string("{}\n \0", 5), false},
      {std::string("\0", 1), false},
      {std::string("\"a\0\"", 4), false},
      {std::string("[1,\0]", 5), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_and_answer(c.text), c.accepted) << c.text.substr(0, 60);
}

}  // namespace
