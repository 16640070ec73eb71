// The realtime channel's message format: what the strict decoder takes and refuses, how a message
// is written back for the pages, and what one text frame leads to.
#include "helpers/log_capture.hpp"
#include "helpers/test_host.hpp"
#include "infrastructure/realtime/client.hpp"
#include "infrastructure/realtime/messages.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace cvv::realtime {
namespace {

// One row of the decode table. The name only labels a failing row. The last member is matched as a
// substring, so a row pins the words it is about and leaves the rest of the text free to change.
struct DecodeCase {
  const char* name;
  std::string frame;
  bool accepted;
  std::string refusal_part;  // a part of the refusal, or of the re-encoded message when accepted
};

// The payload text is pasted in unchecked between the tag and the closing brace. That lets a row
// send null, an array or an object with a repeated key, which a JSON object built in memory could
// not hold.
std::string status_changed(const std::string& data) { return R"({"type":"nota:status_changed","data":)" + data + "}"; }

// The fields a status change needs besides the id, without braces, so that a row can put its own
// spelling of the id in front. The optional username is left out on purpose: the first row expects
// it back as null.
const std::string kStatusFields =
    R"("no_nota":"N-1","old_status":"a","new_status":"b","changed_by":"u","changed_at":"t")";

// An accepted row is decoded and written again, so it also checks the output: aliases come back as
// declared names and omitted optional fields as null. A refused row is judged by the decoder's own
// error text.
TEST(RealtimeDecode, TakesAndRefusesByTheFieldTable) {
  // Number rows sit on both sides of a limit: 4294967295 is the largest 32-bit value and passes,
  // 4294967296 is refused; likewise 255 and 256 for eight bits. A fraction such as 3.0 fails on
  // its type although its value is whole, while the integer 1500000 is taken for an amount and
  // written back as 1500000.0.
  const std::vector<DecodeCase> cases = {
      {"optional left off is null", status_changed(R"({"nota_id":"n1",)" + kStatusFields + "}"), true,
       R"("changed_at":"t","username":null})"},
      {"required null is refused", status_changed(R"({"nota_id":null,)" + kStatusFields + "}"), false,
       "invalid type: null"},
      {"name and alias is a repeat", status_changed(R"({"notaId":"x","nota_id":"n1",)" + kStatusFields + "}"), false,
       "duplicate field `nota_id`"},
      {"a key given twice is a repeat", status_changed(R"({"nota_id":"x","nota_id":"n1",)" + kStatusFields + "}"),
       false, "duplicate field `nota_id`"},
      {"camelCase alias taken",
       status_changed(
           R"({"notaId":"n1","noNota":"N","oldStatus":"a","newStatus":"b","changedBy":"u","changedAt":"t"})"),
       true, R"({"type":"nota:status_changed","data":{"nota_id":"n1","no_nota":"N")"},
      {"first missing field named", status_changed(R"({"old_status":"a"})"), false, "missing field `nota_id`"},
      {"keys are case-sensitive", status_changed(R"({"Nota_id":"n1",)" + kStatusFields + "}"), false,
       "missing field `nota_id`"},
      {"payload array refused", status_changed(R"(["n1","N"])"), false, "WebSocketMessage::NotaStatusChanged"},
      {"payload null refused", status_changed("null"), false, "WebSocketMessage::NotaStatusChanged"},
      {"kas saldo has no aliases",
       R"({"type":"kas:saldo_updated","data":{"kasId":"k","kas_nama":"K","saldo_baru":1,"updated_at":"t","updated_by":"u"}})",
       false, "missing field `kas_id`"},
      {"u32 as fraction",
       R"({"type":"nota:created","data":{"nota_id":"n","no_nota":"N","supplier_id":"s","supplier_name":"S","total_nilai":1,"reflas_count":3.0,"user_id":"u","username":"x"}})",
       false, "expected u32"},
      {"u32 negative",
       R"({"type":"nota:created","data":{"nota_id":"n","no_nota":"N","supplier_id":"s","supplier_name":"S","total_nilai":1,"reflas_count":-1,"user_id":"u","username":"x"}})",
       false, "invalid value"},
      {"u32 too large",
       R"({"type":"nota:created","data":{"nota_id":"n","no_nota":"N","supplier_id":"s","supplier_name":"S","total_nilai":1,"reflas_count":4294967296,"user_id":"u","username":"x"}})",
       false, "invalid value"},
      {"u32 at its top",
       R"({"type":"nota:created","data":{"nota_id":"n","no_nota":"N","supplier_id":"s","supplier_name":"S","total_nilai":1,"reflas_count":4294967295,"user_id":"u","username":"x"}})",
       true, R"("reflas_count":4294967295)"},
      {"u8 at its top",
       R"({"type":"nota:approved","data":{"nota_id":"n","no_nota":"N","approval_urutan":255,"approved_by":"u","approved_at":"t","new_status":"s"}})",
       true, R"("approval_urutan":255,)"},
      {"u8 beyond",
       R"({"type":"nota:approved","data":{"nota_id":"n","no_nota":"N","approval_urutan":256,"approved_by":"u","approved_at":"t","new_status":"s"}})",
       false, "expected u8"},
      {"integer amount is a double",
       R"({"type":"nota:payment_added","data":{"nota_id":"n","no_nota":"N","jumlah_bayar":1500000,"user_id":"u","username":"x","total_terbayar":null}})",
       true, R"("jumlah_bayar":1500000.0,"kas_nama":null)"},
      {"amount as text refused", R"({"type":"kas:total_sisa_updated","data":{"total_sisa":"1500000"}})", false,
       "expected f64"},
      {"u64 fraction refused",
       R"({"type":"ba:rekonsiliasi_progress","data":{"ba_id":"b","status":"s","total_items":10.5,"current_item":1,"message":"m"}})",
       false, "expected u64"},
      {"numeric code refused", R"({"type":"system:error","data":{"code":404,"message":"m"}})", false,
       "expected a string"},
      {"presence of two", R"({"type":"user:presence_list","data":{"users":[["u1","a"]]}})", true,
       R"({"user_id":"u1","username":"a","nama":null})"},
      {"presence of three",
       R"({"type":"user:presence_list","data":{"users":[["u1","a","A"],{"userId":"u2","username":"b"}]}})", true,
       R"({"user_id":"u2","username":"b","nama":null})"},
      {"presence of one", R"({"type":"user:presence_list","data":{"users":[["u1"]]}})", false, "invalid length 1"},
      {"presence of four", R"({"type":"user:presence_list","data":{"users":[["u1","a","A","x"]]}})", false,
       "invalid length 4"},
      {"users null refused", R"({"type":"user:presence_list","data":{"users":null}})", false, "invalid type: null"},
      {"online needs nama", R"({"type":"user:online","data":{"user_id":"u","username":"a"}})", false,
       "missing field `nama`"},
      {"changes null kept",
       R"({"type":"reflas:updated","data":{"reflas_id":"r","no_reflas":"R","changes":null,"user_id":"u","username":"x"}})",
       true, R"("changes":null)"},
      {"changes missing refused",
       R"({"type":"reflas:updated","data":{"reflas_id":"r","no_reflas":"R","user_id":"u","username":"x"}})", false,
       "missing field `changes`"},
      {"free values with sorted keys",
       R"({"type":"reflas:updated","data":{"reflas_id":"r","no_reflas":"R","changes":{"z":1,"a":[2.5,{"y":true,"b":null}]},"user_id":"u","username":"x"}})",
       true, R"("changes":{"a":[2.5,{"b":null,"y":true}],"z":1})"},
      {"item null is none",
       R"({"type":"ba:rekonsiliasi_progress","data":{"ba_id":"b","status":"s","total_items":2,"current_item":1,"message":"m","item":null}})",
       true, R"("item":null,"result":null)"},
      {"entity ids all texts",
       R"({"type":"sync:trigger","data":{"entity_type":"nota","entity_ids":["a",1],"action":"x"}})", false,
       "at `data.entity_ids[1]`"},
      {"data before type, extra keys", R"({"id":7,"data":{"timestamp":"t","extra":{"deep":[1]}},"type":"system:ping"})",
       true, R"({"type":"system:ping","data":{"timestamp":"t"}})"},
      {"tag is case-sensitive", R"({"type":"Nota:created","data":{}})", false, "unknown variant `Nota:created`"},
      {"type repeated", R"({"type":"system:ping","type":"system:pong","data":{"timestamp":"t"}})", false,
       "duplicate field `type`"},
      {"no type", R"({"event":"system:ping","data":{"timestamp":"t"}})", false, "missing field `type`"},
      {"empty text is a text", R"({"type":"system:connected","data":{"client_id":"","server_time":""}})", true,
       R"("client_id":"","server_time":"")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = decode_message(c.frame);
    // This must stop the test on a mismatch, because the branches below would search the wrong
    // text. The streamed part shows the other outcome: the message if it was wrongly taken, the
    // error if it was wrongly refused.
    ASSERT_EQ(m.has_value(), c.accepted) << (m ? encode_message(*m) : m.error());
    if (m) EXPECT_NE(encode_message(*m).find(c.refusal_part), std::string::npos) << encode_message(*m);
    else EXPECT_NE(m.error().find(c.refusal_part), std::string::npos) << m.error();
  }
}

// One frame of every kind with every field given (camelCase where there is an alias).
std::vector<std::string> one_of_each() {
  std::vector<std::string> out;
  // The index is cast straight to the enum, so the values of MessageType must run from 0 without
  // gaps up to kMessageTypes - 1. A new kind with a spec is then covered without touching this
  // test.
  for (std::size_t i = 0; i < kMessageTypes; ++i) {
    const auto& spec = spec_of(static_cast<MessageType>(i));
    json::OrderedJson data = json::OrderedJson::object();
    for (const auto& f : spec.fields) {
      // The alias is preferred so that the declared names found later in the encoded text prove a
      // renaming and not a mere copy.
      const std::string key(f.alias.empty() ? f.name : f.alias);
      // There is no default branch: a field kind without a case here leaves its key out of the
      // payload, and the decoder then sees that field as missing.
      switch (f.kind) {
        // The letter outside ASCII, the quote and the newline make the text pass through UTF-8
        // handling and JSON escaping in both directions.
        case FieldKind::Text: data[key] = std::string(f.name) + "-é\"\n"; break;
        // 1234.5 has an exact binary form, so no rounding can change its digits between two
        // encodings.
        case FieldKind::Double: data[key] = 1234.5; break;
        case FieldKind::U8: data[key] = 7; break;
        // 70000 is above 65535, so it needs more than sixteen bits.
        case FieldKind::U32: data[key] = 70000; break;
        // This is 2^64 - 1. It fits neither a signed 64-bit integer nor, exactly, a double, so a
        // detour through either would change it.
        case FieldKind::U64: data[key] = 18446744073709551615ull; break;
        case FieldKind::Texts: data[key] = {"a", "b"}; break;
        case FieldKind::Presence:
          // One list holds both forms an entry may take: a positional array, here without its
          // third element, and an object with named fields.
          data[key] = json::OrderedJson::parse(R"([["u","n"],{"user_id":"v","username":"m","nama":"M"}])");
          break;
        case FieldKind::Any: data[key] = json::OrderedJson::parse(R"({"k":[1,-2,0.5,"s",null,false]})"); break;
      }
    }
    json::OrderedJson frame;
    // The payload goes in before the type, and the ordered JSON keeps that order when dumped. The
    // decoder therefore meets data before it knows which field table applies.
    frame["data"] = data;
    frame["type"] = spec.tag;
    out.push_back(frame.dump());
  }
  return out;
}

// The frames use aliases and put data first, so the encoded text cannot be compared with the frame
// itself. It is compared with the encoding of its own second reading, which shows that the decoder
// takes what the encoder writes and that the text no longer changes.
TEST(RealtimeDecode, EveryKindReadsBackAsWritten) {
  for (const auto& frame : one_of_each()) {
    SCOPED_TRACE(frame);
    auto m = decode_message(frame);
    ASSERT_TRUE(m) << m.error();
    const std::string text = encode_message(*m);
    auto again = decode_message(text);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(encode_message(*again), text);
    // Declared snake_case names, "type" first.
    EXPECT_TRUE(text.starts_with(R"({"type":")")) << text;
    // The quotes and the colon restrict the match to keys: a text value also begins with its field
    // name, but it goes on with a hyphen before its closing quote.
    for (const auto& f : spec_of(m->type).fields)
      EXPECT_NE(text.find("\"" + std::string(f.name) + "\":"), std::string::npos) << f.name;
  }
}

TEST(RealtimeDecode, ClientMessagesAreCompact) {
  // Comparing whole strings fixes the key order and the absence of spaces. The outgoing messages
  // carry their fields next to the type and not under a data object.
  EXPECT_EQ(encode(SubscribeMessage::all_channels()),
            R"({"type":"subscribe","channels":["kas","nota","reflas","user"]})");
  EXPECT_EQ(encode(ClientMessage::ping("2026-01-02T03:04:05+00:00")),
            R"({"type":"ping","timestamp":"2026-01-02T03:04:05+00:00"})");
}

TEST(RealtimeAddress, ParsesAndKeepsTheTokenOutOfLogs) {
  // The port is given and differs from any default, so the check on it below shows that it is read
  // from the address. The query stays in the target, since the server has to receive the token.
  auto a = parse_ws_address("wss://srv.example:8443/ws?token=abc");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->tls);
  EXPECT_EQ(a->host, "srv.example");
  EXPECT_EQ(a->port, "8443");
  EXPECT_EQ(a->target, "/ws?token=abc");
  // Without a port in the address, the plain scheme falls back to 80, kept as text like a port
  // that was given.
  EXPECT_EQ(parse_ws_address("ws://h/ws")->port, "80");
  // A scheme other than the WebSocket ones yields no address, and so does a user part in front of
  // the host.
  EXPECT_FALSE(parse_ws_address("http://h/ws"));
  EXPECT_FALSE(parse_ws_address("ws://user@h/ws"));
  // The whole query is dropped for logging, not just the token's value, so the text ends at the
  // path.
  EXPECT_EQ(without_query("ws://h/ws?token=secret"), "ws://h/ws");
  EXPECT_TRUE(is_loopback_host("127.0.0.1"));
  EXPECT_TRUE(is_loopback_host("localhost"));
  // This name starts like a loopback address but is an ordinary host name that may resolve
  // anywhere, so a test on the prefix 127 alone would be wrong.
  EXPECT_FALSE(is_loopback_host("127.example.com"));
  EXPECT_FALSE(is_loopback_host("10.0.0.1"));
  // The address as created carries the first token; a query already there gets "&".
  WebSocketClient plain("ws://h/ws", std::string("t1"), {});
  EXPECT_EQ(plain.url(), "ws://h/ws?token=t1");
  WebSocketClient queried("ws://h/ws?x=1", std::string("t1"), {});
  EXPECT_EQ(queried.url(), "ws://h/ws?x=1&token=t1");
}

// One frame through the client: the event in declared order, before the local effects.
TEST(RealtimeFrames, EventComesFirstInEitherForm) {
  test::TempDir dir;
  test::TestHost host(dir.path());
  std::vector<std::string> seen;
  ClientDeps deps;
  // The client holds a plain pointer to the host, and the hook below captures host and seen by
  // reference. All of them are declared before the client and so are destroyed after it.
  deps.events = &host;
  // The hook notes how many events the host had received when it ran. That number is what proves
  // the order: "after 0 events" would mean the local effects came before the pages were told.
  deps.apply = [&](std::span<const WebSocketMessage> batch) {
    for (const auto& m : batch)
      seen.push_back(std::string(m.tag()) + " after " + std::to_string(host.ordered_events().size()) + " events");
  };
  // Frames are handed to handle_message directly, so nothing has to listen at this address.
  WebSocketClient client("ws://127.0.0.1:1/ws", std::nullopt, deps);
  test::LogCapture logs;

  // This frame names its kind under "event" and uses camelCase keys. What the pages get is the
  // declared form: "type" first, snake_case names and null for the two optional fields that were
  // not sent.
  client.handle_message(
      R"({"event":"nota:approved","data":{"notaId":"n1","noNota":"N","approvalUrutan":1,"approvedBy":"u","approvedAt":"t","newStatus":"validasi_1"}})");
  ASSERT_EQ(host.ordered_events().size(), 1u);
  EXPECT_EQ(host.ordered_events()[0].first, "websocket:message");
  EXPECT_EQ(
      host.ordered_events()[0].second,
      R"({"type":"nota:approved","data":{"nota_id":"n1","no_nota":"N","approval_urutan":1,"approved_by":"u","approved_at":"t","new_status":"validasi_1","approver_username":null,"total_nilai":null}})");
  EXPECT_EQ(seen, std::vector<std::string>{"nota:approved after 1 events"});
  EXPECT_TRUE(logs.contains("[WebSocket] Received: nota:approved"));

  // Dropped with a log line, nothing emitted, nothing applied.
  const std::vector<std::pair<std::string, std::string>> dropped = {
      {"not json {", "Failed to parse message: "},
      {R"({"type":"nota:unknown","data":{}})", "Failed to parse message (missing event/data)"},
      {R"({"event":7,"data":{}})", "Failed to parse message (missing event/data)"},
      {R"({"event":"system:ping","event":"system:pong","data":{"timestamp":"t"}})",
       "Failed to parse transformed message: duplicate field `event`"},
      {R"({"event":"system:ping","data":{"timestamp":1}})", "Failed to parse transformed message: invalid type"},
      {std::string(200, '[') + std::string(200, ']'), "nesting deeper"},
  };
  // The expected lines tell the stages apart: text that is no JSON, an envelope without a usable
  // kind, and a known kind whose payload the strict decoder refuses. The last frame is well-formed
  // JSON, but its 200 nested arrays exceed the depth limit.
  for (const auto& [frame, line] : dropped) {
    SCOPED_TRACE(frame);
    // Without this, a line logged for an earlier frame could satisfy the check for this one.
    logs.clear();
    client.handle_message(frame);
    EXPECT_TRUE(logs.contains(line));
  }
  // Both counts still stand at the one accepted frame, so none of the dropped ones reached the
  // pages or the hook.
  EXPECT_EQ(host.ordered_events().size(), 1u);
  EXPECT_EQ(seen.size(), 1u);
}

TEST(RealtimeBackoff, FollowsTheTable) {
  test::LogCapture logs;
  ReconnectStrategy s;
  // Delays are counted in milliseconds and stored here as seconds. The loop ends because
  // next_delay raises attempts itself.
  std::vector<long> waits;
  while (s.attempts < s.max_attempts) waits.push_back(static_cast<long>(s.next_delay().count() / 1000));
  // The wait doubles from 2 up to 32 seconds; the next step would be 64 and is capped at 60. Ten
  // entries come out because ten attempts are allowed.
  EXPECT_EQ(waits, (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60, 60, 60}));
  EXPECT_TRUE(logs.contains("[WebSocket] Max reconnection attempts reached"));
  // A reset starts the series over: the next wait is 2 seconds again and not the 60 it had
  // reached.
  s.reset();
  EXPECT_EQ(s.next_delay(), std::chrono::seconds(2));
}

}  // namespace
}  // namespace cvv::realtime
