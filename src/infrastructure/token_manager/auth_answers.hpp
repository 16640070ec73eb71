// The server's answers of fixed shape on the session paths (login, renewal), described once and
// read by the strict reader. Callers keep their own sentences for an answer that does not fit,
// so they learn which field failed first rather than the reader's wording.
#pragma once

#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace cvv::token_manager {

// A JSON object kept whole: the user record is stored and handed to the page as the server sent it.
struct JsonObject {
  json::Json value;
};

// `data` of the login answer (the offline re-login reads the same answer).
struct LoginTokens {
  std::string accessToken;
  std::string refreshToken;
  JsonObject user;
};
CVV_RECORD(LoginTokens, accessToken, refreshToken, user)

struct AccessToken {
  std::string accessToken;
};
CVV_RECORD(AccessToken, accessToken)

// The renewal answer: {"data": {"accessToken": ...}}.
struct RefreshAnswer {
  AccessToken data;
};
CVV_RECORD(RefreshAnswer, data)

// The offline re-login needs the access token only; the login tokens' other fields are read
// leniently there.
struct ReloginAnswer {
  AccessToken data;
};
CVV_RECORD(ReloginAnswer, data)

}  // namespace cvv::token_manager

namespace cvv::json {

template <>
struct Codec<token_manager::JsonObject> {
  static constexpr std::string_view expecting = "a map";
  static Result<token_manager::JsonObject> decode(const Json& v, const Ctx&) {
    if (!v.is_object()) return std::unexpected(invalid_type(v, expecting));
    return token_manager::JsonObject{v};
  }
};

// The JSON name of the first member, in declared order, that is absent or does not fit;
// nothing when every member reads. Optional members may be absent.
template <Record T>
std::optional<std::string_view> first_unfit(const Json& v, const Ctx& ctx = {}) {
  std::optional<std::string_view> unfit;
  if (!v.is_object()) {
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto D) {
      if (!unfit) unfit = field_name(D.name);
    });
    return unfit;
  }
  boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto D) {
    if (unfit) return;
    using F = std::remove_cvref_t<decltype(std::declval<T&>().*D.pointer)>;
    auto it = v.find(field_name(D.name));
    if (it == v.end()) {
      if constexpr (!is_optional_v<F>) unfit = field_name(D.name);
      return;
    }
    if (!Codec<F>::decode(*it, ctx)) unfit = field_name(D.name);
  });
  return unfit;
}

// A member that is a string, or nothing (absent or of another kind): for the optional fields
// whose wrong kind the session paths have always ignored.
inline std::optional<std::string> text_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace cvv::json
