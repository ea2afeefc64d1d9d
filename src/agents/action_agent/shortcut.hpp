// The "!" shortcut, with which a user calls a skill without asking a model.
//
//   !name                    no parameters
//   !name {"city": "Oslo"}   the members of the JSON object
//   !name any other text     that text as `query`
#pragma once

#include "support/text.hpp"

namespace orvalle::action_agent {

struct Shortcut {
  Value skill_name;
  Value params;
};

// Nothing for a message that does not begin with "!"; ValueError when no name follows it.
std::optional<Shortcut> parse_shortcut(const Text& message);

}  // namespace orvalle::action_agent
