// A mail server for tests: SMTP on 127.0.0.1 at a random port, one session at a time, recording
// the envelope, the login lines and the message of every mail. It offers AUTH but never STARTTLS,
// so a client that demands TLS must stop before it logs in.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cvv::test {

// Plays the server side of a mail exchange on a background thread, so a test can send real mail
// and then read what arrived. The constructor listens before it starts the thread; run accepts a
// client and session answers its commands until QUIT or a hang-up. The session thread writes
// mails_ and transcript_ while the test reads copies of them, both under m_. Clients must have
// hung up before destruction, because the destructor joins the thread.
class SmtpSink {
 public:
  struct Mail {
    std::string from;
    std::vector<std::string> to;
    std::string data;
  };

  SmtpSink() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 4);
    // Port 0 lets the kernel choose, so the real number has to be read back from the bound socket.
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~SmtpSink() {
    // Set before the shutdown wakes accept, and joined last, since the thread uses the members
    // until it returns.
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }

  int port() const { return port_; }
  std::vector<Mail> mails() const {
    std::lock_guard l(m_);
    return mails_;
  }
  // Every line a client sent, in order (the login lines included).
  std::string transcript() const {
    std::lock_guard l(m_);
    return transcript_;
  }

 private:
  void run() {
    while (!stop_) {
      int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      session(c);
      ::close(c);
    }
  }

  // MSG_NOSIGNAL keeps a client that has already hung up from killing the test process with
  // SIGPIPE.
  static void say(int c, const std::string& line) { (void)::send(c, line.data(), line.size(), MSG_NOSIGNAL); }

  // One line without its CRLF; false when the client went away.
  bool read_line(int c, std::string& buf, std::string& line) {
    for (;;) {
      auto at = buf.find("\r\n");
      if (at != std::string::npos) {
        line = buf.substr(0, at);
        buf.erase(0, at + 2);
        return true;
      }
      char tmp[4096];
      const auto n = ::recv(c, tmp, sizeof tmp, 0);
      if (n <= 0) return false;
      // One recv may bring half a line or several; the rest stays in the caller's buf for the next
      // call.
      buf.append(tmp, static_cast<std::size_t>(n));
    }
  }

  void session(int c) {
    say(c, "220 sink ESMTP\r\n");
    std::string buf, line;
    Mail mail;
    while (read_line(c, buf, line)) {
      {
        std::lock_guard l(m_);
        transcript_ += line + "\n";
      }
      const std::string verb = upper(line.substr(0, line.find(' ')));
      if (verb == "EHLO") {
        say(c, "250-sink\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n");
      } else if (verb == "HELO") {
        say(c, "250 sink\r\n");
      } else if (verb == "STARTTLS") {
        say(c, "454 TLS not available\r\n");
      } else if (verb == "AUTH") {
        // A bare AUTH PLAIN gets an empty challenge and its answer is recorded here; with the
        // credentials on the same line, the transcript already holds them.
        if (upper(line) == "AUTH PLAIN") {
          say(c, "334 \r\n");
          if (!read_line(c, buf, line)) return;
          record(line);
        } else if (line.find("LOGIN") != std::string::npos && line.find(' ', 11) == std::string::npos) {
          say(c, "334 VXNlcm5hbWU6\r\n");
          if (!read_line(c, buf, line)) return;
          record(line);
          say(c, "334 UGFzc3dvcmQ6\r\n");
          if (!read_line(c, buf, line)) return;
          record(line);
        }
        say(c, "235 ok\r\n");
      } else if (verb == "MAIL") {
        // A new MAIL drops the earlier envelope. "MAIL FROM:<a@x>" leaves "<a@x>", brackets
        // included.
        mail = Mail{line.substr(line.find(':') + 1), {}, {}};
        say(c, "250 ok\r\n");
      } else if (verb == "RCPT") {
        mail.to.push_back(line.substr(line.find(':') + 1));
        say(c, "250 ok\r\n");
      } else if (verb == "DATA") {
        say(c, "354 go\r\n");
        while (read_line(c, buf, line) && line != ".") mail.data += line + "\n";
        {
          // Stored before the 250 goes out, so a client that has its reply finds the mail in
          // mails(). Message lines go to the mail and not to the transcript.
          std::lock_guard l(m_);
          mails_.push_back(mail);
        }
        say(c, "250 queued\r\n");
      } else if (verb == "QUIT") {
        say(c, "221 bye\r\n");
        return;
      } else {
        say(c, "250 ok\r\n");
      }
    }
  }

  void record(const std::string& line) {
    std::lock_guard l(m_);
    transcript_ += line + "\n";
  }

  static std::string upper(std::string s) {
    for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex m_;
  std::vector<Mail> mails_;
  std::string transcript_;
};

}  // namespace cvv::test
