// The optional packages that the skills need. They are asked for at every call, so that one
// installed in the meantime is found.
#pragma once

#include "host/skill.hpp"

namespace orvalle::web_lookup {

enum class Packages { client, client_and_parser };  // requests, beautifulsoup4

// The "deps" failure when the packages cannot be imported.
std::optional<host::SkillResult> require(Packages packages);

// Asks the dependency installer for packages that cannot be imported, after a warning that begins
// with `warning` if there is one, and blocks until it is done. Gives the "deps" failure when the
// installer fails. Its success is no promise that the import now works.
std::optional<host::SkillResult> install_if_missing(Packages packages,
                                                    const char* warning = nullptr);

}  // namespace orvalle::web_lookup
