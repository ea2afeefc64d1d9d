// The optional packages that the skills need, and the platforms that they are for.
#pragma once

#include "support/containers.hpp"
#include "support/module.hpp"
#include "support/text.hpp"

namespace orvalle::package_doctor {

// Sets the platform flags, `DepInfo`, `DEPENDENCIES` and `SYSTEM_TOOLS`.
void publish_tables(const Module& module);

// One `DepInfo` row.
struct Dependency {
  Value record;
  Text import_name;
  Text pip_name;
  Text category;

  bool applies_here() const;
};

// The rows of `DEPENDENCIES` as it is now: the host may have added its own.
std::vector<Dependency> dependencies();

// `_is_platform_match`. A platform word that is not known applies nowhere.
bool is_platform_match(const Value& record);

Text platform_name();  // sys.platform

}  // namespace orvalle::package_doctor
