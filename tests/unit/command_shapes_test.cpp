// The shapes a table entry records for the UI's typed command list: keys in parameter order with
// the app handle skipped wherever it stands, records by their JSON names, answers unwrapped.
#include "commands/binding.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace cvv;
using commands::Shape;
using Kind = Shape::Kind;

struct Line {
  std::string nama;
  std::optional<double> berat;
  bool default_;
};
// The field default_ appears in the shape as default: the C++ name needs the underscore because
// default is a keyword, and the JSON name drops it.
CVV_RECORD(Line, nama, berat, default_)

std::expected<std::vector<Line>, std::string> sample(std::map<std::string, Line>, Services&,
                                                     std::optional<std::vector<std::int64_t>>, json::Json) {
  // The tests read only the signature, which sets a map, an optional array and a plain Json around
  // the handle; they never call the body.
  return {};
}
void handle_only(Services&) {}
std::optional<std::string> maybe_text(Services&, bool) { return std::nullopt; }

// One line per shape, so a case reads at a glance.
std::string text(const Shape& s) {
  switch (s.kind) {
    case Kind::Null: return "null";
    case Kind::Number: return "number";
    case Kind::Boolean: return "boolean";
    case Kind::String: return "string";
    case Kind::Optional: return "opt " + text(*s.element);
    case Kind::Array: return "[" + text(*s.element) + "]";
    case Kind::Map: return "map " + text(*s.element);
    case Kind::Record: {
      std::string out = "{";
      // out already holds the opening brace, so a size above 1 means a field stands before this
      // one and a comma is needed.
      for (const auto& f : s.fields) out += (out.size() > 1 ? "," : "") + std::string(f.key) + ":" + text(*f.shape);
      return out + "}";
    }
    case Kind::Unknown: break;
  }
  return "unknown";
}

std::vector<std::string> args_of(const commands::Entry& e) {
  std::vector<std::string> out;
  for (const auto& a : e.args) out.push_back(std::string(a.key) + "=" + text(*a.shape));
  return out;
}

// Three keys name four parameters: the Services& in second place takes none, so "ids" belongs to
// the third parameter. The keys are matched by position, so their order must follow the signature.
constexpr auto kSample = commands::task<&sample, "rows", "ids", "extra">("sample");
constexpr auto kHandleOnly = commands::immediate<&handle_only>("handle_only");
constexpr auto kMaybeText = commands::immediate<&maybe_text, "flag">("maybe_text");

TEST(CommandShapes, KeysFollowTheParametersAndSkipTheServices) {
  struct Case {
    const commands::Entry& entry;
    std::vector<std::string> args;
    std::string answer;
  };
  const std::string line = "{nama:string,berat:opt number,default:boolean}";
  const Case cases[] = {
      {kSample, {"rows=map " + line, "ids=opt [number]", "extra=unknown"}, "[" + line + "]"},
      {kHandleOnly, {}, "null"},
      {kMaybeText, {"flag=boolean"}, "opt string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry.name));
    EXPECT_EQ(args_of(c.entry), c.args);
    // Stops before the dereference below if an entry recorded no answer shape. Even a void
    // function records one, Null, and sample records the vector inside its std::expected.
    ASSERT_NE(c.entry.answer, nullptr);
    EXPECT_EQ(text(*c.entry.answer), c.answer);
  }
}

}  // namespace
