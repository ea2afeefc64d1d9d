// A check run: look for the packages of the table, and install those that are missing.
#pragma once

#include "support/containers.hpp"

namespace orvalle::package_doctor {

// `check_and_install_deps`: gives the counters and a detail entry for each import name. No
// `categories`, or an empty set, means all. It blocks until the last installer run has ended;
// `silent` does not quieten the installer.
Map check_and_install(const Value& categories, bool auto_fix, bool silent);

// `ensure_skill_deps`: whether all that the category needs is there now. True without a look when
// installing is switched off.
bool ensure_skill_deps(const Value& skill_category);

}  // namespace orvalle::package_doctor
