#include "bridge/test_controls.hpp"

#include "support/json.hpp"

#include <cstdlib>

namespace cvv::shell {

TestControlAnswer answer_test_control(BridgeHost& host, bool post, std::string_view path, std::string_view body) {
  // An empty body is read as null, so a state request without one passes the JSON check.
  auto doc = json::parse(body.empty() ? std::string_view("null") : body);
  if (!doc) return {400, "the body is not JSON", ""};
  json::Json& value = doc->value;
  if (path == "/__test/state") return {200, json::to_text(host.recorded()), "application/json"};
  if (path == "/__test/dialog" && post) {
    // {"answer":true} queues true; a value without that key is queued whole.
    host.push_dialog_answer(value.is_object() && value.contains("answer") ? value["answer"] : value);
    return {200, "{}", "application/json"};
  }
  if (path == "/__test/clipboard" && post) {
    host.set_clipboard(value);
    return {200, "{}", "application/json"};
  }
  return {404, "", ""};
}

BridgeSettings test_bridge_settings() {
  BridgeSettings s;
  const char* v = std::getenv("CV_VARLO_BRIDGE_TEST_CONTROLS");
  if (v && std::string_view(v) == "1") s.test_controls = &answer_test_control;
  return s;
}

}  // namespace cvv::shell
