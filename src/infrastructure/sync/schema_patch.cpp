#include "infrastructure/sync/schema_patch.hpp"

namespace cvv::sync {

std::expected<void, std::string> patch_schema_from_manifest(SyncContext&) { return {}; }

}  // namespace cvv::sync
