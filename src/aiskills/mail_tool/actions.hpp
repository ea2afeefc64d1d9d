// The seven actions of the `email` skill. Each reads the keywords of the tool call that it needs
// and ignores the rest. No result shows a password.
#pragma once

#include "host/skill.hpp"

namespace orvalle::mail_tool::actions {

host::SkillResult send(const Map& call);
host::SkillResult test(const Map& call);

host::SkillResult config_check(const Map& call);
host::SkillResult config_save(const Map& call);
host::SkillResult config_load(const Map& call);
host::SkillResult providers(const Map& call);
host::SkillResult guide(const Map& call);

}  // namespace orvalle::mail_tool::actions
