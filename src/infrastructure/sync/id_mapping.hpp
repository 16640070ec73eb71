// A new id the server gave a record created here: the local row, the rows pointing at it and the
// changes still queued for it all take the new id together.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "support/error.hpp"

#include <cstdint>
#include <string_view>

namespace cvv::sync {

struct RenameCount {
  std::uint64_t rows = 0;      // the record itself (0 when it is not stored locally)
  std::uint64_t children = 0;  // rows of other tables pointing at it
  std::uint64_t queued = 0;    // queue rows naming it
};

// One transaction. When the server's id already names another local row nothing is renamed and
// the refusal (kind Refused) says so: two records are never merged into one. "Tabel lokal tidak
// dikenal: {}" when the table is not a local business table.
Result<RenameCount> rename_record_id(db::Pool& store, std::string_view table, std::string_view old_id,
                                     std::string_view new_id);

}  // namespace cvv::sync
