// Checks on the shape of the JSON that a model sends. Without them a text or an object in place of
// a row would be iterated all the same, and spread its characters or keys over the cells.
#pragma once

#include "support/containers.hpp"
#include "support/errors.hpp"
#include "support/text.hpp"

namespace orvalle::sheet_tool {

inline List require_array(const Value& value, const char* what) {
  if (value.is<List>()) return value.as<List>();
  throw TypeError(format("{} must be a JSON array, not {}", what, value.type_name()));
}

inline Map require_object(const Value& value, const char* what) {
  if (value.is<Map>()) return value.as<Map>();
  throw TypeError(format("{} must be a JSON object, not {}", what, value.type_name()));
}

}  // namespace orvalle::sheet_tool
