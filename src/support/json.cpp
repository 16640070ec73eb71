/*
 * Parses JSON text into a tree under limits on depth and estimated memory, and words the messages
 * for values that do not fit. The library's event parser drives a builder that charges each value
 * against a budget before storing it and stops at the first refusal. Keys repeated within an
 * object are recorded under the address of that object's map, so the record serves the parsed tree
 * and parts moved out of it, but not copies. The other parse functions wrap `parse` and differ
 * only in how they report failure.
 */
#include "support/json.hpp"
#include "support/json_budget.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace cvv::json {

namespace {

// nlohmann quotes the whole token it stopped in, which can be most of the input (a long string).
// The quote is cut, so a refusal stays short wherever it is shown.
std::string shorten_last_read(std::string text, const std::string& last_read) {
  constexpr std::size_t kQuoted = 40;
  const std::string_view lead = "last read: '";
  auto at = text.find(lead);
  if (last_read.size() <= kQuoted || at == std::string::npos) return text;
  at += lead.size();
  // Replaces only when the quote really is the whole token; otherwise the message stays as it was.
  if (text.compare(at, last_read.size(), last_read) != 0) return text;
  // The limit is in bytes, so the loop steps back over UTF-8 continuation bytes: if a two-byte
  // character fills bytes 39 and 40, the cut falls at 39.
  std::size_t keep = kQuoted;
  while (keep > 0 && (static_cast<unsigned char>(last_read[keep]) & 0xC0) == 0x80) --keep;
  return text.replace(at, last_read.size(), last_read.substr(0, keep) + "…");
}

// Builds the tree like nlohmann's own DOM parser and notes every key that an object repeats.
class DomBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // Both references are written during the parse and must outlive the builder.
  DomBuilder(Json& root, Duplicates& dups, std::size_t budget) : root_(root), dups_(dups), budget_(budget) {}

  // Returning false from this or any other handler stops the parse.
  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(number_integer_t v) { return put(v); }
  bool number_unsigned(number_unsigned_t v) { return put(v); }
  bool number_float(number_float_t v, const string_t&) {
    // JSON has no infinities: a literal beyond the double range is refused, not turned into one.
    if (!std::isfinite(v)) {
      error_ = "number out of range";
      return false;
    }
    return put(v);
  }
  bool string(string_t& v) {
    // Charges the text itself; `put` adds the slot if the parent is an array.
    if (!spend(kStringCost + heap_text(v.size()))) return false;
    return put(std::move(v));
  }
  bool binary(binary_t& v) {
    if (!spend(kStringCost + v.size())) return false;
    return put(Json::binary(std::move(v)));
  }

  bool start_object(std::size_t) {
    if (!deeper() || !slot() || !spend(kObjectCost)) return false;
    // The pointer stays valid while the container is open, because a parent array gets no further
    // element until its child is closed and popped.
    stack_.push_back(place(Json::object()));
    return true;
  }
  bool key(string_t& k) {
    if (!spend(kNodeCost + heap_text(k.size()))) return false;
    auto* obj = stack_.back()->get_ptr<Json::object_t*>();
    // Each repetition is noted, so a key given three times is listed twice; the last value wins.
    if (obj->contains(k)) dups_[obj].push_back(k);
    // The next value lands here. A nested object moves `pending_` to its own members, which does
    // no harm, as the outer object's next key sets it again.
    pending_ = &(*obj)[k];
    *pending_ = nullptr;
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (!deeper() || !slot() || !spend(kArrayCost)) return false;
    stack_.push_back(place(Json::array()));
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string& last_read, const nlohmann::detail::exception& ex) {
    // Keeps an earlier message if there is one. Id 406 is the library's own error for a number too
    // large for a double, told in the same words as in `number_float`.
    if (error_.empty()) error_ = ex.id == 406 ? "number out of range" : shorten_last_read(ex.what(), last_read);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // Estimated heap bytes, allocator overhead included: a value slot in an array (twice, as the
  // array grows by doubling), an object's map, a map node with its key, a string's own block.
  static constexpr std::size_t kSlotCost = 2 * sizeof(Json);
  static constexpr std::size_t kObjectCost = sizeof(Json::object_t) + 16;
  static constexpr std::size_t kArrayCost = sizeof(Json::array_t) + 16;
  static constexpr std::size_t kNodeCost = 32 + sizeof(std::string) + sizeof(Json) + 16;
  static constexpr std::size_t kStringCost = sizeof(std::string) + 16;
  // A text beyond the short-string buffer has a block of its own.
  static std::size_t heap_text(std::size_t n) { return n < 16 ? 0 : n + 17; }

  bool spend(std::size_t bytes) {
    // The sum only grows: a value overwritten by a repeated key still counts, so repetition cannot
    // get round the budget.
    spent_ += bytes;
    if (spent_ <= budget_) return true;
    error_ = std::string(kTooCostly);
    return false;
  }
  // Only array elements pay here. The root is free, and an object member paid for its node in
  // `key`.
  bool slot() { return stack_.empty() || !stack_.back()->is_array() || spend(kSlotCost); }
  bool deeper() {
    // The stack holds the open containers, so exactly `max_depth` of them may be open at once.
    if (stack_.size() < max_depth) return true;
    error_ = fmt::format("nesting deeper than {} levels", max_depth);
    return false;
  }
  bool put(Json v) {
    if (!slot()) return false;
    place(std::move(v));
    return true;
  }
  // Stores the value as root, array element or pending member and returns its final address, which
  // the start handlers push on the stack.
  Json* place(Json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json* top = stack_.back();
    if (top->is_array()) {
      top->push_back(std::move(v));
      return &top->back();
    }
    *pending_ = std::move(v);
    return pending_;
  }

  Json& root_;
  Duplicates& dups_;
  std::vector<Json*> stack_;
  Json* pending_ = nullptr;
  std::string error_;
  std::size_t budget_;
  std::size_t spent_ = 0;
};

std::string debug_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) out += fmt::format("\\u{{{:x}}}", c);
        else out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// nlohmann's lexer takes a NUL byte for the end of the input, so whatever follows a complete
// value from there on would be ignored. A NUL anywhere else already fails the parse.
std::optional<std::string> trailing_nul(std::string_view text) {
  auto at = text.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  auto before = text.substr(0, at);
  auto line_start = before.rfind('\n');
  std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t column = at - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
  return fmt::format(
      "[json.exception.parse_error.101] parse error at line {}, column {}: syntax error while parsing value - "
      "unexpected NUL byte; expected end of input",
      line, column);
}

}  // namespace

// Moves the member out, leaving null under its key, so a second take of the same key yields null,
// just like a missing key or a value that is no object.
Document Document::take(std::string_view key) {
  if (!value.is_object()) return Document(Json(nullptr), duplicates);
  auto it = value.find(key);
  if (it == value.end()) return Document(Json(nullptr), duplicates);
  // Moving keeps the address of each object's map, so the duplicate notes still match; a copy
  // would lose them.
  return Document(std::move(*it), duplicates);
}

std::size_t tree_budget(std::size_t text_size) {
  // Compares by division first, so the multiplication cannot overflow for a huge text.
  const std::size_t scaled =
      text_size > kTreeCostCeiling / kTreeCostFactor ? kTreeCostCeiling : text_size * kTreeCostFactor;
  return std::min(kTreeCostCeiling, std::max(kTreeCostFloor, scaled));
}

std::expected<Document, std::string> parse(std::string_view text) {
  Json root;
  auto dups = std::make_shared<Duplicates>();
  DomBuilder builder(root, *dups, tree_budget(text.size()));
  // The final `true` makes the parser refuse anything but blanks after the value.
  bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  if (!ok) return std::unexpected(builder.error().empty() ? std::string("invalid JSON") : builder.error());
  // Checked only after a successful parse, when a NUL can have cut the input short.
  if (auto nul = trailing_nul(text)) return std::unexpected(std::move(*nul));
  if (dups->empty()) return Document(std::move(root));
  return Document(std::move(root), std::move(dups));
}

Json parse_or_discarded(std::string_view text) {
  auto doc = parse(text);
  // Failure comes back as the library's discarded value, which callers must test for before using
  // the result.
  return doc ? std::move(doc->value) : Json(Json::value_t::discarded);
}

Json parse_or_throw(std::string_view text) {
  auto doc = parse(text);
  if (!doc) throw std::runtime_error(doc.error());
  return std::move(doc->value);
}

const std::vector<std::string>* Ctx::duplicates_of(const Json& object) const {
  if (!duplicates || !object.is_object()) return nullptr;
  // Looks up by address, so only an object from the parsed tree itself is found, not an equal
  // copy.
  auto it = duplicates->find(object.get_ptr<const Json::object_t*>());
  return it == duplicates->end() ? nullptr : &it->second;
}

std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Shortest digits first, then laid out: plain for decimal exponents up to 16, scientific
  // beyond, always with a fraction part when plain.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, end);
  std::string sign;
  if (sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  auto e = sci.find('e');
  std::string mant = sci.substr(0, e);
  // The exponent comes as "+03" or "-04", and stoi accepts either sign.
  int exp10 = std::stoi(sci.substr(e + 1));
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int length = static_cast<int>(digits.size());
  const int kk = exp10 + 1;  // position of the decimal point
  std::string out;
  // Negative zero keeps its sign and becomes "-0.0".
  if (digits == "0") {
    out = "0.0";
  } else if (length <= kk && kk <= 16) {
    // 1e15 has one digit and kk 16, so 15 zeros follow; 1e16 has kk 17 and comes out as "1e16".
    out = digits + std::string(kk - length, '0') + ".0";
  } else if (0 < kk && kk <= 16) {
    // 1234.5 has the digits 12345 and kk 4, so the point goes after the fourth digit.
    out = digits.substr(0, kk) + "." + digits.substr(kk);
  } else if (-5 < kk && kk <= 0) {
    // 0.00012 has the digits 12 and kk -3, so three zeros go in front; 0.000001 has kk -5 and
    // becomes "1e-6".
    out = "0." + std::string(-kk, '0') + digits;
  } else if (length == 1) {
    out = digits + "e" + std::to_string(kk - 1);
  } else {
    out = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
  }
  return sign + out;
}

std::string describe_unexpected(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", float_text(v.get<double>()));
    case Json::value_t::string: return "string " + debug_string(v.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    // Leaves the switch for the general wording, as a discarded value has no content to show.
    case Json::value_t::discarded: break;
  }
  return "unknown value";
}

// For a value of the wrong JSON type; `invalid_value` words the case where the content is at
// fault. Both quote the offending value in full.
std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_unexpected(value), expected);
}

std::string invalid_value(const Json& value, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe_unexpected(value), expected);
}

std::string record_expecting(std::string_view name) { return fmt::format("struct {}", name); }

}  // namespace cvv::json
