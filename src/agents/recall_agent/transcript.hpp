// A stored conversation as the summarising model reads it.
#pragma once

#include "support/text.hpp"

namespace orvalle::recall_agent {

// One short line for each message of the user and each reply to it. Tool calls, their results and
// system messages give none.
std::vector<Text> transcript_of(const Value& entries);

}  // namespace orvalle::recall_agent
