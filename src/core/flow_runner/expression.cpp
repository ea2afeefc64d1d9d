#include "core/flow_runner/expression.hpp"

#include <algorithm>
#include <deque>
#include <ranges>

#include "core/flow_runner/compiled_conditions.hpp"
#include "core/flow_runner/metered_arithmetic.hpp"
#include "support/errors.hpp"
#include "support/module.hpp"

namespace orvalle::flow_runner {
namespace {

// By name, because merely looking up the last three in `ast` raises a deprecation warning.
constexpr std::string_view kAllowedNodes[] = {
    "Expression", "BoolOp",   "And",   "Or",        "UnaryOp", "Not",   "UAdd", "USub",
    "Compare",    "Eq",       "NotEq", "Lt",        "LtE",     "Gt",    "GtE",  "In",
    "NotIn",      "Is",       "IsNot", "BinOp",     "Add",     "Sub",   "Mult", "Div",
    "Mod",        "Constant", "Name",  "Subscript", "Load",    "Index", "Num",  "Str"};

bool is_allowed(std::string_view kind) {
  return std::ranges::find(kAllowedNodes, kind) != std::end(kAllowedNodes);
}

Value parse(const Text& expression) {
  try {
    return library("ast").call("parse", expression.strip(), "<unknown>", "eval");
  } catch (const Exception& error) {
    if (!error.matches(builtin("SyntaxError"))) throw;
    throw ValueError(format("Condition expression syntax error: {}", error), error);
  }
}

// A node of the syntax tree, and where it hangs.
struct Place {
  Value node;
  Value holder;  // its parent, or a list of its parent's
  Value key;     // the name of the field, or the index

  void replace(const Value& other) const {
    holder.is<List>() ? holder.set(key, other) : holder.set_attr(key, other);
  }
};

// Walks the tree breadth first, so that the outermost offender is the one named. Returns the places
// of its binary operations in that order.
std::vector<Place> require_allowed(const Value& tree) {
  const Value ast = library("ast");
  const Value node_class = ast.attr("AST");
  std::vector<Place> operations;
  for (std::deque<Place> pending{{.node = tree}}; !pending.empty(); pending.pop_front()) {
    const Value& node = pending.front().node;
    const std::string kind = node.type_name().utf8();
    if (!is_allowed(kind)) {
      throw ValueError(
          format("Condition expression contains disallowed operation: {}", ast.call("dump", node)));
    }
    if (kind == "BinOp") operations.push_back(pending.front());

    for (const Value& field : node.attr("_fields")) {
      const Value content = node.attr(field, None);
      if (content.is<List>()) {
        for (std::size_t at = 0; at < content.size(); ++at) {
          pending.push_back({content[at], content, at});
        }
      } else if (content.is_instance(node_class)) {
        pending.push_back({content, node, field});
      }
    }
  }
  return operations;
}

// A syntax tree whose every node is allowed, and the places of its arithmetic.
struct CheckedTree {
  Value tree;
  std::vector<Place> operations;
};

CheckedTree check(const Text& expression) {
  Value tree = parse(expression);
  std::vector<Place> operations = require_allowed(tree);
  return {.tree = std::move(tree), .operations = std::move(operations)};
}

// `globals` is given the meter if the code calls it.
CompiledCondition compile(const CheckedTree& checked, const Map& globals) {
  for (const Place& place : std::views::reverse(checked.operations)) {  // operands first
    place.replace(metered(place.node, globals));
  }
  return {.code = builtin("compile")(checked.tree, "<condition>", "eval"),
          .metered = has_meter(globals)};
}

}  // namespace

Map allowed_builtins() {
  const Map table;
  for (const char* name : {"len", "str", "int", "float", "bool", "list", "dict", "abs", "min",
                           "max", "sum", "round", "True", "False", "None"}) {
    table.set(name, builtin(name));
  }
  return table;
}

bool safe_eval(const Text& expression, const Value& names) {
  const std::shared_ptr<CompiledConditions> kept = CompiledConditions::of_this_module();
  std::optional<CompiledCondition> compiled = kept ? kept->find(expression) : std::nullopt;
  std::optional<CheckedTree> checked;
  if (!compiled) checked = check(expression);  // bad syntax fails before anything is looked up
  const Map globals{{"__builtins__", this_module().attr("_ALLOWED_BUILTINS")}};
  if (checked) {
    compiled = compile(*checked, globals);
    if (kept) kept->keep(expression, *compiled);
  } else if (compiled->metered) {
    give_meter(globals);
  }
  return builtin("eval")(compiled->code, globals, names).as<bool>();
}

}  // namespace orvalle::flow_runner
