// Views of the record, with each skill's name and description read afresh from its SKILL.md.
#pragma once

#include "aiskills/market_client/client.hpp"

namespace orvalle::market_client {

// Every entry with its state on disk, newest first. A skill that a killed installation set aside
// is put back first (see scratch.hpp).
Value list_installed(const Client& self);

// A descriptor for the host's skill listing of each entry whose directory still exists.
List external_skills(const Client& self);

// The pair (name, description) from the YAML between the first two "---". Never throws: what cannot
// be read is the empty text.
Value parse_front_matter(const Client& self, const Value& content);

}  // namespace orvalle::market_client
