#include "core/settings_guard/validation.hpp"

#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/module.hpp"

namespace orvalle::settings_guard {
namespace {

struct Check {
  const char* method;
  const char* section = nullptr;  // or else the whole configuration
};

constexpr Check kChecks[] = {
    {"_validate_llm", "llm"},     {"_validate_executor", "executor"},
    {"_validate_agent", "agent"}, {"_validate_models_library", "models_library"},
    {"_validate_json_size"},      {"_validate_no_injection"},
    {"_validate_agent_names"},    {"_validate_ports"},
};

}  // namespace

Value validate(const Value& self, const Value& config) {
  if (!config.is<Map>()) return tuple_of(false, List{"ConfigurationdataRequiredYes dict Type"});
  const List errors;
  for (const auto& [method, section] : kChecks) {
    self.call(method, section ? config.get(section) : config, errors);
  }
  return tuple_of(errors.empty(), errors);
}

void check_size(const Value& config, const List& errors) {
  constexpr const char* kUnwritable = "Configuration data cannot be serialized to JSON: {}";
  const auto limit = this_module().attr("MAX_JSON_SIZE_BYTES").as<std::size_t>();
  try {
    const std::size_t size = json::dump(config).encode().size();
    if (size <= limit) return;
    errors.append(
        format("ConfigurationFile JSON SerializationbackSize {:.2f} MB，Exceeds limit {} MB",
               static_cast<double>(size) / kMegabyte, limit / kMegabyte));
  } catch (const TypeError& error) {
    errors.append(format(kUnwritable, error));
  } catch (const ValueError& error) {
    errors.append(format(kUnwritable, error));
  }
}

}  // namespace orvalle::settings_guard
