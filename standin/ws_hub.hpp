// The server's WebSocket at "/ws?token=": a valid access token or 401, the "subscribe" and app
// pings answered, presence told to newcomers and to the others, every published message sent to
// every connection; and, for tests, controls that make it misbehave on purpose.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace standin {

struct WsPeer {
  std::string user_id;
  std::string username;
  std::string nama;
};

class WsHub {
 public:
  // The user a token belongs to, when it is a valid access token of an active user.
  using TokenCheck = std::function<std::optional<WsPeer>(const std::string& token)>;
  explicit WsHub(TokenCheck check);
  ~WsHub();
  WsHub(const WsHub&) = delete;
  WsHub& operator=(const WsHub&) = delete;

  // Takes over a connection whose upgrade request has been read.
  void accept(boost::asio::ip::tcp::socket socket, boost::beast::http::request<boost::beast::http::string_body> req);
  // One {"type","data"} message to every open connection.
  void publish(const nlohmann::json& message);
  // The test controls of the socket ("ws_*" actions); nothing for another action.
  std::optional<nlohmann::json> control(const nlohmann::json& body);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace standin
