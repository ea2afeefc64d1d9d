#include "core/flow_runner/expression.hpp"

#include <algorithm>
#include <deque>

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

bool is_allowed(const Value& node) {
  return std::ranges::find(kAllowedNodes, node.type_name().utf8()) != std::end(kAllowedNodes);
}

Value parse(const Text& expression) {
  try {
    return library("ast").call("parse", expression.strip(), "mode"_a = "eval");
  } catch (const Exception& error) {
    if (!error.matches(builtin("SyntaxError"))) throw;
    throw ValueError(format("Condition expression syntax error: {}", error), error);
  }
}

// Breadth first, so that the outermost offender is the one named.
void require_allowed(const Value& tree) {
  const Value ast = library("ast");
  const Value node_class = ast.attr("AST");
  for (std::deque<Value> pending{tree}; !pending.empty(); pending.pop_front()) {
    const Value& node = pending.front();
    if (!is_allowed(node)) {
      throw ValueError(
          format("Condition expression contains disallowed operation: {}", ast.call("dump", node)));
    }
    for (const Value& field : node.attr("_fields")) {
      const Value content = node.attr(field, None);
      if (content.is<List>()) {
        for (const Value& child : content) pending.push_back(child);
      } else if (content.is_instance(node_class)) {
        pending.push_back(content);
      }
    }
  }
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
  const Value tree = parse(expression);
  require_allowed(tree);
  const Value code = builtin("compile")(tree, "<condition>", "eval");
  const Map globals{{"__builtins__", this_module().attr("_ALLOWED_BUILTINS")}};
  return builtin("eval")(code, globals, names).as<bool>();
}

}  // namespace orvalle::flow_runner
