// The company profile of this installation: one local row, replaced whole by each save.
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "application/settings/local_rows.hpp"
#include "application/settings/settings.hpp"

namespace cvv::application::settings {

namespace {

constexpr std::string_view kProfileKey = "company_profile";
// The fields a page can count on: each is present in the answer, as empty text if nothing is
// stored for it.
constexpr const char* kFields[] = {"id",   "nama",    "alamat",     "noTelepon", "email",
                                   "npwp", "website", "keterangan", "updatedAt", "updatedBy"};

}  // namespace

// Builds the answer in layers: empty texts first, then the members of the stored JSON, then the
// two columns. With no row, or a value that does not parse to an object, the fields simply stay
// empty instead of raising an error.
Result<json::Json> get_company_profile(Services& services) {
  auto row = read_local_row(services, kProfileKey);
  if (!row) return fail(row.error().prefixed("Failed to query company profile: "));
  json::Json out = json::Json::object();
  for (const char* f : kFields) out[f] = "";
  if (!*row) return out;
  if ((*row)->value) {
    const json::Json stored = json::parse_or_discarded(*(*row)->value);
    if (!stored.is_discarded() && stored.is_object())
      for (const auto& [k, v] : stored.items()) out[k] = v;
  }
  // Set last, so the row's own columns win over members of the same name in the stored JSON.
  out["updatedAt"] = (*row)->updated_at;
  out["updatedBy"] = (*row)->updated_by;
  return out;
}

Result<Done> update_company_profile(Services& services, const json::Json& data) {
  if (auto refused = online::missing_right(services, services.server(), permissions::kUserManage))
    return fail(std::move(*refused));
  if (!data.is_object()) return fail(Error::invalid_argument("updatedBy is required"));
  auto user = session_user(services);
  if (!user) return fail(std::move(user.error()));
  // The stored writer is the signed-in user, whatever the page sent as `updatedBy`.
  json::Json stored = data;
  stored["updatedBy"] = *user;
  // Measured after updatedBy is set, so the size limit applies to exactly the text that is
  // written.
  auto text = bounded_text(stored);
  if (!text) return fail(std::move(text.error()));
  auto written = write_local_row(services, kProfileKey, *text, *user);
  if (!written) return fail(std::move(written.error()));
  return Done{"Company profile updated successfully"};
}

}  // namespace cvv::application::settings
