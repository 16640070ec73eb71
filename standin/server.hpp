// The stand-in server: every request goes to the one row of the route table that fits it best
// (route_kit.hpp), after the token, the row's check and its right; around that the idempotency
// keys, the injected faults and the test controls.
#pragma once

#include "route_kit.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin {

class Records;
class Store;

struct Options {
  unsigned short port = 8787;
  std::string db = ":memory:";
  bool demo = false;
  bool test_controls = false;
  long access_ttl = 15 * 60;
  long refresh_ttl = 7 * 24 * 3600;
};

class Server {
 public:
  Server(Options o, std::string secret);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  Store& store();
  Records& records();

  // Nothing: the connection is closed without an answer.
  std::optional<boost::beast::http::response<boost::beast::http::string_body>> handle(
      const boost::beast::http::request<boost::beast::http::string_body>& req);

  // A WebSocket upgrade request: the connection moves to the realtime hub.
  void upgrade(boost::asio::ip::tcp::socket socket, boost::beast::http::request<boost::beast::http::string_body> req);

  // The route table's rows, for the contract test.
  std::vector<RouteInfo> routes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
