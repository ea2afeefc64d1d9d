// One step of a definition, and how its execution ended.
#pragma once

#include "core/flow_runner/engine.hpp"
#include "support/visit.hpp"

namespace orvalle::flow_runner {

// The result with which a step ends its run early without failing it.
inline constexpr const char* kStop = "__STOP__";

// The result of a step that has nothing to say.
inline constexpr const char* kNoOutput = "(No output)";

// How much of a result and of an error the run record keeps.
inline constexpr std::int64_t kResultLimit = 50000;
inline constexpr std::int64_t kErrorLimit = 2000;

struct Step {
  explicit Step(const Value& map)
      : map(map), id(map.get("id", 0)), name(map.get("name", "")), type(map.get("type", "")) {}

  Value render_params(const Engine& engine, const Value& context) const {
    return engine.call("_render_params", map.get("params").or_else(Map()), context);
  }

  Value map;  // as it is stored
  Value id;   // a number or a text
  Value name;
  Value type;

  int traverse(const Visit& visit) const { return visit(map, id, name, type); }
};

struct Outcome {
  Value status;
  Value result;
  Value error;

  static Outcome success(Value result) { return {"success", std::move(result), None}; }
  static Outcome failure(Text error) { return {"failed", None, std::move(error)}; }
  static Outcome from_map(const Value& map) {
    return {map["status"], map.get("result"), map.get("error")};
  }
  Map to_python() const { return {{"status", status}, {"result", result}, {"error", error}}; }

  bool succeeded() const { return status == "success"; }
  bool failed() const { return status == "failed"; }
  bool stops() const { return succeeded() && result.is<Text>() && result == kStop; }
};

}  // namespace orvalle::flow_runner
