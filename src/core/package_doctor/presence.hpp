// Whether a package is there, and in which version.
#pragma once

#include "core/package_doctor/table.hpp"

namespace orvalle::package_doctor {

// `_is_module_available`: locates the module without running any of its code.
bool is_module_available(const Value& import_name);
bool is_present(const Dependency& dependency);

// `_check_version`: imports the module. False only when it is missing or known to be too old; a
// version that cannot be read passes.
bool check_version(const Value& import_name, const Value& min_version);

// `get_deps_status`: a record for each import name that applies here. It imports every package that
// is present, so unlike a check run it is not cheap.
Map dependency_status();

}  // namespace orvalle::package_doctor
