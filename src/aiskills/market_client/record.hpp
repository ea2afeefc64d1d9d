// The record of installed skills: a map from slug to {slug, version, source, installed_at, path}.
//
// A client reads it once. From then on the map in memory is the truth, and each change replaces the
// whole of INSTALLED_META_FILE, whichever directory the client installs into.
#pragma once

#include "aiskills/market_client/client.hpp"

namespace orvalle::market_client {

inline constexpr const char* kRecordFileName = "_installed.json";

Map load_record(const Client& self);  // empty when the file is missing or damaged
void save_record(const Client& self);

void record_install(const Client& self, const Value& slug, const Value& version,
                    const Value& source);
void forget_install(const Client& self, const Value& slug);

}  // namespace orvalle::market_client
