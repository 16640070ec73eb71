// create_nota: the header, the photos, each delivery row with its TBS price, the deductions, one
// POST, and the answered nota with its items and deductions cached.
#include "application/master_data/queries.hpp"
#include "application/nota/nota.hpp"
#include "application/online/frame.hpp"
#include "application/online/vet.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/field_names.hpp"
#include "infrastructure/database_helpers/table_access.hpp"
#include "support/base64.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace cvv::application::nota {

namespace {

using online::Method;
using online::shown;

constexpr log::Logger kLog{"CREATE-NOTA"};
constexpr std::string_view kOffline =
    "Buat nota membutuhkan koneksi ke server. Input reflas tetap bisa offline; buat nota setelah online.";
constexpr std::int64_t kMaxWhole = std::numeric_limits<std::int64_t>::max();

Error invalid(std::string text) { return Error::invalid_argument(std::move(text)); }

// Null for a missing key, a value that is not a text and an `obj` that is not an object alike. The
// pointer leads into `obj`, so it holds only while that value lives unchanged.
const std::string* text_of(const json::Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}
// Tells a missing key from a null value: the first gives a null pointer, the second a pointer to a
// JSON null. Callers therefore test the kind of the value as well as the pointer.
const json::Json* value_of(const json::Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it != obj.end() ? &*it : nullptr;
}

// A number, or a decimal text that parses whole and finite.
std::optional<double> number_or_decimal(const json::Json* v) {
  if (!v) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (!v->is_string()) return std::nullopt;
  const std::string& s = v->get_ref<const std::string&>();
  double out = 0;
  // from_chars ignores the locale and skips no blanks: "12.5" gives 12.5, "12,5" stops at the
  // comma, and " 12" or "+12" does not start at all. The test below demands that the whole text
  // was used, so none of the last three counts as a number.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The isfinite test is needed because from_chars also reads "inf" and "nan" without an error.
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(out)) return std::nullopt;
  return out;
}

// Brings a double into the range 0 to kMaxWhole. The cast cuts off a fraction, so callers round
// first in the direction they want. Written as !(x > 0), the first test catches NaN too, which
// would slip through x <= 0.
std::int64_t clamp_whole(double x) {
  if (!(x > 0)) return 0;  // negatives (and -0) become 0
  // The constant is 2^63, one more than the largest int64 value, which a double cannot hold
  // exactly. Casting a double of that size or above is undefined, so it has to be caught before
  // the cast.
  if (x >= 9.2233720368547758e18) return kMaxWhole;
  return static_cast<std::int64_t>(x);
}

// Gross weight: rounded up to whole kilograms; anything unreadable counts 0.
std::int64_t bruto_of(const json::Json* v) {
  auto n = number_or_decimal(v);
  // 100.2 becomes 101, and "100.2" as text does too. -3.5 is rounded up to -3 and then raised to
  // 0.
  return n ? clamp_whole(std::ceil(*n)) : 0;
}
// Net weight and delivery value: rounded, halves away from zero; unreadable: not sent.
std::optional<std::int64_t> rounded_of(const json::Json* v) {
  auto n = number_or_decimal(v);
  if (!n) return std::nullopt;
  // 2.5 becomes 3 and 2.4 becomes 2. A negative value is readable, so it gives 0 and is sent,
  // whereas an unreadable one gives nothing.
  return clamp_whole(std::round(*n));
}

// Stricter than number_or_decimal: the text "5" gives 0 here, because only a JSON number is
// accepted.
double number_or_zero(const json::Json* v) { return v && v->is_number() ? v->get<double>() : 0.0; }
std::string text_or_empty(const json::Json& row, const char* key) {
  const std::string* t = text_of(row, key);
  return t ? *t : std::string();
}

// A path that only stands for a photo still to come: never sent as one.
bool usable_path(const std::string* path) {
  // Takes a null pointer, so the result of text_of can be passed in without a test of its own.
  if (!path || path->empty()) return false;
  return !path->starts_with("pending://") && !path->starts_with("/placeholder/") && !path->starts_with("placeholder/");
}

// Goes by the ending of the name and not by the bytes, without regard to case: "A.PNG" is
// image/png. A name with another ending or none is sent as JPEG.
std::string content_type_of(std::string_view file_name) {
  const std::string lower = text::ascii_lower(file_name);
  if (lower.ends_with(".png")) return "image/png";
  if (lower.ends_with(".jpg") || lower.ends_with(".jpeg")) return "image/jpeg";
  if (lower.ends_with(".pdf")) return "application/pdf";
  return "image/jpeg";
}

// The sentences of one photo, so that upload_photo can serve the nota, the delivery and the
// delivery letter while each failure names its own field. Callers fill it by position: the order
// of the fields must match the three lists that build it.
struct PhotoTexts {
  std::string name_missing;
  std::string content_missing;
  std::string decode_prefix;
  std::string too_big;
  std::string upload_prefix;
  std::string no_url;
};

// Uploads one photo given as file content and answers its address.
Result<std::string> upload_photo(const ServerLink& server, const json::Json& photo, std::string_view type,
                                 const std::string& date, const PhotoTexts& t) {
  // The name comes first and is required, because both the form part and its content type are made
  // from it.
  const std::string* name = text_of(photo, "fileName");
  if (!name) return fail(invalid(t.name_missing));
  const std::string* content = text_of(photo, "fileContent");
  if (!content) return fail(invalid(t.content_missing));
  // Checked before decoding, so an oversized text is never copied.
  if (content->size() / 4 * 3 > online::kMaxFileBytes + 3 * 1024) return fail(invalid(t.too_big));
  auto bytes = base64::decode(*content);
  if (!bytes) return fail(invalid(t.decode_prefix + "invalid Base64 text"));
  // The exact limit. The test on the text counts 4 characters as 3 bytes and grants 3072 bytes on
  // top, so a file slightly over the limit can pass it and is stopped here.
  if (bytes->size() > online::kMaxFileBytes) return fail(invalid(t.too_big));
  std::vector<api::MultipartPart> form;
  form.push_back({"type", std::string(type), std::nullopt, std::nullopt});
  form.push_back({"date", date, std::nullopt, std::nullopt});
  // The decoded bytes are moved into the form; `bytes` must not be read after this line.
  form.push_back({"image", std::move(*bytes), *name, content_type_of(*name)});
  auto reply = server.api.post_multipart(online::kUploadImagePath, std::move(form));
  if (!reply) return fail(reply.error().prefixed(t.upload_prefix));
  // The answer may come without data, and value_of gives null for a missing key, so both cases end
  // at the same refusal below.
  const json::Json* url = reply->data ? value_of(*reply->data, "url") : nullptr;
  // Without an address the nota would have nothing to refer to, so an accepted upload that does
  // not name one still counts as failed.
  if (!url || !url->is_string()) return fail(Error::refused(t.no_url));
  return url->get<std::string>();
}

std::string too_big(std::string_view what) {
  return fmt::format("{} terlalu besar: maksimal {} MB", what, online::kMaxFileMegabytes);
}

// The TBS price of a row: its own when it names a delivery and holds a price above 0, else the
// price table's for the mill and the delivery date. A price of 0 counts as none.
Result<double> tbs_price(Services& services, const json::Json& row, const std::string& mill, const std::string& day) {
  const std::string* id = text_of(row, "id");
  const json::Json* own = value_of(row, "hargaTbs");
  // The price has to be a JSON number: a row with "hargaTbs": "2500" as text goes on to the price
  // table, and so does a row without an id, whatever price it holds.
  if (id && own && own->is_number() && own->get<double>() > 0) {
    kLog.err("✅ Using existing harga TBS from reflas id={}: {}", shown(*id), own->get<double>());
    return own->get<double>();
  }
  kLog.err("Fetching harga TBS for mill_id={}, tanggal={}", shown(mill), shown(day));
  // Both ends of the range are the delivery day and one row is asked for, so a price of a
  // neighbouring day is not taken instead.
  json::Json filters{{"millId", mill}, {"tanggalFrom", day}, {"tanggalTo", day}, {"limit", 1}, {"sortOrder", "desc"}};
  namespace md = master_data;
  auto rows = md::read_rows(services, md::list_kind(md::List::HargaTbs), std::nullopt, filters);
  if (!rows) return fail(rows.error().prefixed("Failed to fetch harga TBS: "));
  double price = 0;
  if (!rows->empty() && rows->front().is_object()) {
    const json::Json& first = rows->front();
    // Rows may carry either spelling of the key. The second is looked at when the first is missing
    // or not a number; a first one of 0 is a number, so it settles the matter and leads to the
    // refusal below.
    if (const auto* p = value_of(first, "hargaKeSupplier"); p && p->is_number()) price = p->get<double>();
    else if (const auto* q = value_of(first, "harga_ke_supplier"); q && q->is_number()) price = q->get<double>();
  }
  // One test for every way of having no price: no row, no readable number, 0 or a negative value.
  if (!(price > 0))
    return fail(
        Error::not_found(fmt::format("No harga TBS found for mill_id={}, tanggal={}. Please ensure harga TBS is "
                                     "set for this mill and date.",
                                     shown(mill), shown(day))));
  kLog.err("✅ Harga TBS fetched: {}", price);
  return price;
}

// Builds one row of the request from one row of the form. The day and the mill are required before
// the photos, since the uploads are filed under that day and the price lookup needs both. `i`
// counts from 0 in the messages, so the first row is reflasBaru[0].
Result<json::Json> delivery_row(Services& services, const ServerLink& server, const json::Json& row, std::size_t i) {
  if (!row.is_object()) return fail(invalid(fmt::format("reflasBaru[{}] must be an object", i)));
  const std::string* day = text_of(row, "tanggalReflas");
  if (!day) return fail(Error::field_required(fmt::format("reflasBaru[{}].tanggalReflas", i)));
  const std::string* mill = text_of(row, "millId");
  if (!mill) return fail(Error::field_required(fmt::format("reflasBaru[{}].millId", i)));

  // The delivery photo is required. File content wins over a stored path; a "fotoReflas" that is
  // not an object is passed over, and then the path has to be a usable one or the row is refused.
  json::Json photo;
  if (const json::Json* f = value_of(row, "fotoReflas"); f && f->is_object()) {
    auto url = upload_photo(
        server, *f, "reflas", *day,
        {sentence(Says::FieldRequired, {fmt::format("reflasBaru[{}].fotoReflas.fileName", i)}),
         sentence(Says::FieldRequired, {fmt::format("reflasBaru[{}].fotoReflas.fileContent", i)}),
         "Failed to decode fotoReflas base64: ", too_big(fmt::format("reflasBaru[{}].fotoReflas", i)),
         "Failed to upload foto reflas: ", fmt::format("No url in foto reflas upload response for reflas[{}]", i)});
    if (!url) return fail(std::move(url.error()));
    photo = *url;
  } else if (const std::string* path = text_of(row, "existingFotoReflasPath"); usable_path(path)) {
    photo = *path;
  } else {
    return fail(invalid(fmt::format(
        "reflasBaru[{}] must have either fotoReflas (with fileName/fileContent) or existingFotoReflasPath", i)));
  }

  // The delivery letter is optional and stays null without content or a usable path. Content that
  // is given but cannot be uploaded still fails the row, so that a photo is not lost unnoticed.
  json::Json letter = nullptr;
  if (const json::Json* f = value_of(row, "fotoSuratJalan"); f && f->is_object()) {
    auto url = upload_photo(
        server, *f, "surat-jalan", *day,
        {fmt::format("reflasBaru[{}].fotoSuratJalan.fileName is required if fotoSuratJalan is provided", i),
         sentence(Says::FieldRequired, {fmt::format("reflasBaru[{}].fotoSuratJalan.fileContent", i)}),
         "Failed to decode fotoSuratJalan base64: ", too_big(fmt::format("reflasBaru[{}].fotoSuratJalan", i)),
         "Failed to upload foto surat jalan: ",
         fmt::format("No url in foto surat jalan upload response for reflas[{}]", i)});
    if (!url) return fail(std::move(url.error()));
    letter = *url;
  } else if (const std::string* path = text_of(row, "existingFotoSuratJalanPath"); usable_path(path)) {
    letter = *path;
  }

  // `day` and `mill` point into `row`, which create_nota keeps unchanged during the whole call.
  auto price = tbs_price(services, row, *mill, *day);
  if (!price) return fail(std::move(price.error()));

  // Missing texts go out as "" and missing numbers as 0, so these keys are present in every row.
  // The two photo values are moved in and are empty afterwards.
  json::Json out{{"noReflas", text_or_empty(row, "noReflas")},
                 {"supir", text_or_empty(row, "supir")},
                 {"noPolisi", text_or_empty(row, "noPolisi")},
                 {"noSuratJalan", text_or_empty(row, "noSuratJalan")},
                 {"tanggalReflas", *day},
                 {"millId", *mill},
                 {"bruto", bruto_of(value_of(row, "bruto"))},
                 {"gradingPersen", number_or_zero(value_of(row, "gradingPersen"))},
                 {"insentifHarga", number_or_zero(value_of(row, "insentifHarga"))},
                 {"hargaTbs", *price},
                 {"fotoReflas", std::move(photo)},
                 {"fotoSuratJalan", std::move(letter)}};
  // Passed on as they came, without rounding or conversion: a text stays a text, and a missing key
  // is sent as null.
  for (const char* key : {"beratMentah", "beratMasak", "hargaBeratMentah"}) {
    const json::Json* v = value_of(row, key);
    out[key] = v ? *v : json::Json();
  }
  // Left out when unreadable rather than sent as 0, which would be taken for a real weight or
  // value. "1250.5" goes out as 1251.
  for (const char* key : {"netto", "nilaiReflas"})
    if (auto n = rounded_of(value_of(row, key))) out[key] = *n;
  // Names a delivery that already exists; a row without an id goes out without the key.
  if (const std::string* id = text_of(row, "id")) out["id"] = *id;
  return out;
}

// Makes one deduction of the request with a fixed set of keys. Missing texts become "", while the
// two links become null, so that "no credit" differs from an empty id. A nominal that is a number
// keeps its exact value, and anything else becomes 0.
json::Json deduction_row(const json::Json& p) {
  const json::Json* nominal = value_of(p, "nominal");
  auto text_or_null = [&](const char* key) -> json::Json {
    const std::string* t = text_of(p, key);
    return t ? json::Json(*t) : json::Json();
  };
  return {{"jenisPotongan", text_or_empty(p, "jenisPotongan")},
          {"keterangan", text_or_empty(p, "keterangan")},
          {"nominal", nominal && nominal->is_number() ? *nominal : json::Json(0)},
          {"kreditId", text_or_null("kreditId")},
          {"utangPiutangId", text_or_null("utangPiutangId")}};
}

// Items and deductions of the answered nota, each with a text id, into their local tables.
void cache_children(db::Pool* store, const json::Json& data, const char* key, std::string_view table) {
  if (!store) return;
  const json::Json* list = value_of(data, key);
  // An answer without the list, or with something else under its key, leaves the local table as it
  // is.
  if (!list || !list->is_array()) return;
  for (const auto& e : *list) online::mirror(store, table, e);
}

// A text that stands for a stored photo is an address the server gave; an empty, pending or
// placeholder text stands for none and is left to the photo rules.
std::optional<Error> photo_address_fault(const json::Json& obj, const char* key) {
  const std::string* path = text_of(obj, key);
  // A missing key or a photo given as an object also ends here without a fault, because text_of
  // gives null for both; an object is checked later, in upload_photo.
  if (!usable_path(path)) return std::nullopt;
  // `key` is handed over as well, so that the message can name the field at fault.
  if (auto r = domain::ServerFileAddress::read(*path, key); !r) return invalid(std::move(r.error()));
  return std::nullopt;
}

// Reports the first fault found in one row and stops there; args_fault puts the row's number in
// front of it.
std::optional<Error> row_fault(const json::Json& row) {
  if (!row.is_object()) return std::nullopt;  // the row rule's own sentence
  if (auto bad = online::vet<NotaRowFields>(row)) return bad;
  if (auto bad = online::vet_if_kind<domain::DayOrTimestamp>(row, "tanggalReflas")) return bad;
  if (auto bad = online::vet_if_kind<domain::RecordId>(row, "millId")) return bad;
  // These fields may come as a number or as decimal text, the two forms that number_or_decimal
  // reads later, so both have to be checked.
  for (const char* key : {"bruto", "netto", "beratMentah", "beratMasak"})
    if (auto bad = online::vet_number_or_decimal<domain::Kilogram>(row, key)) return bad;
  for (const char* key : {"nilaiReflas", "hargaBeratMentah"})
    if (auto bad = online::vet_number_or_decimal<domain::Rupiah>(row, key)) return bad;
  for (const char* key : {"existingFotoReflasPath", "existingFotoSuratJalanPath"})
    if (auto bad = photo_address_fault(row, key)) return bad;
  return std::nullopt;
}

// Every typed value of the call, before any request: the first one not of its type is refused,
// naming the row it is in.
std::optional<Error> args_fault(const json::Json& args) {
  // A call that is not an object has nothing to check here; create_nota then refuses it for the
  // missing tanggalNota.
  if (!args.is_object()) return std::nullopt;
  if (auto bad = online::vet_if_kind<domain::CalendarDate>(args, "tanggalNota")) return bad;
  if (auto bad = online::vet_if_kind<domain::RecordId>(args, "supplierId")) return bad;
  if (auto bad = photo_address_fault(args, "fotoNota")) return bad;
  // A list above the limit is not walked at all; create_nota refuses it by its size. The position
  // in the message counts from 1: a fault in element 0 begins with "Reflas ke-1: ".
  if (const json::Json* rows = value_of(args, "reflasBaru"); rows && rows->is_array() && rows->size() <= kMaxRows)
    for (std::size_t i = 0; i < rows->size(); ++i)
      if (auto bad = row_fault((*rows)[i])) return bad->prefixed(fmt::format("Reflas ke-{}: ", i + 1));
  // The deductions follow the same pattern, with their own limit and a count from 1. Entries that
  // are not objects are passed over.
  if (const json::Json* cuts = value_of(args, "potongan");
      cuts && cuts->is_array() && cuts->size() <= online::kMaxDeductions)
    for (std::size_t i = 0; i < cuts->size(); ++i)
      if ((*cuts)[i].is_object())
        if (auto bad = online::vet<NotaDeductionFields>((*cuts)[i]))
          return bad->prefixed(fmt::format("Potongan ke-{}: ", i + 1));
  return std::nullopt;
}

}  // namespace

Result<json::Json> create_nota(Services& services, const NewNota& n) {
  const json::Json& args = n.args;
  // Read before anything else, offline too: a value not of its type is refused as such.
  if (auto bad = args_fault(args)) return fail(std::move(*bad));
  auto acting = online::server_for(services, n.idempotencyKey);
  if (!acting) return fail(std::move(acting.error()));
  // Refers into `acting`, and the uploads as well as the final POST go through this one link, so
  // `acting` has to stay alive throughout.
  const ServerLink& server = *acting;
  log::Logger{"NOTA"}.err("📝 IPC create_nota called");
  // There is no local road for a new nota: nothing is stored or queued, and the user is told to
  // try again online.
  if (auto refusal = online::offline_refusal(server, kOffline)) return fail(std::move(*refusal));

  const std::string* tanggal = text_of(args, "tanggalNota");
  if (!tanggal) return fail(Error::field_required("tanggalNota"));
  const std::string* supplier = text_of(args, "supplierId");
  if (!supplier) return fail(Error::field_required("supplierId"));
  const json::Json* rows = value_of(args, "reflasBaru");
  // Stands before the uploads, as each row can bring two photos. The limit itself is allowed. A
  // list that is missing or not an array is left to the test in step 2.
  if (rows && rows->is_array() && rows->size() > kMaxRows)
    return fail(invalid(fmt::format("reflasBaru terlalu banyak: maksimal {} baris", kMaxRows)));
  const json::Json* cuts = value_of(args, "potongan");
  if (cuts && cuts->is_array() && cuts->size() > online::kMaxDeductions)
    return fail(invalid(fmt::format("potongan terlalu banyak: maksimal {} baris", online::kMaxDeductions)));
  // Checked before any photo leaves the device.
  if (auto refused = online::missing_right(services, server, permissions::kNotaCreate))
    return fail(std::move(*refused));

  kLog.err("Step 1: Foto nota (optional)...");
  std::optional<std::string> foto_nota;
  // Three forms are possible: a text is an address already given by the server, an object is file
  // content to upload, and anything else, null included, means no photo.
  const json::Json* foto = value_of(args, "fotoNota");
  if (foto && foto->is_string()) {
    // A pending or placeholder text counts as no photo instead of an error, because this one is
    // optional.
    if (usable_path(&foto->get_ref<const std::string&>())) {
      foto_nota = foto->get<std::string>();
      kLog.err("✅ Foto nota already uploaded (path from frontend): {}", shown(*foto_nota));
    } else {
      kLog.err("⚠️  Foto nota not provided (optional)");
    }
  } else if (foto && foto->is_object()) {
    // Filed under the date of the nota, while the photos of a delivery go under that delivery's
    // own date.
    auto url = upload_photo(server, *foto, "nota", *tanggal,
                            {"fotoNota.fileName is required if fotoNota is provided",
                             "fotoNota.fileContent is required if fotoNota is provided",
                             "Failed to decode fotoNota base64: ", too_big("fotoNota"),
                             "Failed to upload foto nota: ", "No url in foto nota upload response"});
    if (!url) return fail(std::move(url.error()));
    foto_nota = *url;
    kLog.err("✅ Foto nota uploaded: {}", shown(*foto_nota));
  } else {
    kLog.err("⚠️  Foto nota not provided (optional)");
  }

  kLog.err("Step 2: Processing {} reflas...", rows && rows->is_array() ? rows->size() : 0);
  if (!rows || !rows->is_array()) return fail(invalid("reflasBaru is required and must be an array"));
  json::Json sent_rows = json::Json::array();
  // The rows are handled one after the other, and the first that fails ends the call before the
  // nota is posted. Uploads made for earlier rows have been sent by then; nothing here takes them
  // back.
  for (std::size_t i = 0; i < rows->size(); ++i) {
    auto row = delivery_row(services, server, (*rows)[i], i);
    if (!row) return fail(std::move(row.error()));
    sent_rows.push_back(std::move(*row));
  }
  // Deductions are optional: a missing list or one that is not an array is sent as an empty array.
  json::Json sent_cuts = json::Json::array();
  if (cuts && cuts->is_array())
    for (const auto& p : *cuts) sent_cuts.push_back(deduction_row(p));

  // How many approvals the nota waits for is the server's to decide.
  json::Json body{{"tanggalNota", *tanggal},
                  {"supplierId", *supplier},
                  {"reflasBaru", std::move(sent_rows)},
                  {"potongan", std::move(sent_cuts)},
                  {"status", "draft"}};
  // Without a photo the key is missing from the body, unlike the delivery letter, which is sent as
  // null.
  if (foto_nota) body["fotoNota"] = *foto_nota;

  auto data = online::call(server, Method::Post, "/notas", &body, online::post_failure("CREATE-NOTA"));
  if (!data) return fail(std::move(data.error()));
  kLog.err("✅ API POST success, caching response to local...");
  // The nota exists on the server from here on, so the caching has no say in the outcome: no
  // result of it is read, and the answer is returned either way. The list "potongan" belongs to
  // the table "potongans".
  if (data->is_object()) {
    db::Pool* store = services.store.get();
    online::mirror(store, "notas", *data);
    cache_children(store, *data, "items", "nota_items");
    cache_children(store, *data, "potongan", "potongans");
  }
  // Moved out last, because the caching above still reads from it.
  return std::move(*data);
}

}  // namespace cvv::application::nota
