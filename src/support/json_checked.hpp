// Value types in records: a member whose type checks its own value (an amount, a day, an id, …)
// is read by the strict reader and then by the type's rule, and a refusal is the type's sentence
// naming the member. A record with such members is read here, field by field as json.hpp reads
// records, with the member's JSON name handed to the type.
#pragma once

#include "support/json.hpp"

#include <concepts>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace cvv::json {

// `wire_type` is what JSON carries; `read(wire, field)` gives the value or the sentence naming the
// field; `wrong_kind(field)` is the sentence for a JSON value of another kind.
template <class T>
concept Checked = requires {
  typename T::wire_type;
}
&&requires(const typename T::wire_type& w, std::string_view f) {
  { T::read(w, f) } -> std::same_as<std::expected<T, std::string>>;
  { T::wrong_kind(f) } -> std::same_as<std::string>;
};

// Reads one value type under the name `field`; null is a wrong kind.
template <Checked T>
Result<T> read_checked(const Json& v, std::string_view field, const Ctx& ctx = {}) {
  auto w = Codec<typename T::wire_type>::decode(v, ctx);
  if (!w) return std::unexpected(T::wrong_kind(field));
  return T::read(*w, field);
}

// A value type outside a record (a list's item) is named as a value.
template <Checked T>
struct Codec<T> {
  static constexpr std::string_view expecting = Codec<typename T::wire_type>::expecting;
  static Result<T> decode(const Json& v, const Ctx& ctx) { return read_checked<T>(v, "nilai", ctx); }
};

template <class T>
inline constexpr bool is_checked_member_v = Checked<T>;
template <class T>
inline constexpr bool is_checked_member_v<std::optional<T>> = Checked<T>;

template <class T>
constexpr bool has_checked_member() {
  bool any = false;
  boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto D) {
    using F = std::remove_cvref_t<decltype(std::declval<T&>().*D.pointer)>;
    any = any || is_checked_member_v<F>;
  });
  return any;
}

template <class T>
concept CheckedRecord = Record<T> &&(has_checked_member<T>());

// One member: a value type named by its JSON name, anything else as the reader reads it.
template <class F>
Result<F> read_member(const Json& v, std::string_view name, const Ctx& ctx) {
  if constexpr (Checked<F>) {
    return read_checked<F>(v, name, ctx);
  } else if constexpr (is_optional_v<F> && Checked<typename F::value_type>) {
    if (v.is_null()) return F{};
    auto r = read_checked<typename F::value_type>(v, name, ctx);
    if (!r) return std::unexpected(std::move(r.error()));
    return F{std::move(*r)};
  } else {
    return Codec<F>::decode(v, ctx);
  }
}

// The record reader of json.hpp, each value type given its member's name.
template <CheckedRecord T>
struct Codec<T> {
  using Members = boost::describe::describe_members<T, boost::describe::mod_public>;

  static Result<T> decode(const Json& v, const Ctx& ctx) {
    if (!v.is_object())
      return std::unexpected(invalid_type(v, record_expecting(cvv_record_name(static_cast<const T*>(nullptr)))));
    T out{};
    std::optional<std::string> error;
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
    boost::mp11::mp_for_each<Members>([&](auto D) {
      if (error) return;
      using F = std::remove_cvref_t<decltype(out.*D.pointer)>;
      auto it = v.find(field_name(D.name));
      if (it == v.end()) return;
      auto r = read_member<F>(*it, field_name(D.name), ctx);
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

}  // namespace cvv::json
