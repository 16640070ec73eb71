// Second JSON names of a record's fields, for records the pages send under either spelling. A
// field is read under its own name or its alias, never both at once (a duplicate field); missing
// under both, it is missing under its own name. Declared after CVV_RECORD, in the record's
// namespace:
//   CVV_RECORD_ALIASES(DeleteReflasArgs, {"reflas_id", "reflasId"})
#pragma once

#include "support/json.hpp"

#include <span>
#include <string>
#include <string_view>

namespace cvv::json {

struct FieldAlias {
  std::string_view field;  // the field's own JSON name
  std::string_view alias;
};

#define CVV_RECORD_ALIASES(T, ...)                                                                   \
  [[maybe_unused]] inline constexpr ::cvv::json::FieldAlias cvv_aliases_of_##T[]{__VA_ARGS__};       \
  [[maybe_unused]] constexpr std::span<const ::cvv::json::FieldAlias> cvv_record_aliases(const T*) { \
    return cvv_aliases_of_##T;                                                                       \
  }

template <class T>
concept AliasedRecord = Record<T> && requires(const T* p) {
  { cvv_record_aliases(p) } -> std::convertible_to<std::span<const FieldAlias>>;
};

// The other name of a record's field; empty when it has none.
template <class T>
constexpr std::string_view alias_of(std::string_view field) {
  if constexpr (AliasedRecord<T>) {
    for (const auto& a : cvv_record_aliases(static_cast<const T*>(nullptr)))
      if (a.field == field) return a.alias;
  }
  return {};
}

// The record reader of json.hpp, with each field also looked up under its alias.
template <AliasedRecord T>
struct Codec<T> {
  using Members = boost::describe::describe_members<T, boost::describe::mod_public>;

  static Result<T> decode(const Json& v, const Ctx& ctx) {
    if (!v.is_object())
      return std::unexpected(invalid_type(v, record_expecting(cvv_record_name(static_cast<const T*>(nullptr)))));
    T out{};
    std::optional<std::string> error;
    const auto* dups = ctx.duplicates_of(v);
    auto field_of = [&v](std::string_view name) {
      auto it = v.find(name);
      if (const auto alias = alias_of<T>(name); it == v.end() && !alias.empty()) it = v.find(alias);
      return it;
    };
    // Given twice, also once under each name: refused before anything else is read.
    boost::mp11::mp_for_each<Members>([&](auto D) {
      if (error) return;
      const auto name = field_name(D.name);
      const auto alias = alias_of<T>(name);
      bool twice = !alias.empty() && v.contains(name) && v.contains(alias);
      if (dups)
        for (const auto& d : *dups) twice = twice || d == name || (!alias.empty() && d == alias);
      if (twice) error = "duplicate field `" + std::string(name) + "`";
    });
    if (error) return std::unexpected(std::move(*error));
    // Present fields first, so a wrong kind is reported before a missing field.
    boost::mp11::mp_for_each<Members>([&](auto D) {
      if (error) return;
      using F = std::remove_cvref_t<decltype(out.*D.pointer)>;
      auto it = field_of(field_name(D.name));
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
        if (field_of(field_name(D.name)) == v.end()) error = "missing field `" + std::string(field_name(D.name)) + "`";
      }
    });
    if (error) return std::unexpected(std::move(*error));
    return out;
  }
};

}  // namespace cvv::json
