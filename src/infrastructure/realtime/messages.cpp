/*
 * Turns JSON frames into typed messages and back, driven by one field table per message type.
 * Decoding runs from decode_message to decode_payload to decode_fields, which converts each table
 * entry through value_of and stores the result at that entry's index. The accessors and
 * encode_json rely on that same index, so a message's values mean something only together with its
 * type. Bad input comes back as error text, while the accessors throw when the calling code asks
 * for a field or kind the message does not hold. The tables are constant and nothing else is kept
 * between calls.
 */
#include "infrastructure/realtime/messages.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <stdexcept>

namespace cvv::realtime {

namespace {

using K = FieldKind;
constexpr bool req = true;
// An optional field that is absent or null is no error: its slot keeps the default value.
constexpr bool opt = false;

// The columns are name, alias, kind and required. Decoding accepts either name, encoding writes
// only the first, and an empty alias means there is no second name. Values are stored by position
// in the table, so moving an entry matters to code that reads by index.
constexpr FieldSpec kKasSaldo[] = {{"kas_id", "", K::Text, req},
                                   {"kas_nama", "", K::Text, req},
                                   {"saldo_baru", "", K::Double, req},
                                   {"updated_at", "", K::Text, req},
                                   {"updated_by", "", K::Text, req}};
// For example, both {"total_sisa": 5} and {"totalSisa": 5} decode to 5.0, and both are encoded
// again as total_sisa.
constexpr FieldSpec kKasTotalSisa[] = {{"total_sisa", "totalSisa", K::Double, req}};
constexpr FieldSpec kNotaCreated[] = {
    {"nota_id", "notaId", K::Text, req},           {"no_nota", "noNota", K::Text, req},
    {"supplier_id", "supplierId", K::Text, req},   {"supplier_name", "supplierName", K::Text, req},
    {"total_nilai", "totalNilai", K::Double, req}, {"reflas_count", "reflasCount", K::U32, req},
    {"user_id", "userId", K::Text, req},           {"username", "", K::Text, req}};
constexpr FieldSpec kNotaStatus[] = {{"nota_id", "notaId", K::Text, req},
                                     {"no_nota", "noNota", K::Text, req},
                                     {"old_status", "oldStatus", K::Text, req},
                                     {"new_status", "newStatus", K::Text, req},
                                     {"changed_by", "changedBy", K::Text, req},
                                     {"changed_at", "changedAt", K::Text, req},
                                     {"username", "", K::Text, opt}};
// approval_urutan is held to the u8 range: 255 is accepted and 256 refuses the whole message.
constexpr FieldSpec kNotaApproved[] = {{"nota_id", "notaId", K::Text, req},
                                       {"no_nota", "noNota", K::Text, req},
                                       {"approval_urutan", "approvalUrutan", K::U8, req},
                                       {"approved_by", "approvedBy", K::Text, req},
                                       {"approved_at", "approvedAt", K::Text, req},
                                       {"new_status", "newStatus", K::Text, req},
                                       {"approver_username", "approverUsername", K::Text, opt},
                                       {"total_nilai", "totalNilai", K::Double, opt}};
constexpr FieldSpec kNotaRejected[] = {{"nota_id", "notaId", K::Text, req},
                                       {"no_nota", "noNota", K::Text, req},
                                       {"rejected_by", "rejectedBy", K::Text, req},
                                       {"rejected_at", "rejectedAt", K::Text, req},
                                       {"catatan", "", K::Text, opt},
                                       {"rejector_username", "rejectorUsername", K::Text, opt}};
// A payment may leave out the optional totals and the new status, so read them with optional_text
// or number; text throws when the field has no value.
constexpr FieldSpec kNotaPayment[] = {{"nota_id", "notaId", K::Text, req},
                                      {"no_nota", "noNota", K::Text, req},
                                      {"jumlah_bayar", "jumlahBayar", K::Double, req},
                                      {"kas_nama", "kasNama", K::Text, opt},
                                      {"user_id", "userId", K::Text, req},
                                      {"username", "", K::Text, req},
                                      {"pembayaran_id", "pembayaranId", K::Text, opt},
                                      {"total_terbayar", "totalTerbayar", K::Double, opt},
                                      {"sisa_belum_bayar", "sisaBelumBayar", K::Double, opt},
                                      {"new_status", "newStatus", K::Text, opt},
                                      {"paid_at", "paidAt", K::Text, opt}};
constexpr FieldSpec kReflasCreated[] = {{"reflas_id", "reflasId", K::Text, req},
                                        {"no_reflas", "noReflas", K::Text, req},
                                        {"supplier_id", "supplierId", K::Text, req},
                                        {"supplier_name", "supplierName", K::Text, req},
                                        {"nilai_reflas", "nilaiReflas", K::Double, req},
                                        {"user_id", "userId", K::Text, req},
                                        {"username", "", K::Text, req}};
constexpr FieldSpec kReflasStatus[] = {
    {"reflas_id", "reflasId", K::Text, req},   {"no_reflas", "noReflas", K::Text, req},
    {"old_status", "oldStatus", K::Text, req}, {"new_status", "newStatus", K::Text, req},
    {"nota_id", "notaId", K::Text, opt},       {"changed_at", "changedAt", K::Text, req}};
// changes is required but may be of any JSON kind, so an explicit null is accepted while a missing
// key is refused.
constexpr FieldSpec kReflasUpdated[] = {{"reflas_id", "reflasId", K::Text, req},
                                        {"no_reflas", "noReflas", K::Text, req},
                                        {"changes", "", K::Any, req},
                                        {"user_id", "userId", K::Text, req},
                                        {"username", "", K::Text, req}};
constexpr FieldSpec kReflasLocked[] = {{"reflas_id", "reflasId", K::Text, req},
                                       {"no_reflas", "noReflas", K::Text, req},
                                       {"nota_id", "notaId", K::Text, req},
                                       {"locked_by", "lockedBy", K::Text, req},
                                       {"locked_at", "lockedAt", K::Text, req}};
constexpr FieldSpec kUserOnline[] = {
    {"user_id", "userId", K::Text, req}, {"username", "", K::Text, req}, {"nama", "", K::Text, req}};
constexpr FieldSpec kUserOffline[] = {{"user_id", "userId", K::Text, req}, {"username", "", K::Text, req}};
constexpr FieldSpec kPresenceList[] = {{"users", "", K::Presence, req}};
// Shared by system:ping and system:pong, so a field added here changes both messages.
constexpr FieldSpec kTimestamp[] = {{"timestamp", "", K::Text, req}};
constexpr FieldSpec kConnected[] = {{"client_id", "clientId", K::Text, req},
                                    {"server_time", "serverTime", K::Text, req}};
constexpr FieldSpec kError[] = {{"code", "", K::Text, req}, {"message", "", K::Text, req}};
constexpr FieldSpec kSyncTrigger[] = {{"entity_type", "entityType", K::Text, req},
                                      {"entity_ids", "entityIds", K::Texts, req},
                                      {"action", "", K::Text, req}};
// item and result are optional, so a null in them counts as absent, unlike the required changes
// field of reflas:updated.
constexpr FieldSpec kBaProgress[] = {{"ba_id", "baId", K::Text, req},
                                     {"status", "", K::Text, req},
                                     {"total_items", "totalItems", K::U64, req},
                                     {"current_item", "currentItem", K::U64, req},
                                     {"message", "", K::Text, req},
                                     {"item", "", K::Any, opt},
                                     {"result", "", K::Any, opt}};
constexpr FieldSpec kBaReconciled[] = {{"berita_acara_id", "beritaAcaraId", K::Text, req},
                                       {"mill_id", "millId", K::Text, req},
                                       {"mill_name", "millName", K::Text, req},
                                       {"matched_count", "matchedCount", K::U64, req},
                                       {"unmatched_count", "unmatchedCount", K::U64, req},
                                       {"total_items", "totalItems", K::U64, req},
                                       {"user_id", "userId", K::Text, req},
                                       {"username", "", K::Text, req}};
// decode_presence_entry reads the results by the fixed indices 0, 1 and 2, so this order must
// change together with that function.
constexpr FieldSpec kPresenceEntry[] = {
    {"user_id", "userId", K::Text, req}, {"username", "", K::Text, req}, {"nama", "", K::Text, opt}};

// A row's index is the numeric value of its MessageType: spec_of indexes with the enum and
// type_of_tag casts the index back. The rows must therefore stay in the order of the enum, or a
// tag would be decoded with another type's fields. A row beyond kMessageTypes does not compile.
const std::array<TypeSpec, kMessageTypes> kTypes = {{
    {"kas:saldo_updated", "KasSaldoUpdated", kKasSaldo},
    {"kas:total_sisa_updated", "KasTotalSisaUpdated", kKasTotalSisa},
    {"nota:created", "NotaCreated", kNotaCreated},
    {"nota:status_changed", "NotaStatusChanged", kNotaStatus},
    {"nota:approved", "NotaApproved", kNotaApproved},
    {"nota:rejected", "NotaRejected", kNotaRejected},
    {"nota:payment_added", "NotaPaymentAdded", kNotaPayment},
    {"reflas:created", "ReflasCreated", kReflasCreated},
    {"reflas:status_changed", "ReflasStatusChanged", kReflasStatus},
    {"reflas:updated", "ReflasUpdated", kReflasUpdated},
    {"reflas:locked", "ReflasLocked", kReflasLocked},
    {"user:online", "UserOnline", kUserOnline},
    {"user:offline", "UserOffline", kUserOffline},
    {"user:presence_list", "UserPresenceList", kPresenceList},
    {"system:ping", "Ping", kTimestamp},
    {"system:pong", "Pong", kTimestamp},
    {"system:connected", "Connected", kConnected},
    {"system:error", "Error", kError},
    {"sync:trigger", "SyncTrigger", kSyncTrigger},
    {"ba:rekonsiliasi_progress", "BARekonsiliasiProgress", kBaProgress},
    {"ba:reconciled", "BAReconciled", kBaReconciled},
}};

using Decoded = std::expected<FieldValue, std::string>;

// These phrases go into the error texts as what was expected; they do not affect decoding.
std::string_view kind_name(FieldKind k) {
  switch (k) {
    case K::Text: return "a string";
    case K::Double: return "f64";
    case K::U8: return "u8";
    case K::U32: return "u32";
    case K::U64: return "u64";
    case K::Texts: return "a sequence of strings";
    case K::Presence: return "a sequence of UserPresenceEntry";
    case K::Any: return "any valid JSON value";
  }
  return "?";
}

// An integer without fraction or exponent in 0..max; a fraction is a wrong kind, a negative or
// too large integer a wrong value.
Decoded unsigned_of(const json::Json& v, std::uint64_t max, FieldKind k) {
  // nlohmann's is_number_integer is also true for unsigned numbers, so this test must come first.
  // With a U8 limit of 255, the value 255 passes, 256 is a wrong value, -1 falls to the next test
  // as a wrong value, and 3.0 is stored as a float and ends as a wrong type.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= max) return FieldValue(u);
    return std::unexpected(json::invalid_value(v, kind_name(k)));
  }
  if (v.is_number_integer()) return std::unexpected(json::invalid_value(v, kind_name(k)));
  return std::unexpected(json::invalid_type(v, kind_name(k)));
}

// Converts one JSON value to the alternative its kind calls for. Errors about the value itself
// carry no location, which decode_fields then adds; errors about a list element already name the
// element through at.
Decoded value_of(const FieldSpec& f, const json::Json& v, const json::Ctx& ctx, const std::string& at) {
  switch (f.kind) {
    case K::Text:
      if (v.is_string()) return FieldValue(v.get<std::string>());
      return std::unexpected(json::invalid_type(v, kind_name(f.kind)));
    case K::Double:
      // Whole numbers are accepted too, so 1500 becomes 1500.0; integers beyond 2^53 may be
      // rounded.
      if (v.is_number()) return FieldValue(v.get<double>());
      return std::unexpected(json::invalid_type(v, kind_name(f.kind)));
    // The width only sets the upper limit. U8, U32 and U64 are all stored as std::uint64_t, which
    // is why count can read each of them.
    case K::U8: return unsigned_of(v, std::numeric_limits<std::uint8_t>::max(), f.kind);
    case K::U32: return unsigned_of(v, std::numeric_limits<std::uint32_t>::max(), f.kind);
    case K::U64: return unsigned_of(v, std::numeric_limits<std::uint64_t>::max(), f.kind);
    case K::Texts: {
      if (!v.is_array()) return std::unexpected(json::invalid_type(v, kind_name(f.kind)));
      std::vector<std::string> out;
      out.reserve(v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        // One element that is not a string refuses the whole list. The text ends with the
        // element's position, such as `data.entity_ids[2]`.
        if (!v[i].is_string())
          return std::unexpected(fmt::format("{} at `{}[{}]`", json::invalid_type(v[i], "a string"), at, i));
        out.push_back(v[i].get<std::string>());
      }
      return FieldValue(std::move(out));
    }
    case K::Presence: {
      if (!v.is_array()) return std::unexpected(json::invalid_type(v, kind_name(f.kind)));
      std::vector<UserPresenceEntry> out;
      out.reserve(v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        // Entries may mix the object and the positional form. An entry's own location stays in the
        // text, so a missing name in the second entry reads: missing field `username` at `entry`
        // at `data.users[1]`.
        auto e = decode_presence_entry(v[i], ctx);
        if (!e) return std::unexpected(fmt::format("{} at `{}[{}]`", e.error(), at, i));
        out.push_back(std::move(*e));
      }
      return FieldValue(std::move(out));
    }
    // Kept as a JSON copy without any check of its content.
    case K::Any: return FieldValue(v);
  }
  return std::unexpected(std::string("unknown field kind"));
}

// The fields of one record object, by the table: a key repeated (also under its other name) is
// refused, unknown keys are skipped, a required field missing or null is refused.
std::expected<std::vector<FieldValue>, std::string> decode_fields(std::span<const FieldSpec> fields,
                                                                  std::string_view expecting, const json::Json& v,
                                                                  const json::Ctx& ctx, std::string_view where) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, expecting) + fmt::format(" at `{}`", where));
  // A parsed object holds one value per key, so a key written twice no longer shows in v; the list
  // recorded with the document is the only trace of it. The pointer can be null, which the loop
  // below allows for.
  const auto* dups = ctx.duplicates_of(v);
  // One slot per table entry, including absent ones, so that index i names the same field in the
  // result and in the table.
  std::vector<FieldValue> out(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& f = fields[i];
    const auto at = fmt::format("{}.{}", where, f.name);
    auto by_name = v.find(f.name);
    // An empty alias must not be looked up, or a key "" in the data would be taken as this field's
    // second name.
    auto by_alias = f.alias.empty() ? v.end() : v.find(f.alias);
    // Both names present counts as a repeat even when one of them is null, because this is settled
    // before any value is looked at. With nota_id and notaId in one object there is no rule for
    // which would win, so the object is refused.
    bool repeated = by_name != v.end() && by_alias != v.end();
    if (dups && !repeated)
      for (const auto& d : *dups)
        if (d == f.name || (!f.alias.empty() && d == f.alias)) repeated = true;
    if (repeated) return std::unexpected(fmt::format("duplicate field `{}` at `{}`", f.name, at));
    auto it = by_name != v.end() ? by_name : by_alias;
    if (it == v.end()) {
      if (f.required) return std::unexpected(fmt::format("missing field `{}` at `{}`", f.name, where));
      continue;
    }
    // Null and absent are the same for an optional field. This also covers optional fields of kind
    // Any, whose null would otherwise be stored as a JSON value.
    if (it->is_null() && !f.required) continue;
    // A required field of kind Any goes on to value_of with its null, since null is a valid JSON
    // value there.
    if (it->is_null() && f.kind != K::Any)
      return std::unexpected(fmt::format("{} at `{}`", json::invalid_type(*it, kind_name(f.kind)), at));
    auto r = value_of(f, *it, ctx, at);
    if (!r) {
      // List errors already carry the position of the element; adding the field's location again
      // would only repeat the less exact one.
      if (r.error().find(" at `") != std::string::npos) return std::unexpected(std::move(r.error()));
      return std::unexpected(fmt::format("{} at `{}`", r.error(), at));
    }
    out[i] = std::move(*r);
  }
  return out;
}

// Finds a field by its first name only; an alias such as notaId is not found. An unknown name is a
// mistake in the calling code and not bad input, hence the exception in place of an error value.
std::size_t index_of(MessageType type, std::string_view name) {
  const auto& fields = spec_of(type).fields;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return i;
  throw std::logic_error(fmt::format("{} has no field {}", spec_of(type).tag, name));
}

// Converts to the ordered JSON type used for all output, going down through nested objects and
// arrays. For example {"b":1,"a":{"d":2,"c":3}} becomes {"a":{"c":3,"d":2},"b":1}, so equal values
// give equal text.
json::OrderedJson sorted_copy(const json::Json& v) {
  // nlohmann's plain objects iterate their keys in ascending order; the copy keeps that order.
  if (v.is_object()) {
    json::OrderedJson o = json::OrderedJson::object();
    for (const auto& [k, item] : v.items()) o[k] = sorted_copy(item);
    return o;
  }
  if (v.is_array()) {
    json::OrderedJson a = json::OrderedJson::array();
    for (const auto& item : v) a.push_back(sorted_copy(item));
    return a;
  }
  // Each number kind is copied as itself, so that 3 is not written as 3.0 and large unsigned
  // values keep their full range.
  switch (v.type()) {
    case json::Json::value_t::string: return v.get<std::string>();
    case json::Json::value_t::boolean: return v.get<bool>();
    case json::Json::value_t::number_integer: return v.get<std::int64_t>();
    case json::Json::value_t::number_unsigned: return v.get<std::uint64_t>();
    case json::Json::value_t::number_float: return v.get<double>();
    default: return nullptr;
  }
}

// Writes the object form even when the entry arrived as an array. A nama without a value is
// written as null and not left out.
json::OrderedJson encode_entry(const UserPresenceEntry& e) {
  json::OrderedJson o = json::OrderedJson::object();
  o["user_id"] = e.user_id;
  o["username"] = e.username;
  o["nama"] = e.nama ? json::OrderedJson(*e.nama) : json::OrderedJson(nullptr);
  return o;
}

// Picks the output by the alternative the value holds. A field without a value becomes null, which
// decoding reads as absent again for an optional field.
json::OrderedJson encode_value(const FieldValue& v) {
  struct Visit {
    json::OrderedJson operator()(std::monostate) const { return nullptr; }
    json::OrderedJson operator()(const std::string& s) const { return s; }
    json::OrderedJson operator()(double d) const { return d; }
    json::OrderedJson operator()(std::uint64_t u) const { return u; }
    json::OrderedJson operator()(const std::vector<std::string>& l) const { return l; }
    json::OrderedJson operator()(const std::vector<UserPresenceEntry>& l) const {
      json::OrderedJson a = json::OrderedJson::array();
      for (const auto& e : l) a.push_back(encode_entry(e));
      return a;
    }
    json::OrderedJson operator()(const json::Json& j) const { return sorted_copy(j); }
  };
  return std::visit(Visit{}, v);
}

// The arguments ask for one line without indentation and leave non-ASCII text as UTF-8. With the
// replace handler, invalid UTF-8 in a string is written as the replacement character; the default
// handler would throw.
std::string dump(const json::OrderedJson& j) { return j.dump(-1, ' ', false, json::Json::error_handler_t::replace); }

}  // namespace

// Throws std::out_of_range for an enum value outside the table.
const TypeSpec& spec_of(MessageType type) { return kTypes.at(static_cast<std::size_t>(type)); }

// The comparison is exact, including case. The matching index is the enum value, so
// "kas:saldo_updated" in row 0 gives the MessageType with value 0.
std::optional<MessageType> type_of_tag(std::string_view tag) {
  for (std::size_t i = 0; i < kTypes.size(); ++i)
    if (kTypes[i].tag == tag) return static_cast<MessageType>(i);
  return std::nullopt;
}

// The reference points into this message and lives only as long as its fields do. Besides the
// error for an unknown name, at throws when the message holds fewer values than its table has
// entries.
const FieldValue& WebSocketMessage::field(std::string_view name) const { return fields.at(index_of(type, name)); }

// For required text fields. On an optional field without a value, or a field of another kind,
// std::get throws std::bad_variant_access.
const std::string& WebSocketMessage::text(std::string_view name) const { return std::get<std::string>(field(name)); }

// Gives nothing both for a field without a value and for one that is not text; a name the type
// does not have still throws.
std::optional<std::string> WebSocketMessage::optional_text(std::string_view name) const {
  const auto& f = field(name);
  if (const auto* s = std::get_if<std::string>(&f)) return *s;
  return std::nullopt;
}

// Reads only fields of kind Double. A count such as total_items is held as an integer and gives
// nothing here; use count for it.
std::optional<double> WebSocketMessage::number(std::string_view name) const {
  const auto& f = field(name);
  if (const auto* d = std::get_if<double>(&f)) return *d;
  return std::nullopt;
}

std::uint64_t WebSocketMessage::count(std::string_view name) const { return std::get<std::uint64_t>(field(name)); }

// Throws unless the message's type has a users field, which in the tables is only
// user:presence_list.
const std::vector<UserPresenceEntry>& WebSocketMessage::users() const {
  return std::get<std::vector<UserPresenceEntry>>(field("users"));
}

const std::vector<std::string>& WebSocketMessage::texts(std::string_view name) const {
  return std::get<std::vector<std::string>>(field(name));
}

// Accepts an entry as an object or as an array. ["7","ana"] and ["7","ana",null] both leave nama
// unset, while an array of one or four elements is refused.
std::expected<UserPresenceEntry, std::string> decode_presence_entry(const json::Json& entry, const json::Ctx& ctx) {
  UserPresenceEntry out;
  if (entry.is_array()) {
    // The positional form: user_id, username and an optional nama.
    if (entry.size() < 2 || entry.size() > 3)
      return std::unexpected(fmt::format("invalid length {}, expected 2 or 3 elements", entry.size()));
    for (std::size_t i = 0; i < 2; ++i)
      if (!entry[i].is_string()) return std::unexpected(json::invalid_type(entry[i], "a string"));
    out.user_id = entry[0].get<std::string>();
    out.username = entry[1].get<std::string>();
    if (entry.size() == 3 && !entry[2].is_null()) {
      if (!entry[2].is_string()) return std::unexpected(json::invalid_type(entry[2], "a string"));
      out.nama = entry[2].get<std::string>();
    }
    return out;
  }
  if (!entry.is_object()) return std::unexpected(json::invalid_type(entry, "struct UserPresenceEntry"));
  auto fields = decode_fields(kPresenceEntry, "struct UserPresenceEntry", entry, ctx, "entry");
  if (!fields) return std::unexpected(std::move(fields.error()));
  // The indices follow kPresenceEntry. Both fields are required text there, so once decode_fields
  // has succeeded these two reads cannot throw.
  out.user_id = std::get<std::string>((*fields)[0]);
  out.username = std::get<std::string>((*fields)[1]);
  if (auto* n = std::get_if<std::string>(&(*fields)[2])) out.nama = std::move(*n);
  return out;
}

// Decodes the data part when the type is already known. Data that is not an object, null included,
// is refused with the variant's name in the text.
std::expected<WebSocketMessage, std::string> decode_payload(MessageType type, const json::Json& data,
                                                            const json::Ctx& ctx) {
  const TypeSpec& spec = spec_of(type);
  const std::string expecting = fmt::format("struct variant WebSocketMessage::{}", spec.variant);
  auto fields = decode_fields(spec.fields, expecting, data, ctx, "data");
  if (!fields) return std::unexpected(std::move(fields.error()));
  return WebSocketMessage{type, std::move(*fields)};
}

// Checks the envelope before the payload: repeated keys, then type, then data. Other top-level
// keys are ignored, even when repeated.
std::expected<WebSocketMessage, std::string> decode_message(const json::Document& frame) {
  const json::Json& v = frame.value;
  // Only borrows the list of repeated keys; frame owns it and outlives this call.
  const json::Ctx ctx{frame.duplicates.get()};
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "internally tagged enum WebSocketMessage"));
  if (const auto* dups = ctx.duplicates_of(v))
    for (const auto& d : *dups)
      if (d == "type" || d == "data") return std::unexpected(fmt::format("duplicate field `{}`", d));
  auto type = v.find("type");
  if (type == v.end()) return std::unexpected(std::string("missing field `type`"));
  if (!type->is_string()) return std::unexpected(json::invalid_type(*type, "a message tag") + " at `type`");
  auto kind = type_of_tag(type->get_ref<const std::string&>());
  if (!kind) {
    std::string expected;
    for (const auto& t : kTypes) expected += fmt::format("{}`{}`", expected.empty() ? "" : ", ", t.tag);
    // Limits the unknown tag to its first 64 bytes, so a very long one cannot swell the error
    // text.
    std::string shown = type->get<std::string>().substr(0, 64);
    return std::unexpected(fmt::format("unknown variant `{}`, expected one of {}", shown, expected));
  }
  // Every type needs data, so {"type":"system:ping"} alone is refused.
  auto data = v.find("data");
  if (data == v.end()) return std::unexpected(std::string("missing field `data`"));
  return decode_payload(*kind, *data, ctx);
}

std::expected<WebSocketMessage, std::string> decode_message(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return std::unexpected(std::move(doc.error()));
  return decode_message(*doc);
}

// Writes every field of the type in table order under its first name, and null where there is no
// value. The result can be decoded again: a null optional field is read as absent.
json::OrderedJson encode_json(const WebSocketMessage& message) {
  const TypeSpec& spec = spec_of(message.type);
  json::OrderedJson data = json::OrderedJson::object();
  // The walk follows the table and not the message, so a message built with too few values gets
  // null for the rest instead of a read past the end.
  for (std::size_t i = 0; i < spec.fields.size(); ++i)
    data[std::string(spec.fields[i].name)] =
        i < message.fields.size() ? encode_value(message.fields[i]) : json::OrderedJson(nullptr);
  json::OrderedJson out = json::OrderedJson::object();
  out["type"] = spec.tag;
  out["data"] = std::move(data);
  return out;
}

std::string encode_message(const WebSocketMessage& message) { return dump(encode_json(message)); }

// The type is set here because encode writes message.type as it stands.
SubscribeMessage SubscribeMessage::all_channels() { return {"subscribe", {"kas", "nota", "reflas", "user"}}; }

std::string encode(const SubscribeMessage& message) {
  json::OrderedJson o = json::OrderedJson::object();
  o["type"] = message.type;
  o["channels"] = message.channels;
  return dump(o);
}

// The kind decides which members are written: channels for Subscribe and Unsubscribe, value for
// the other two, as the timestamp or the token. These type names are separate from the tags in
// kTypes; decode_message would refuse "ping", as its table has only "system:ping".
std::string encode(const ClientMessage& message) {
  json::OrderedJson o = json::OrderedJson::object();
  switch (message.kind) {
    case ClientMessage::Kind::Subscribe:
      o["type"] = "subscribe";
      o["channels"] = message.channels;
      break;
    case ClientMessage::Kind::Unsubscribe:
      o["type"] = "unsubscribe";
      o["channels"] = message.channels;
      break;
    case ClientMessage::Kind::Ping:
      o["type"] = "ping";
      o["timestamp"] = message.value;
      break;
    case ClientMessage::Kind::Authenticate:
      o["type"] = "authenticate";
      o["token"] = message.value;
      break;
  }
  return dump(o);
}

}  // namespace cvv::realtime
