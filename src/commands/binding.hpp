// Binds a typed command function to the IPC call: its parameters are read from the argument
// object by key, in order, with the reader's texts; its value is written as the answer.
//
//   task<&sync::trigger_sync>("trigger_sync")
//   immediate<&calc::calculate_margin, "hargaKontrak", "hargaKeSupplier">("calculate_margin")
//   task<&payment::verify_pembayaran>("verify_pembayaran")
//
// A parameter `Services&` takes no key: it is the process-wide services the dispatcher was given.
// A function bound without keys whose one other parameter is a described record reads that
// record's members as its keys, in declared order, each as a key of its own (an optional member
// may be left out): the record's description is the one place those keys are written.
// A `Result<T>` answers T, or the sentence of its error with its kind.
#pragma once

#include "commands/describe.hpp"
#include "commands/ipc.hpp"
#include "infrastructure/services.hpp"
#include "interface/commands/answer.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_checked.hpp"
#include "support/json_text.hpp"

#include <fmt/format.h>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace cvv::commands {

template <std::size_t N>
struct Key {
  char text[N]{};
  constexpr Key(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

enum class Mode { Immediate, Task };

using Handler = ipc::Result (*)(Services&, ipc::Call&);

struct Entry {
  std::string_view name;
  Mode mode;
  Handler run;
  // What the handler's types say the call carries and answers (for the UI's typed command list).
  std::span<const Field> args{};
  const Shape* answer = nullptr;
};

namespace detail {

template <class F>
struct fn_traits;
template <class R, class... P>
struct fn_traits<R (*)(P...)> {
  using ret = R;
  using params = std::tuple<std::remove_cvref_t<P>...>;
  static constexpr std::size_t arity = sizeof...(P);
};

template <class P>
inline constexpr bool is_services_v = std::is_same_v<P, Services>;
template <class P>
using is_services = std::bool_constant<is_services_v<P>>;

// What the binding keeps for one parameter until the call: the services by address.
template <class P>
using slot_t = std::conditional_t<is_services_v<P>, Services*, P>;

template <class P>
decltype(auto) pass(std::optional<slot_t<P>>& slot) {
  if constexpr (is_services_v<P>) return static_cast<Services&>(**slot);
  else return std::move(*slot);
}

template <class Params, std::size_t I>
constexpr std::size_t key_index() {
  return []<std::size_t... J>(std::index_sequence<J...>) {
    return ((is_services_v<std::tuple_element_t<J, Params>> ? 0 : 1) + ... + 0);
  }
  (std::make_index_sequence<I>{});
}

template <class Params>
constexpr std::size_t key_count() {
  return key_index<Params, std::tuple_size_v<Params>>();
}

// Bound without keys, a function whose one parameter besides the services is a described record
// takes the record's members as its keys.
template <class Params, std::size_t Keys>
constexpr bool takes_record() {
  using Others = boost::mp11::mp_remove_if<Params, is_services>;
  if constexpr (Keys == 0 && boost::mp11::mp_size<Others>::value == 1)
    return json::Record<boost::mp11::mp_front<Others>>;
  else return false;
}

template <class Params, std::size_t Keys>
constexpr bool keys_fit() {
  return takes_record<Params, Keys>() || key_count<Params>() == Keys;
}

std::string arg_error(std::string_view name, std::string_view key, std::string_view detail);

// Reads one argument; on failure writes the whole error text.
template <class T>
bool read_arg(const ipc::Call& call, std::string_view key, std::optional<T>& out, std::string& err) {
  if (std::holds_alternative<ipc::Bytes>(call.payload)) {
    err = arg_error(
        call.name, key,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", call.name, key));
    return false;
  }
  const auto& doc = std::get<json::Document>(call.payload);
  const json::Json* value = nullptr;
  if (doc.value.is_object()) {
    auto it = doc.value.find(key);
    if (it != doc.value.end()) value = &*it;
  }
  if (!value) {
    if constexpr (json::is_optional_v<T>) {
      out.emplace();
      return true;
    } else {
      err = arg_error(call.name, key, fmt::format("command {} missing required key {}", call.name, key));
      return false;
    }
  }
  const json::Ctx ctx{doc.duplicates.get()};
  if constexpr (json::is_checked_member_v<T>) {
    // A value type's refusal is the user's sentence, naming the key.
    auto r = json::read_member<T>(*value, key, ctx);
    if (!r) {
      err = std::move(r.error());
      return false;
    }
    out.emplace(std::move(*r));
  } else {
    auto r = json::decode<T>(*value, ctx);
    if (!r) {
      err = arg_error(call.name, key, r.error());
      return false;
    }
    out.emplace(std::move(*r));
  }
  return true;
}

// Reads a record member by member, each under its JSON name as one argument key.
template <class T>
bool read_record(const ipc::Call& call, std::optional<T>& out, std::string& err) {
  T value{};
  bool ok = true;
  boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto D) {
    if (!ok) return;
    using M = std::remove_cvref_t<decltype(value.*D.pointer)>;
    std::optional<M> one;
    ok = read_arg<M>(call, json::field_name(D.name), one, err);
    if (ok) value.*D.pointer = std::move(*one);
  });
  if (ok) out.emplace(std::move(value));
  return ok;
}

template <class T>
struct is_expected : std::false_type {};
template <class V, class E>
struct is_expected<std::expected<V, E>> : std::true_type {};
template <class T>
inline constexpr bool is_coded_v = false;
template <class V>
inline constexpr bool is_coded_v<Result<V>> = true;

template <class V>
ipc::Result answer_value(V&& v) {
  return json::to_text(std::forward<V>(v));
}

template <class R>
ipc::Result finish(R&& r) {
  using T = std::remove_cvref_t<R>;
  if constexpr (is_coded_v<T>) {
    return finish(interface::answer(std::move(r)));
  } else if constexpr (is_expected<T>::value) {
    if (!r) return std::unexpected(IpcFailure(std::move(r.error())));
    if constexpr (std::is_void_v<typename T::value_type>) return std::string("null");
    else return answer_value(std::move(*r));
  } else {
    return answer_value(std::forward<R>(r));
  }
}

// The keyed arguments of Fn in parameter order, each with the shape of its parameter.
template <auto Fn, Key... Keys>
inline constexpr auto arguments_v = [] {
  using Params = typename fn_traits<decltype(Fn)>::params;
  constexpr std::array<std::string_view, sizeof...(Keys)> keys{Keys.view()...};
  std::array<Field, sizeof...(Keys)> out{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto one = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
      using P = std::tuple_element_t<J, Params>;
      if constexpr (!is_services_v<P>) {
        constexpr std::size_t k = key_index<Params, J>();
        out[k] = Field{keys[k], &shape_v<P>};
      }
    };
    (void)one;
    (one(std::integral_constant<std::size_t, I>{}), ...);
  }
  (std::make_index_sequence<std::tuple_size_v<Params>>{});
  return out;
}();

// What the entry lists as the command's arguments: the record's members, or the keyed parameters.
template <auto Fn, Key... Keys>
constexpr std::span<const Field> arguments() {
  using Params = typename fn_traits<decltype(Fn)>::params;
  static_assert(keys_fit<Params, sizeof...(Keys)>(),
                "one key per argument that is not the services, or none for one described record");
  if constexpr (takes_record<Params, sizeof...(Keys)>())
    return fields_v<boost::mp11::mp_front<boost::mp11::mp_remove_if<Params, is_services>>>;
  else return arguments_v<Fn, Keys...>;
}

}  // namespace detail

template <auto Fn, Key... Keys>
ipc::Result bind(Services& services, ipc::Call& call) {
  using Traits = detail::fn_traits<decltype(Fn)>;
  using Params = typename Traits::params;
  static_assert(detail::keys_fit<Params, sizeof...(Keys)>(),
                "one key per argument that is not the services, or none for one described record");
  constexpr bool by_record = detail::takes_record<Params, sizeof...(Keys)>();
  static constexpr std::array<std::string_view, sizeof...(Keys)> keys{Keys.view()...};

  return [&]<std::size_t... I>(std::index_sequence<I...>)->ipc::Result {
    std::tuple<std::optional<detail::slot_t<std::tuple_element_t<I, Params>>>...> values;
    std::string err;
    auto read_one = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
      using P = std::tuple_element_t<J, Params>;
      if constexpr (detail::is_services_v<P>) {
        std::get<J>(values).emplace(&services);
        return true;
      } else if constexpr (by_record) {
        return detail::read_record<P>(call, std::get<J>(values), err);
      } else {
        return detail::read_arg<P>(call, keys[detail::key_index<Params, J>()], std::get<J>(values), err);
      }
    };
    (void)read_one;
    // Arguments are read in order and the first that fails is the answer.
    bool ok = (read_one(std::integral_constant<std::size_t, I>{}) && ...);
    if (!ok) return std::unexpected(IpcFailure(std::move(err), ErrorKind::InvalidArgument));
    using R = typename Traits::ret;
    if constexpr (std::is_void_v<R>) {
      std::invoke(Fn, detail::pass<std::tuple_element_t<I, Params>>(std::get<I>(values))...);
      return std::string("null");
    } else {
      return detail::finish(std::invoke(Fn, detail::pass<std::tuple_element_t<I, Params>>(std::get<I>(values))...));
    }
  }
  (std::make_index_sequence<Traits::arity>{});
}

template <auto Fn, Key... Keys>
constexpr Entry immediate(std::string_view name) {
  return Entry{name, Mode::Immediate, &bind<Fn, Keys...>, detail::arguments<Fn, Keys...>(),
               detail::answer_shape<typename detail::fn_traits<decltype(Fn)>::ret>()};
}

template <auto Fn, Key... Keys>
constexpr Entry task(std::string_view name) {
  return Entry{name, Mode::Task, &bind<Fn, Keys...>, detail::arguments<Fn, Keys...>(),
               detail::answer_shape<typename detail::fn_traits<decltype(Fn)>::ret>()};
}

// Table order: by length, then bytes. A name is found by comparing lengths and bytes only.
constexpr bool entry_less(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

template <std::size_t N>
constexpr std::array<Entry, N> sorted_table(std::array<Entry, N> t) {
  std::sort(t.begin(), t.end(), [](const Entry& a, const Entry& b) { return entry_less(a.name, b.name); });
  return t;
}

template <std::size_t N>
constexpr bool names_unique(const std::array<Entry, N>& sorted) {
  for (std::size_t i = 1; i < N; ++i)
    if (sorted[i - 1].name == sorted[i].name) return false;
  return true;
}

}  // namespace cvv::commands
