// How entries are filed in the memory store, and how they are handed on.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::recall_agent {

inline constexpr const char* kSharedNamespace = "global";
inline constexpr const char* kPreferenceKey = "user_pref";
inline constexpr double kPreferenceImportance = 0.7;

// Where what is learned in a session is kept. Each chat group has a namespace of its own, so that
// nothing said in one shows up in another; all other sessions share one.
Text namespace_of(const Value& session_id);

// For each MemoryItem, a plain map of the named attributes.
List as_maps(const Value& items, std::initializer_list<const char*> attributes);

}  // namespace orvalle::recall_agent
