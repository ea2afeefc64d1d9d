#include "core/flow_runner/expression.hpp"

#include <algorithm>
#include <optional>
#include <ranges>
#include <vector>

#include "core/flow_runner/compiled_conditions.hpp"
#include "core/flow_runner/metered_arithmetic.hpp"
#include "support/errors.hpp"
#include "support/module.hpp"
#include "support/warnings.hpp"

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

// A syntax tree whose every node is allowed, and the places of its arithmetic.
struct CheckedTree {
  Value tree;
  std::vector<Place> operations;  // outermost first
  bool folds_literals = false;    // whether an operation reads no name, which the compiler folds
};

// A node met in the walk, with the position of its parent among those met.
struct Visited {
  Place place;
  std::size_t parent;
  bool is_operation = false;
  bool reads_name = false;  // it, or a node below it, reads a variable: it is no literal
};

// Walks the tree breadth first, so that the outermost offender is the one named.
CheckedTree require_allowed(Value tree) {
  const Value ast = library("ast");
  const Value node_class = ast.attr("AST");
  std::vector<Visited> nodes{{.place = {.node = tree}, .parent = 0}};
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    const Value node = nodes[at].place.node;  // a copy, as the vector grows
    const std::string kind = node.type_name().utf8();
    if (!is_allowed(kind)) {
      throw ValueError(
          format("Condition expression contains disallowed operation: {}", ast.call("dump", node)));
    }
    nodes[at].is_operation = kind == "BinOp";
    nodes[at].reads_name = kind == "Name" && node.attr("id") != "__debug__";

    for (const Value& field : node.attr("_fields")) {
      const Value content = node.attr(field, None);
      if (content.is<List>()) {
        for (std::size_t index = 0; index < content.size(); ++index) {
          nodes.push_back({.place = {content[index], content, index}, .parent = at});
        }
      } else if (content.is_instance(node_class)) {
        nodes.push_back({.place = {content, node, field}, .parent = at});
      }
    }
  }
  // A node comes after its parent, so one pass from the end carries what it reads up.
  for (std::size_t at = nodes.size(); at-- > 1;) {
    if (nodes[at].reads_name) nodes[nodes[at].parent].reads_name = true;
  }
  CheckedTree checked{.tree = std::move(tree)};
  for (const Visited& visited : nodes) {
    if (!visited.is_operation) continue;
    checked.operations.push_back(visited.place);
    if (!visited.reads_name) checked.folds_literals = true;
  }
  return checked;
}

CheckedTree check(const Text& expression) { return require_allowed(parse(expression)); }

Value compile(const Value& tree) { return builtin("compile")(tree, "<condition>", "eval"); }

// The compiler folds an operation of literals into a literal, which it may then warn of (`(1 + 1)
// is x`); metered, the operation is a call, which it neither folds nor warns of. So a tree with
// such an operation is compiled as it was written first, for the compiler's own warnings and
// errors, and the metered tree adds none.
CompiledCondition compile(const CheckedTree& checked) {
  std::optional<Value> as_written;
  if (checked.folds_literals) as_written = compile(checked.tree);
  bool metered_any = false;
  for (const Place& place : std::views::reverse(checked.operations)) {  // operands first
    const Value operation = metered(place.node);
    if (operation.same_as(place.node)) continue;
    place.replace(operation);
    metered_any = true;
  }
  if (!metered_any && as_written) return {.code = *as_written, .metered = false};
  if (!as_written) return {.code = compile(checked.tree), .metered = metered_any};
  const WarningsIgnored given_already;
  return {.code = compile(checked.tree), .metered = true};
}

// A text whose compiling warns is not kept: Python's own compiling warns again at each evaluation,
// and fails where warnings are errors, whatever the filters were the first time.
CompiledCondition compile_afresh(const Text& expression, CompiledConditions* kept) {
  const WarningWatch warnings;
  const CompiledCondition compiled = compile(check(expression));
  if (kept && !warnings.warned()) kept->keep(expression, compiled);
  return compiled;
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
  std::optional<CompiledCondition> found = kept ? kept->find(expression) : std::nullopt;
  // Bad syntax fails before `_ALLOWED_BUILTINS` is looked up.
  const CompiledCondition compiled = found ? *found : compile_afresh(expression, kept.get());
  const Map globals{{"__builtins__", this_module().attr("_ALLOWED_BUILTINS")}};
  if (compiled.metered) give_meter(globals);
  return builtin("eval")(compiled.code, globals, names).as<bool>();
}

}  // namespace orvalle::flow_runner
