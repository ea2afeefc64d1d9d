// `Peer`: a plain record. Nothing here tests or converts its values.
#pragma once

#include "support/containers.hpp"

namespace orvalle::peer {

Map default_permissions();

bool is_field(const Value& peer, const Value& name);

// The map shares the record's values; "permissions" is not copied.
Map to_dict(const Value& peer);

// Absent keys get their defaults, and unknown keys are ignored.
Value from_dict(const Value& type, const Value& data);

}  // namespace orvalle::peer
