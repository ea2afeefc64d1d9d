// Installing packages with the running interpreter's pip. The environment is read at every call.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::package_doctor {

struct Installation {
  bool succeeded;
  Text message;

  Value to_python() const { return tuple_of(succeeded, message); }
};

Value python_executable();  // `_get_python_executable`
bool is_skip_deps();        // `_is_skip_deps`: installing is switched off

// `_get_pip_index_args`: the mirror in China when the user or the locale asks for it, else nothing.
List pip_index_args();

// `_pip_install`: blocks for up to four pip runs of three minutes each. A run that fails, however
// it does, ends up in the result and never in an exception. `category` has no effect.
Installation pip_install(const List& pip_names, const Value& category);

}  // namespace orvalle::package_doctor
