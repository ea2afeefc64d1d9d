#include "core/vox/engine.hpp"

#include "support/module.hpp"

namespace orvalle::vox {

Value recognised(const Text& text, const char* engine) {
  if (text.empty()) return None;
  return Map{{"success", true}, {"output", text}, {"engine", engine}};
}

Path models_directory() {
  const Path package = Path(this_module().attr("__file__")).normalized().parent();
  return package.parent() / "models";
}

}  // namespace orvalle::vox
