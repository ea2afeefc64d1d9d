// The configuration file that a guard is bound to, and the two ways in which it is replaced.
//
// Both replace it in one step: a reader, or a crash, finds the whole old file or the whole new one.
#pragma once

#include "support/containers.hpp"
#include "support/path.hpp"

namespace orvalle::settings_guard {

// Only works out the two paths; touches no file.
void construct(const Value& self, const Value& config_file_path, const Value& backup_dir);

Path config_file(const Value& self);
Path backup_directory(const Value& self);

// Backs up, validates and writes, in that order: a rejected configuration leaves a backup too.
Map safe_save(const Value& self, const Value& config);

// The new file is readable by its owner only.
void write_config(const Value& self, const Value& config);

// Brings back the newest backup with its permissions and times, without validating it.
Map restore_latest(const Value& self);

}  // namespace orvalle::settings_guard
