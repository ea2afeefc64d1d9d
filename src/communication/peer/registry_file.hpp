// A store's file: {"peers": [the map form of each record], "updated_at": the time of the save}
#pragma once

#include "support/value.hpp"

namespace orvalle::peer {

// A file that is missing, unreadable or not JSON gives no peers. One that is not UTF-8, or whose
// JSON has another shape, throws. Records without an id are dropped.
void load(const Value& store);

// Replaces the file atomically. A file that failed to load is first renamed to
// "<its name>.corrupt-<unique>", so that no copy set aside before is lost, and is put back if the
// save fails, to be set aside by the next one.
void save(const Value& store);

}  // namespace orvalle::peer
