// The shape of a command's arguments and answer as JSON carries them, read from the handler's own
// C++ types. The command table keeps one per entry, so the UI's typed command list
// (ui/src/shell/commands.gen.ts, written by tools/gen_commands.cpp) is made from the table and
// cannot drift from it.
#pragma once

#include "support/json.hpp"
#include "support/json_alias.hpp"
#include "support/json_checked.hpp"

#include <boost/describe/members.hpp>

#include <array>
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace cvv::commands {

struct Shape;

// A named value: an argument under its key, or a member of a record under its JSON name.
struct Field {
  std::string_view key;
  const Shape* shape = nullptr;
  std::string_view alias = {};  // a record member's other JSON name; empty: none
};

struct Shape {
  // Unknown: any JSON value (a free `Json`, or a type the reader has no fixed form for).
  enum class Kind { Unknown, Null, Number, Boolean, String, Optional, Array, Map, Record };
  Kind kind = Kind::Unknown;
  const Shape* element = nullptr;   // Optional, Array, Map: the inner value
  std::span<const Field> fields{};  // Record: its members in declared order
};

namespace detail {

template <class T>
constexpr Shape shape_of();

// One constant per type, so shapes can point at each other.
template <class T>
inline constexpr Shape shape_v = shape_of<T>();

template <class T>
inline constexpr bool is_vector_v = false;
template <class T>
inline constexpr bool is_vector_v<std::vector<T>> = true;

template <class T>
inline constexpr bool is_text_map_v = false;
template <class T>
inline constexpr bool is_text_map_v<std::map<std::string, T>> = true;

template <class T, class D>
using member_t = std::remove_cvref_t<decltype(std::declval<T&>().*D::pointer)>;

template <class T, template <class...> class L, class... D>
constexpr std::array<Field, sizeof...(D)> record_fields(L<D...>) {
  return {Field{json::field_name(D::name), &shape_v<member_t<T, D>>, json::alias_of<T>(json::field_name(D::name))}...};
}

template <class T>
inline constexpr auto fields_v = record_fields<T>(boost::describe::describe_members<T, boost::describe::mod_public>{});

template <class T>
constexpr Shape shape_of() {
  using K = Shape::Kind;
  if constexpr (json::Checked<T>) return shape_of<typename T::wire_type>();
  else if constexpr (std::is_same_v<T, bool>) return {K::Boolean};
  else if constexpr (std::is_arithmetic_v<T>) return {K::Number};
  else if constexpr (std::is_same_v<T, std::string>) return {K::String};
  else if constexpr (json::is_optional_v<T>) return {K::Optional, &shape_v<typename T::value_type>};
  else if constexpr (is_vector_v<T>) return {K::Array, &shape_v<typename T::value_type>};
  else if constexpr (is_text_map_v<T>) return {K::Map, &shape_v<typename T::mapped_type>};
  else if constexpr (json::Record<T>) return {K::Record, nullptr, fields_v<T>};
  else return {K::Unknown};
}

// What a handler returning R answers on success: the value of an expected, null for nothing.
template <class R>
struct answer_type {
  using type = R;
};
template <class V, class E>
struct answer_type<std::expected<V, E>> {
  using type = V;
};

inline constexpr Shape null_shape{Shape::Kind::Null};

template <class R>
constexpr const Shape* answer_shape() {
  using V = typename answer_type<std::remove_cvref_t<R>>::type;
  if constexpr (std::is_void_v<V>) return &null_shape;
  else return &shape_v<std::remove_cvref_t<V>>;
}

}  // namespace detail

}  // namespace cvv::commands
