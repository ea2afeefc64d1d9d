// The backups of the configuration file.
//
// A backup is any file config_*.json in the backup directory, whoever put it there. Backups rank by
// modification time, and a copy keeps the time of its source: the one just made need not be the
// newest, and the time in its name counts for nothing.
#pragma once

#include "support/containers.hpp"
#include "support/path.hpp"

namespace orvalle::settings_guard {

// Copies the configuration file, prunes the other backups, and gives the copy's path.
Text back_up(const Value& self);

// Deletes the oldest until MAX_BACKUPS remain. One that cannot be deleted stays.
void prune_backups(const Value& self);

// Newest first; equal times keep the directory's order.
std::vector<Path> sorted_backups(const Value& self);

List list_backups(const Value& self);

}  // namespace orvalle::settings_guard
