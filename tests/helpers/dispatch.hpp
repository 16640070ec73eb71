// Calls a command through the dispatcher as a page would, and waits for its one answer.
#pragma once

#include "commands/dispatcher.hpp"
#include "support/json.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace cvv::test {

struct Answer {
  bool ok = false;
  json::Json value;   // the answer when ok
  std::string error;  // the error text otherwise
  std::string kind;   // and its kind ("transport", "permission", ...)
  int answers = 0;    // how many times the call was answered
};

inline std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << (a.ok ? "ok " + a.value.dump() : "error \"" + a.error + "\"");
}

inline Answer call_payload(const commands::Dispatcher& d, const std::string& name, ipc::Payload payload,
                           std::string window = "main") {
  auto answer = std::make_shared<Answer>();
  auto done = std::make_shared<std::promise<void>>();
  auto fut = done->get_future();
  ipc::Call call{name, std::move(payload), std::move(window), ipc::Responder([answer, done](ipc::Result r) {
                   if (++answer->answers > 1) return;
                   if (r) {
                     answer->ok = true;
                     answer->value = json::Json::parse(*r);
                   } else {
                     answer->error = r.error().text;
                     answer->kind = std::string(kind_name(r.error().kind));
                   }
                   done->set_value();
                 })};
  d.handle(std::move(call));
  if (fut.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << name << " was not answered";
    return {};
  }
  return *answer;
}

inline Answer call(const commands::Dispatcher& d, const std::string& name, const std::string& args = "{}",
                   std::string window = "main") {
  auto doc = json::parse(args);
  if (!doc) {
    ADD_FAILURE() << "bad test JSON: " << args;
    return {};
  }
  return call_payload(d, name, std::move(*doc), std::move(window));
}

}  // namespace cvv::test
