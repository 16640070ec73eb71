// The strict JSON reader: every value that enters the back end from a page or from the server is
// decoded here, so the wording of its refusals is the same everywhere ("invalid type: string
// \"x\", expected f64", "missing field `bruto`", "duplicate field `bruto`").
#pragma once

#include <boost/describe/class.hpp>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>

#include "support/json_instances.hpp"

#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace cvv::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Keys that an object of the input held more than once. The tree itself keeps the last value;
// records refuse such input, free maps take the last value.
using Duplicates = std::unordered_map<const Json::object_t*, std::vector<std::string>>;

// A parsed JSON text together with what the plain tree cannot show: the keys given twice.
// Object storage is heap-allocated and stable, so a sub-tree moved out of the document still
// finds its entries in the shared table.
struct Document {
  Json value;
  std::shared_ptr<const Duplicates> duplicates;

  Document() = default;
  explicit Document(Json v) : value(std::move(v)) {}
  Document(Json v, std::shared_ptr<const Duplicates> d) : value(std::move(v)), duplicates(std::move(d)) {}

  // The member `key` moved out into a document of its own (null when absent).
  Document take(std::string_view key);
};

// Deepest nesting the reader takes. Copying, comparing and writing a tree recurse, so a tree
// built from outside input must stay shallow.
inline constexpr std::size_t max_depth = 128;

// Parses JSON text. The error is the parser's message. Every JSON text from outside (pages,
// server answers, stored settings) is read here, never by nlohmann's own parse.
std::expected<Document, std::string> parse(std::string_view text);
// The value, or a discarded one for text that parse refuses.
Json parse_or_discarded(std::string_view text);
// The value; text that parse refuses throws std::runtime_error with its message.
Json parse_or_throw(std::string_view text);

// Reader context: where duplicate keys are looked up.
struct Ctx {
  const Duplicates* duplicates = nullptr;
  const std::vector<std::string>* duplicates_of(const Json& object) const;
};

// How a value that did not fit is described: "string \"abc\"", "integer `5`", "map", ...
std::string describe_unexpected(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);
std::string invalid_value(const Json& value, std::string_view expected);

// Shortest round-trip text of a double laid out as the reader reports floats ("1500.5", "1.0",
// "1e21").
std::string float_text(double value);

// Records: plain structs described with CVV_RECORD. A member whose name ends in '_' is read
// under the name without it (for JSON names that are C++ keywords).
#define CVV_RECORD(T, ...)                    \
  BOOST_DESCRIBE_STRUCT(T, (), (__VA_ARGS__)) \
  [[maybe_unused]] inline constexpr std::string_view cvv_record_name(const T*) { return #T; }

template <class T>
concept Record = boost::describe::has_describe_members<T>::value && requires(const T* p) {
  { cvv_record_name(p) } -> std::convertible_to<std::string_view>;
};

constexpr std::string_view field_name(std::string_view member) {
  return (!member.empty() && member.back() == '_') ? member.substr(0, member.size() - 1) : member;
}

template <class T, class Enable = void>
struct Codec;

template <class T>
using Result = std::expected<T, std::string>;

template <class T>
Result<T> decode(const Json& value, const Ctx& ctx = {}) {
  return Codec<T>::decode(value, ctx);
}

template <class T>
Result<T> decode(const Document& doc) {
  return Codec<T>::decode(doc.value, Ctx{doc.duplicates.get()});
}

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

// ---- scalars ------------------------------------------------------------------------------

template <>
struct Codec<double> {
  static constexpr std::string_view expecting = "f64";
  static Result<double> decode(const Json& v, const Ctx&) {
    if (v.is_number()) return v.get<double>();
    return std::unexpected(invalid_type(v, expecting));
  }
};

template <>
struct Codec<bool> {
  static constexpr std::string_view expecting = "a boolean";
  static Result<bool> decode(const Json& v, const Ctx&) {
    if (v.is_boolean()) return v.get<bool>();
    return std::unexpected(invalid_type(v, expecting));
  }
};

template <>
struct Codec<std::string> {
  static constexpr std::string_view expecting = "a string";
  static Result<std::string> decode(const Json& v, const Ctx&) {
    if (v.is_string()) return v.get<std::string>();
    return std::unexpected(invalid_type(v, expecting));
  }
};

template <class T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
  else return "u8";
}

// Whole numbers: a JSON integer in the type's range; a fraction is a wrong kind, an integer out
// of range a wrong value.
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr std::string_view expecting = integer_name<T>();
  static Result<T> decode(const Json& v, const Ctx&) {
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
      return std::unexpected(invalid_value(v, expecting));
    }
    if (v.is_number_integer()) {
      auto i = v.get<std::int64_t>();
      if constexpr (std::is_signed_v<T>) {
        if (i >= std::numeric_limits<T>::min() && i <= std::numeric_limits<T>::max()) return static_cast<T>(i);
      } else {
        if (i >= 0 && static_cast<std::uint64_t>(i) <= std::numeric_limits<T>::max()) return static_cast<T>(i);
      }
      return std::unexpected(invalid_value(v, expecting));
    }
    return std::unexpected(invalid_type(v, expecting));
  }
};

// Any JSON value, used unchanged; null stays null.
template <>
struct Codec<Json> {
  static constexpr std::string_view expecting = "any valid JSON value";
  static Result<Json> decode(const Json& v, const Ctx&) { return v; }
};

template <class T>
struct Codec<std::optional<T>> {
  static constexpr std::string_view expecting = Codec<T>::expecting;
  static Result<std::optional<T>> decode(const Json& v, const Ctx& ctx) {
    if (v.is_null()) return std::optional<T>{};
    auto inner = Codec<T>::decode(v, ctx);
    if (!inner) return std::unexpected(std::move(inner.error()));
    return std::optional<T>{std::move(*inner)};
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static constexpr std::string_view expecting = "a sequence";
  static Result<std::vector<T>> decode(const Json& v, const Ctx& ctx) {
    if (!v.is_array()) return std::unexpected(invalid_type(v, expecting));
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& item : v) {
      auto r = Codec<T>::decode(item, ctx);
      if (!r) return std::unexpected(std::move(r.error()));
      out.push_back(std::move(*r));
    }
    return out;
  }
};

template <class T>
struct Codec<std::map<std::string, T>> {
  static constexpr std::string_view expecting = "a map";
  static Result<std::map<std::string, T>> decode(const Json& v, const Ctx& ctx) {
    if (!v.is_object()) return std::unexpected(invalid_type(v, expecting));
    std::map<std::string, T> out;
    for (const auto& [k, item] : v.items()) {
      auto r = Codec<T>::decode(item, ctx);
      if (!r) return std::unexpected(std::move(r.error()));
      out.emplace(k, std::move(*r));
    }
    return out;
  }
};

// ---- records ------------------------------------------------------------------------------

std::string record_expecting(std::string_view name);

template <Record T>
struct Codec<T> {
  using Members = boost::describe::describe_members<T, boost::describe::mod_public>;

  static Result<T> decode(const Json& v, const Ctx& ctx) {
    if (!v.is_object())
      return std::unexpected(invalid_type(v, record_expecting(cvv_record_name(static_cast<const T*>(nullptr)))));
    T out{};
    std::optional<std::string> error;

    // A named field given twice is refused before anything else is read.
    if (const auto* dups = ctx.duplicates_of(v)) {
      boost::mp11::mp_for_each<Members>([&](auto D) {
        if (error) return;
        const auto name = field_name(D.name);
        for (const auto& d : *dups)
          if (d == name) {
            error = "duplicate field `" + std::string(name) + "`";
            return;
          }
      });
      if (error) return std::unexpected(std::move(*error));
    }
    // Present fields are read first, so a wrong kind is reported before a missing field.
    boost::mp11::mp_for_each<Members>([&](auto D) {
      if (error) return;
      using F = std::remove_cvref_t<decltype(out.*D.pointer)>;
      auto it = v.find(field_name(D.name));
      if (it == v.end()) return;
      auto r = Codec<F>::decode(*it, ctx);
      if (!r) error = std::move(r.error());
      else out.*D.pointer = std::move(*r);
    });
    if (error) return std::unexpected(std::move(*error));
    boost::mp11::mp_for_each<Members>([&](auto D) {
      if (error) return;
      using F = std::remove_cvref_t<decltype(out.*D.pointer)>;
      if constexpr (!is_optional_v<F>) {
        if (!v.contains(field_name(D.name))) error = "missing field `" + std::string(field_name(D.name)) + "`";
      }
    });
    if (error) return std::unexpected(std::move(*error));
    return out;
  }
};

// ---- writing ------------------------------------------------------------------------------

template <class T>
OrderedJson encode(const T& value);

template <class T>
OrderedJson encode_one(const T& value) {
  if constexpr (Record<T>) {
    OrderedJson obj = OrderedJson::object();
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
        [&](auto D) { obj[std::string(field_name(D.name))] = encode_one(value.*D.pointer); });
    return obj;
  } else if constexpr (is_optional_v<T>) {
    return value ? encode_one(*value) : OrderedJson(nullptr);
  } else if constexpr (std::is_same_v<T, Json>) {
    return OrderedJson(value);
  } else if constexpr (
      requires { typename T::value_type; } && !std::is_convertible_v<T, std::string_view> &&
      requires(const T& t) {
        t.begin();
        t.end();
      } &&
      !requires { typename T::mapped_type; }) {
    OrderedJson arr = OrderedJson::array();
    for (const auto& item : value) arr.push_back(encode_one(item));
    return arr;
  } else {
    return OrderedJson(value);
  }
}

template <class T>
OrderedJson encode(const T& value) {
  return encode_one(value);
}

// JSON text of a value, as it crosses the IPC boundary. A plain `Json` keeps its sorted keys;
// records keep their declared order.
template <class T>
std::string to_text(const T& value) {
  if constexpr (std::is_same_v<T, Json> || std::is_same_v<T, OrderedJson>) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  } else {
    return encode(value).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace cvv::json
