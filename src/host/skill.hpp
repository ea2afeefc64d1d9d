// The host's skill framework, `aiskills.base`.
#pragma once

#include "support/classes.hpp"
#include "support/text.hpp"

namespace orvalle::host {

struct SkillParameter {
  const char* name;
  const char* type;  // "string", "integer", "boolean" or "object"
  const char* description;
  bool required = false;
  std::optional<Value> fallback;     // the host's `default`
  std::vector<const char*> choices;  // the host's `enum`

  Value to_python() const;
};

// A field that is left None is not passed to the host.
struct SkillResult {
  bool success;
  Value message;
  Value output;
  Value error;
  Value data;
  Value files;
  bool always_data = false;  // passes `data` even when it is None

  static SkillResult failure(Text error) { return {.success = false, .error = std::move(error)}; }
  Value to_python() const;
};

struct SkillInfo {
  const char* name;
  const char* description;
  const char* category;
  std::optional<bool> dangerous;
  std::vector<SkillParameter> parameters;
};

// Begins a subclass of the host's `Skill` with its class attributes; add `execute` and publish it.
Class skill_class(const Module& module, const char* class_name, const SkillInfo& info);

}  // namespace orvalle::host
