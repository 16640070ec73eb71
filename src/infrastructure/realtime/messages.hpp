// The realtime channel's messages: the 21 kinds the server pushes, each one row of fields in a
// table (declared name, camelCase alias, kind, required), read by one strict decoder and written
// back by one encoder; and the two messages the client sends (subscribe, ping).
#pragma once

#include "support/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cvv::realtime {

// The kinds, in their declared order (also the order of the tags an unknown tag is told).
enum class MessageType : std::uint8_t {
  KasSaldoUpdated,
  KasTotalSisaUpdated,
  NotaCreated,
  NotaStatusChanged,
  NotaApproved,
  NotaRejected,
  NotaPaymentAdded,
  ReflasCreated,
  ReflasStatusChanged,
  ReflasUpdated,
  ReflasLocked,
  UserOnline,
  UserOffline,
  UserPresenceList,
  Ping,
  Pong,
  Connected,
  Error,
  SyncTrigger,
  BARekonsiliasiProgress,
  BAReconciled,
};
inline constexpr std::size_t kMessageTypes = 21;

enum class FieldKind : std::uint8_t { Text, Double, U8, U32, U64, Texts, Presence, Any };

struct FieldSpec {
  std::string_view name;   // snake_case, the name written back
  std::string_view alias;  // camelCase; empty: the name is the only key
  FieldKind kind;
  bool required;
};

struct TypeSpec {
  std::string_view tag;      // "nota:status_changed"
  std::string_view variant;  // "NotaStatusChanged"
  std::span<const FieldSpec> fields;
};

const TypeSpec& spec_of(MessageType type);
std::optional<MessageType> type_of_tag(std::string_view tag);

struct UserPresenceEntry {
  std::string user_id;
  std::string username;
  std::optional<std::string> nama;
};

// One field's value; monostate is an optional field that is none. A required `Any` field that
// came as null holds a JSON null.
using FieldValue = std::variant<std::monostate, std::string, double, std::uint64_t, std::vector<std::string>,
                                std::vector<UserPresenceEntry>, json::Json>;

// A decoded message: its kind and every field of that kind, in declared order, always complete.
struct WebSocketMessage {
  MessageType type{};
  std::vector<FieldValue> fields;

  std::string_view tag() const { return spec_of(type).tag; }
  // A field by its declared name; a name the kind does not have is a programming fault (throws).
  const FieldValue& field(std::string_view name) const;
  const std::string& text(std::string_view name) const;
  std::optional<std::string> optional_text(std::string_view name) const;
  std::optional<double> number(std::string_view name) const;
  std::uint64_t count(std::string_view name) const;
  const std::vector<UserPresenceEntry>& users() const;
  const std::vector<std::string>& texts(std::string_view name) const;
};

// Decoding one payload of a known kind; the error names the fault and where it is.
std::expected<WebSocketMessage, std::string> decode_payload(MessageType type, const json::Json& data,
                                                            const json::Ctx& ctx = {});
std::expected<UserPresenceEntry, std::string> decode_presence_entry(const json::Json& entry, const json::Ctx& ctx = {});
// A frame in the {"type","data"} form (either order, other members skipped).
std::expected<WebSocketMessage, std::string> decode_message(const json::Document& frame);
std::expected<WebSocketMessage, std::string> decode_message(std::string_view text);

// {"type": tag, "data": {every field in declared order, none as null}}; free JSON values with
// their keys in ascending order.
json::OrderedJson encode_json(const WebSocketMessage& message);
std::string encode_message(const WebSocketMessage& message);

// What the client sends.
struct SubscribeMessage {
  std::string type;
  std::vector<std::string> channels;
  static SubscribeMessage all_channels();
};
std::string encode(const SubscribeMessage& message);

struct ClientMessage {
  enum class Kind { Subscribe, Unsubscribe, Ping, Authenticate };
  Kind kind;
  std::vector<std::string> channels;  // subscribe, unsubscribe
  std::string value;                  // ping: timestamp; authenticate: token
  static ClientMessage ping(std::string timestamp) { return {Kind::Ping, {}, std::move(timestamp)}; }
};
std::string encode(const ClientMessage& message);

}  // namespace cvv::realtime
