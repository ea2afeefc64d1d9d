#include "host/utils.hpp"

namespace orvalle::host {
namespace {

Value utility(const char* name) {
  const Value imported = this_module().attr(name, None);
  return imported.is_none() ? library("core.utils").attr(name) : imported;
}

}  // namespace

void import_utilities(const Module& module, std::initializer_list<const char*> names) {
  for (const char* name : names) module.set_attr(name, import_from("core.utils", name));
}

Text generate_id() { return utility("generate_id")().as<Text>(); }
Text timestamp() { return utility("timestamp")().as<Text>(); }

Text truncate_str(const Value& text, std::int64_t limit) {
  return utility("truncate_str")(text, limit).as<Text>();
}

}  // namespace orvalle::host
