#include "host/skill.hpp"

namespace orvalle::host {
namespace {

Value framework(const char* name) { return library("aiskills.base").attr(name); }

}  // namespace

Value SkillParameter::to_python() const {
  const Map fields{
      {"name", name}, {"type", type}, {"description", description}, {"required", required}};
  if (fallback) fields.set("default", *fallback);
  if (!choices.empty()) fields.set("enum", choices);
  return framework("SkillParameter")(spread(fields));
}

Value SkillResult::to_python() const {
  const Map fields{{"success", success}};
  const auto pass = [&](const char* name, const Value& value) {
    if (!value.is_none()) fields.set(name, value);
  };
  pass("message", message);
  pass("output", output);
  pass("error", error);
  if (always_data || !data.is_none()) fields.set("data", data);
  pass("files", files);
  return framework("SkillResult")(spread(fields));
}

Class skill_class(const Module& module, const char* class_name, const SkillInfo& info) {
  Class skill = Class(module, class_name, framework("Skill"))
                    .attr("name", info.name)
                    .attr("description", info.description)
                    .attr("category", info.category);
  if (info.dangerous) skill = skill.attr("dangerous", *info.dangerous);
  return skill.attr("parameters", info.parameters);
}

}  // namespace orvalle::host
