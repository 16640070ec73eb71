// The stand-in server: the REST API the program talks to, on one loopback port, for tests and
// the demo. `--demo` seeds users and a small business, `--test-controls` adds /__control for tests, `--port 0` picks a
// free port; the ready line names the address.
#include "buku_kas_rules.hpp"
#include "jwt.hpp"
#include "kas_rules.hpp"
#include "pajak_rules.hpp"
#include "pembukuan_rules.hpp"
#include "report_rules.hpp"
#include "resources.hpp"
#include "server.hpp"
#include "settings_rules.hpp"
#include "store.hpp"

#include <fmt/format.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace standin {

namespace {

// Serves one connection on its own thread, started by main: requests are answered one after
// another until a read or write fails, the server returns no answer, or the response does not keep
// the connection alive. The socket is taken by value, so the connection closes when the function
// returns, unless a websocket upgrade has moved it away before that.
void serve(Server& server, tcp::socket socket) {
  beast::error_code ec;
  // Kept outside the loop because a read may already take in the first bytes of the next request;
  // a new buffer per turn would lose them.
  beast::flat_buffer buffer;
  while (true) {
    // A Beast parser reads one message, so the next request needs a fresh one.
    http::request_parser<http::string_body> parser;
    // A 10 MB BA document and its multipart frame.
    parser.body_limit(12 * 1024 * 1024);
    // The error_code form reports a failure in ec instead of throwing; an exception leaving this
    // detached thread would end the whole process. A client that closes between two requests also
    // ends the loop here.
    http::read(socket, buffer, parser, ec);
    if (ec) break;
    // Socket and request are moved out to the server, so the code has to return at once: the
    // shutdown below would otherwise work on a moved-from socket.
    if (beast::websocket::is_upgrade(parser.get())) {
      server.upgrade(std::move(socket), parser.release());
      return;
    }
    // An empty result drops the connection without a reply, so the client sees a request that was
    // sent and not answered.
    auto res = server.handle(parser.get());
    if (!res) break;  // the lost answer
    http::write(socket, *res, ec);
    // keep_alive() is read from the response, not the request, so an answer marked to close ends
    // the loop after it has been written in full.
    if (ec || !res->keep_alive()) break;
  }
  // Tells the peer that nothing more follows. The result in ec is left unread, since the peer may
  // have closed first and the socket is destroyed next.
  socket.shutdown(tcp::socket::shutdown_both, ec);
}

// Makes a 12-character password from 12 random bytes, one character per byte. seed_demo uses it
// when the environment sets no password.
std::string generated_password() {
  // 56 characters, without l, o, I, O, 0 and 1, which are easily misread. sizeof also counts the
  // closing null, so the modulus below takes one off.
  static constexpr char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string hex = random_hex(12);
  std::string out;
  // Reads two hex digits per character, so the string must hold 24 of them; stoi throws on an
  // empty piece. Example: "ff" is 255, and 255 % 56 is 31, which picks 'H'.
  for (size_t i = 0; i < 12; ++i)
    out.push_back(kChars[std::stoi(hex.substr(i * 2, 2), nullptr, 16) % (sizeof kChars - 1)]);
  return out;
}

// Fills the store with the permission catalogue, three roles and one user per role. Roles are
// added before the users that name them.
void seed_demo(Store& s) {
  // The keys of the menu's route table, so each demo user sees the menu of a real role.
  const std::vector<std::string> menu{"ba:reconcile",
                                      "mill:read",
                                      "perusahaan:read",
                                      "supplier:read",
                                      "harga-tbs:read",
                                      "harga-brondolan:read",
                                      "harga-berat-mentah:read",
                                      "bank-account:read",
                                      "reflas:create",
                                      "nota:create",
                                      "reflas:read",
                                      "nota:approve",
                                      "nota:read",
                                      "kas:ambil-modal",
                                      "kas:transfer-antar-kas-internal",
                                      "kas:transfer-keluar-non-tbs",
                                      "kas:operasional",
                                      "kas:laporan-harian-pembukuan",
                                      "kas:history-alokasi-modal",
                                      "kas:settings-modal",
                                      "kas:kategori-alokasi-modal",
                                      "ba:create",
                                      "ba:salah-bayar",
                                      "ba:read",
                                      "buku-kas:modal-read",
                                      "report:tagihan-mill",
                                      "report:checklist-pembayaran",
                                      "report:profit",
                                      "buku-kas:utang-piutang-read",
                                      "buku-kas:dokumen-read",
                                      "pembukuan:kategori-transaksi",
                                      "report:reflas-nota",
                                      "report:produksi",
                                      "report:pajak-ba",
                                      "report:faktur-pajak",
                                      "report:pajak-operasional",
                                      "user:manage"};
  // Starts with rights that the menu list lacks; the menu, the master-data writes and the
  // vocabulary are appended below. Nothing removes repeats, so "mill:read", found in both menu and
  // vocabulary, reaches add_role twice.
  std::vector<std::string> all{"nota:pay",           "buku-kas:utang-piutang-write",
                               "nota:update",        "nota:delete",
                               "reflas:update",      "reflas:delete",
                               "kas:read",           "kas:allocate",
                               "kas:edit-realisasi", "kas:edit-history",
                               "report:read",        "master:manage",
                               "berita-acara:manage"};
  all.insert(all.end(), menu.begin(), menu.end());
  // The master-data writes of the menu's areas.
  std::vector<std::string> master_writes;
  // Seven areas times three actions give 21 rights, from "mill:create" to "bank-account:delete".
  for (const char* area :
       {"mill", "perusahaan", "supplier", "harga-tbs", "harga-brondolan", "harga-berat-mentah", "bank-account"})
    for (const char* action : {"create", "update", "delete"})
      master_writes.push_back(fmt::format("{}:{}", area, action));
  all.insert(all.end(), master_writes.begin(), master_writes.end());
  // The rights the program's permission matrix lists, menu by menu, and the other rights its back
  // end checks: the catalogue holds them all, so each can be granted.
  const std::vector<std::string> vocabulary{"mill:read",
                                            "mill:create",
                                            "mill:update",
                                            "mill:delete",
                                            "perusahaan:read",
                                            "perusahaan:create",
                                            "perusahaan:update",
                                            "perusahaan:delete",
                                            "supplier:read",
                                            "supplier:create",
                                            "supplier:update",
                                            "supplier:delete",
                                            "harga-tbs:read",
                                            "harga-tbs:create",
                                            "harga-tbs:update",
                                            "harga-tbs:delete",
                                            "harga-brondolan:read",
                                            "harga-brondolan:create",
                                            "harga-brondolan:update",
                                            "harga-brondolan:delete",
                                            "harga-berat-mentah:read",
                                            "harga-berat-mentah:create",
                                            "harga-berat-mentah:update",
                                            "harga-berat-mentah:delete",
                                            "bank-account:read",
                                            "bank-account:create",
                                            "bank-account:update",
                                            "bank-account:delete",
                                            "reflas:create",
                                            "reflas:read",
                                            "reflas:update",
                                            "reflas:delete",
                                            "nota:create",
                                            "nota:read",
                                            "nota:update",
                                            "nota:approve",
                                            "nota:pay",
                                            "kas:ambil-modal",
                                            "kas:transfer-antar-kas-internal",
                                            "kas:transfer-keluar-non-tbs",
                                            "kas:operasional",
                                            "kas:laporan-harian-pembukuan",
                                            "kas:kategori-alokasi-modal",
                                            "kas:history-alokasi-modal",
                                            "kas:edit-history",
                                            "kas:return-sisa",
                                            "kas:edit-realisasi",
                                            "kas:settings-modal",
                                            "ba:create",
                                            "ba:read",
                                            "ba:reconcile",
                                            "ba:salah-bayar",
                                            "report:approve",
                                            "kas:buku-kas",
                                            "buku-kas:modal-read",
                                            "buku-kas:modal-write",
                                            "buku-kas:mill-payments-read",
                                            "buku-kas:mill-payments-write",
                                            "buku-kas:utang-piutang-read",
                                            "buku-kas:utang-piutang-write",
                                            "buku-kas:dokumen-read",
                                            "buku-kas:dokumen-write",
                                            "pembukuan:kategori-transaksi",
                                            "report:reflas-nota",
                                            "report:profit",
                                            "report:tagihan-mill",
                                            "report:checklist-pembayaran",
                                            "report:produksi",
                                            "report:pajak-ba",
                                            "report:faktur-pajak",
                                            "report:pajak-operasional",
                                            "user:manage",
                                            "kas:allocate",
                                            "master:manage",
                                            "nota:delete"};
  all.insert(all.end(), vocabulary.begin(), vocabulary.end());
  // The catalogue receives the vocabulary alone; names such as "kas:read" and "report:read" are
  // not in it and reach the store through the roles below.
  s.add_permissions(vocabulary);
  s.add_role("owner", all);
  // This list holds "ba:read", one of the rights that open the mill billing reports, but not
  // "report:tagihan-mill", which the transfer and pool routes ask for.
  s.add_role("admin",
             {"nota:create", "nota:read", "nota:update", "nota:approve", "reflas:create", "reflas:read",
              "reflas:update", "kas:read", "kas:allocate", "report:read", "master:manage", "mill:read",
              "perusahaan:read", "supplier:read", "harga-tbs:read", "ba:create", "ba:read", "report:reflas-nota"});
  // None of these rights opens the mill billing reports, the transfers or the pool, so this user
  // can serve to try refusals.
  s.add_role("staff", {"nota:create", "nota:read", "reflas:create", "reflas:read", "kas:read"});
  std::string password;
  // A variable that is set but empty counts as not set. The three users share the one password.
  if (const char* p = std::getenv("STANDIN_DEMO_PASSWORD"); p && *p) password = p;
  else password = generated_password();
  // Each entry holds the login name, the display name and the role, which must match a role added
  // above.
  const std::tuple<const char*, const char*, const char*> users[] = {
      {"owner", "Pemilik Usaha", "owner"}, {"admin", "Admin Kantor", "admin"}, {"staff", "Staf Timbangan", "staff"}};
  for (const auto& [name, nama, role] : users) {
    s.add_user(name, nama, password, {role});
    // A generated password is printed nowhere else here, so this line is how one learns it.
    // std::endl flushes it at once, also when the output is a pipe.
    std::cout << fmt::format("[STANDIN] 👤 demo login: {} / {} (role {})", name, password, role) << std::endl;
  }
}

}  // namespace
}  // namespace standin

// Reads the options, builds the server, seeds it if asked and then accepts connections until an
// exception ends the loop. Exit code 2 stands for a wrong command line, 1 for a failure caught at
// the end.
int main(int argc, char** argv) {
  standin::Options opt;
  // Returns the word after the current option and moves the loop's own index onto it, which is why
  // i is taken by reference. For "--port 0" the index goes from 1 to 2, so "0" is not read as an
  // option. An option at the end of the line without its value exits with code 2.
  auto need = [&](int& i) -> std::string {
    if (i + 1 >= argc) {
      std::cerr << "[STANDIN] missing value for " << argv[i] << "\n";
      std::exit(2);
    }
    return argv[++i];
  };
  // The block also covers the option parsing: std::stoul and std::stol throw on text that is no
  // number, and this ends in the handler below with exit code 1.
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--port") opt.port = static_cast<unsigned short>(std::stoul(need(i)));
      else if (a == "--db") opt.db = need(i);
      else if (a == "--demo") opt.demo = true;
      else if (a == "--test-controls") opt.test_controls = true;
      else if (a == "--access-ttl") opt.access_ttl = std::stol(need(i));
      else if (a == "--refresh-ttl") opt.refresh_ttl = std::stol(need(i));
      else {
        std::cerr << "usage: cv_varlo_standin [--port N] [--db FILE] [--demo] [--test-controls] "
                     "[--access-ttl S] [--refresh-ttl S]\n";
        return 2;
      }
    }
    // The signing key is a setting; without one each run makes its own.
    std::string secret;
    // An empty variable counts as not set. With a key made for this run, tokens signed in an
    // earlier run no longer match.
    if (const char* s = std::getenv("STANDIN_JWT_SECRET"); s && *s) secret = s;
    else secret = standin::random_hex(32);

    // The connection threads hold a reference to this object, so it is declared outside the accept
    // loop and stays alive while that loop runs.
    standin::Server server(opt, secret);
    // Seeding is finished before the acceptor exists, so no client can connect while the data is
    // half filled. Users and roles go in first, the business records after them.
    if (opt.demo) {
      standin::seed_demo(server.store());
      server.store().snapshot();
      standin::seed_demo_business(server.records());
      standin::seed_demo_books(server.records());
      standin::seed_demo_kategori_transaksi(server.records());
      standin::seed_demo_reports(server.records());
      standin::seed_demo_pajak(server.records());
      standin::seed_demo_activity(server.records(), server.store());
    }

    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), opt.port));
    // Printed after the acceptor is listening, so whoever waits for this line can connect right
    // away. The port is asked from the socket because opt.port is still 0 when the system picked
    // one; the flush gets the line through a pipe.
    std::cout << fmt::format("[STANDIN] ✅ http://127.0.0.1:{}", acceptor.local_endpoint().port()) << std::endl;
    while (true) {
      // A new socket per turn, since the previous one has been moved into its thread.
      tcp::socket socket(io);
      acceptor.accept(socket);
      // The lambda is mutable because serve takes the socket by value and the captured one must be
      // moved out. The thread is detached: nothing waits for it, and a slow client does not hold
      // up the next accept.
      std::thread([&server, s = std::move(socket)]() mutable { standin::serve(server, std::move(s)); }).detach();
    }
  } catch (const std::exception& e) {
    // Reached for a malformed number in the options, a port that cannot be bound, a failed accept
    // or an exception from the seeding.
    std::cerr << "[STANDIN] ❌ " << e.what() << "\n";
    return 1;
  }
}
