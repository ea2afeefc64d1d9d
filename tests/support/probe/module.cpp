// Small uses of src/support, for the tests beside this folder to drive from Python.
#include "support/module.hpp"

#include "support/asyncio.hpp"
#include "support/boxed.hpp"
#include "support/classes.hpp"
#include "support/files.hpp"
#include "support/json.hpp"
#include "support/process.hpp"
#include "support/read_only_memory.hpp"
#include "support/recursion.hpp"
#include "support/stack.hpp"
#include "support/warnings.hpp"

using namespace orvalle;

namespace {

Task<Value> echo(Value value) { co_return value; }

Task<Value> wait_on(Value awaitable) { co_return co_await std::move(awaitable); }

// Awaits `awaitable` below `depth` native frames, each of which notes in `trail` that it was left.
Task<Value> nested(Value awaitable, int depth, List trail) {
  const Finally note([&] { trail.append(depth); });
  if (depth == 0) co_return co_await std::move(awaitable);
  co_return co_await nested(std::move(awaitable), depth - 1, trail);
}

// Awaits `awaitable` in a frame below, the only one that holds `held`.
Task<Value> hold_and_wait(Value held, Value awaitable) {
  co_await std::move(awaitable);
  co_return held;
}

Task<Value> held_below(Value held, Value awaitable) {
  co_return co_await hold_and_wait(std::move(held), std::move(awaitable));
}

// Keeps `held` across a wait in a local of the shape `shape` names, and in no parameter. `between`
// is called once the parameter has let go and before the local is made, so that another thread
// can run frames of its own meanwhile.
Task<Value> keep_in_local(Value held, Value awaitable, Text shape, Value between) {
  Value own = std::exchange(held, None);
  between();
  struct Pair {
    Value first;
    Value second;
  };
  Value plain;
  std::optional<Value> maybe;
  std::optional<Pair> pair;
  const auto copy = [kept = shape == "lambda" ? own : Value()] { return kept; };
  if (shape == "plain") plain = own;
  if (shape == "optional") maybe = own;
  if (shape == "twice") pair = Pair{own, own};
  if (shape == "gone") static_cast<void>(Value(std::move(own)));  // made and dropped at once
  own = None;
  co_await std::move(awaitable);
  co_return plain;
}

// An object in one frame that a member coroutine, a frame of its own, fills.
class Holder {
 public:
  Task<> fill(Value held, Value awaitable) {
    slot_.emplace(std::exchange(held, None));
    co_await std::move(awaitable);
  }

 private:
  std::optional<Value> slot_;
};

// Keeps `held` across a wait only in a member of a local, made there by its member coroutine.
Task<> keep_through_member(Value held, Value awaitable) {
  Holder holder;
  co_await holder.fill(std::exchange(held, None), std::move(awaitable));
}

Task<> settle(Value /*self*/) { co_return; }

// Awaits `awaitable` holding `held` in a parameter, or in a local, and then raises an `error()`
// unless it is None. Neither gives a Value, so a coroutine object runs each through a result of
// another type.
Task<> hold_in_parameter(Value /*held*/, Value awaitable, Value error) {
  co_await std::move(awaitable);
  if (!error.is_none()) raise(error());
}

Task<Text> hold_in_local(Value held, Value awaitable, Value error) {
  const Value local = std::exchange(held, None);
  co_await std::move(awaitable);
  if (!error.is_none()) raise(error());
  co_return Text("done");
}

Task<Text> guarded(Value awaitable) {
  try {
    co_await std::move(awaitable);
  } catch (const Exception& error) {
    throw RuntimeError(format("wrapped: {}", error), error);
  }
  co_return "fine";
}

Task<> stubborn(Value first, Value second) {
  try {
    co_await std::move(first);
  } catch (const BaseException&) {
  }
  co_await std::move(second);
}

Task<std::int64_t> count_up(std::int64_t times) {
  std::int64_t total = 0;
  for (std::int64_t i = 0; i < times; ++i) {
    const Value one = co_await echo(1);
    total += one.to_int();
  }
  co_return total;
}

Task<Value> enter_body(Value entered, Value body) { co_return co_await body(std::move(entered)); }

Task<Value> inside(Value manager, Value body) {
  co_return co_await async_with(std::move(manager), enter_body, std::move(body));
}

Value inside_sync(const Value& manager, const Value& body) { return with(manager, body); }

Task<List> collect(Value iterable) {
  const Value iterator = builtin("aiter")(iterable);
  List items;
  for (;;) {
    const std::optional<Value> item = co_await async_next(iterator);
    if (!item) co_return items;
    items.append(*item);
  }
}

Task<Value> off_loop(Value function) {
  Value pending = asyncio::run_in_executor([function] { return function(); });
  co_return co_await std::move(pending);
}

Task<Value> shell(Text command, Value seconds) {
  const ProcessOutput output = co_await run_shell(command, seconds);
  co_return tuple_of(output.status, output.out, output.err);
}

// The names of the C++ handlers that would catch what `function` raises.
template <class... Errors>
List handlers(const Value& function, std::initializer_list<const char*> names) {
  const auto catches = [&]<class Error>(Error*) {
    try {
      function();
    } catch (const Error&) {
      return true;
    } catch (const BaseException&) {
    }
    return false;
  };
  List found;
  auto name = names.begin();
  ((catches(static_cast<Errors*>(nullptr)) ? found.append(*name++) : void(++name)), ...);
  return found;
}

List handlers_for(const Value& function) {
  return handlers<Exception, CancelledError, OSError, TimeoutError, ValueError>(
      function, {"Exception", "CancelledError", "OSError", "TimeoutError", "ValueError"});
}

Value bind(Value a, Value b, Value rest, Value c, Map keywords) {
  return tuple_of(a, b, rest, c, keywords);
}

// Calls `target` as C++ code does, with arguments given one by one, and once with a spread.
Value call_as_cpp(const Value& target, const Value& keywords) {
  if (!keywords.is_none()) return target.call("__call__", 1, "a"_a = 2, spread(keywords));
  return tuple_of(target("a"_a = 1, 2, "b"_a = 3), target.call("__call__", 4, "c"_a = 5));
}

Value repeat_keyword(const Value& target) { return target("a"_a = 1, 2, "a"_a = 3); }

// More parameters than a call keeps on the stack.
Value wide(Value a, Value b, Value c, Value d, Value e, Value f, Value g, Text h) {
  return tuple_of(a, b, c, d, e, f, g, h);
}

Task<Value> keyword_only(Value a, Value b, Value k, Value m) { co_return tuple_of(a, b, k, m); }

void idle() {}

// Declarations out of Python's order of parameters, each of which is refused.
void misdeclare(std::int64_t which) {
  const auto ignore = [](Value, Value) {};
  if (which == 0) make_function("f", ignore, "a"_a = 1, "b"_a);
  if (which == 1) make_function("f", ignore, "**a"_a, "b"_a);
  if (which == 2) make_function("f", ignore, "*"_a, "*a"_a);
}

Value typed(const Text& text, std::int64_t count, std::optional<double> ratio) {
  return tuple_of(text, count, ratio);
}

Value text_facts(const Text& text, std::int64_t cut) {
  TextBuilder copy;
  const CodePoints points = text.code_points();
  for (std::size_t i = 0; i < points.size(); ++i) copy += points[i];
  return tuple_of(text.size(), text.head(cut), text.slice(cut), copy.build(), Text(text.utf8()));
}

// format() with the given values, two of them as format's own arguments and any more as a span.
Text formatted(const Text& pattern, const List& values) {
  if (values.size() == 2) return format(pattern, values[0], values[1]);
  return detail::format_fields(pattern, values.as<std::vector<Value>>());
}

// Which of a literal, a constant array, a writable static, the stack and the heap count as memory
// that cannot change.
List read_only_kinds() {
  static constexpr char kConstant[] = "constant";
  static char writable[] = "writable";
  char on_stack[] = "stack";
  const auto on_heap = std::make_unique<char[]>(8);
  const void* places[] = {"literal", kConstant, writable, on_stack, on_heap.get()};
  List kinds;
  for (const void* place : places) kinds.append(is_read_only_memory(place));
  return kinds;
}

// Texts made in turn from one buffer, as a caller may pass one address with new contents.
List texts_at_one_address(const List& texts) {
  static char buffer[64];
  List made;
  for (const Value& text : texts) {
    const std::string utf8 = text.as<Text>().utf8();
    utf8.copy(buffer, sizeof buffer - 1);
    buffer[std::min(utf8.size(), sizeof buffer - 1)] = '\0';
    made.append(Value(static_cast<const char*>(buffer)));
  }
  return made;
}

std::size_t depth_of(const Value& value) {
  const RecursionGuard guard;
  return value.is<List>() && value ? 1 + depth_of(value[0]) : 0;
}

// The same, a level of a Recursion for each list; `leaf` is called with what the innermost holds.
Recursion<std::size_t> depth_below(Value list, Value leaf);

Recursion<std::size_t> depth_on_heap(const Value& value, const Value& leaf) {
  if (value.is<List>() && value) return depth_below(value, leaf);
  leaf(value);
  return std::size_t{0};
}

Recursion<std::size_t> depth_below(Value list, Value leaf) {
  const std::size_t below = co_await depth_on_heap(list[0], leaf);
  co_return below + 1;
}

std::size_t walked_depth(const Value& value, const Value& leaf) {
  return depth_on_heap(value, leaf).run();
}

// Calls `step(step, depth - 1)` unless `depth` is 0, and gives how many levels it went down.
std::int64_t descend(const Value& step, std::int64_t depth) {
  return depth == 0 ? 0 : 1 + step(step, depth - 1).as<std::int64_t>();
}

void replace(const Value& path, const Value& fill, bool owner_only) {
  const auto fill_path = [&](const Text& temporary) { fill(Path(temporary)); };
  replace_file(Path(path), fill_path, owner_only ? Access::owner_only : Access::keep);
}

void write_whole(const Value& path, const Bytes& content) { write_file(Path(path), content); }

bool create(const Value& path, const Bytes& content) { return create_file(Path(path), content); }

void repeat_forever(const Value& function) {
  for (;;) {
    const List held{function, List{}};
    const Finally clear([&] { held.call("clear"); });
    function();
  }
}

void construct_counter(const Value& self, const Map& keywords) {
  super("Counter", self).call("__init__", spread(keywords));
  self.set_attr("_count", Boxed<int>::make(0));
}

int increment(const Value& self) { return ++*self.attr("_count").as<Boxed<int>>(); }

Value derive_counter(const Value& base) {
  return Class(Module(this_module()), "Counter", base)
      .attr("name", "counter")
      .def("__init__", &construct_counter, "**kwargs"_a)
      .def("increment", &increment)
      .publish();
}

// Calls `function` under a WarningWatch, and gives whether it warned.
bool warns(const Value& function) {
  const WarningWatch watch;
  function();
  return watch.warned();
}

void ignoring_warnings(const Value& function) {
  const WarningsIgnored ignored;
  function();
}

}  // namespace

ORVALLE_MODULE(support_probe, m) {
  m.def("echo", &echo, "value"_a);
  m.def("wait_on", &wait_on, "awaitable"_a);
  m.def("nested", &nested, "awaitable"_a, "depth"_a, "trail"_a);
  m.def("held_below", &held_below, "held"_a, "awaitable"_a);
  m.def("hold_in_parameter", &hold_in_parameter, "held"_a, "awaitable"_a, "error"_a);
  m.def("hold_in_local", &hold_in_local, "held"_a, "awaitable"_a, "error"_a);
  m.def("keep_in_local", &keep_in_local, "held"_a, "awaitable"_a, "shape"_a, "between"_a);
  m.def("keep_through_member", &keep_through_member, "held"_a, "awaitable"_a);
  m.def("guarded", &guarded, "awaitable"_a);
  m.def("stubborn", &stubborn, "first"_a, "second"_a);
  m.def("count_up", &count_up, "times"_a);
  m.def("inside", &inside, "manager"_a, "body"_a);
  m.def("inside_sync", &inside_sync, "manager"_a, "body"_a);
  m.def("collect", &collect, "iterable"_a);
  m.def("off_loop", &off_loop, "function"_a);
  m.def("shell", &shell, "command"_a, "seconds"_a);
  m.def("handlers_for", &handlers_for, "function"_a);
  m.def("bind", &bind, "a"_a, "b"_a = 2, "*rest"_a, "c"_a = None, "**keywords"_a);
  m.def("call_as_cpp", &call_as_cpp, "target"_a, "keywords"_a = None);
  m.def("repeat_keyword", &repeat_keyword, "target"_a);
  m.def("wide", &wide, "a"_a, "b"_a, "c"_a, "d"_a, "e"_a, "f"_a, "g"_a, "h"_a = "h");
  m.def("keyword_only", &keyword_only, "a"_a, "b"_a = 2, "*"_a, "k"_a, "m"_a = 1);
  m.def("idle", &idle);
  m.def("misdeclare", &misdeclare, "which"_a);
  m.def("texts_at_one_address", &texts_at_one_address, "texts"_a);
  m.def("typed", &typed, "text"_a, "count"_a, "*"_a, "ratio"_a = None);
  m.def("text_facts", &text_facts, "text"_a, "cut"_a);
  m.def("formatted", &formatted, "pattern"_a, "values"_a);
  m.def("read_only_kinds", &read_only_kinds);
  m.def("parse_json", &json::parse, "text"_a);
  m.def("depth_of", &depth_of, "value"_a);
  m.def("walked_depth", &walked_depth, "value"_a, "leaf"_a);
  m.def("descend", &descend, "step"_a, "depth"_a);
  m.def("stack_margin", &stack_margin);
  m.def("stack_lowest_address", &stack_lowest_address);
  m.def("replace", &replace, "path"_a, "fill"_a, "owner_only"_a = false);
  m.def("write", &write_whole, "path"_a, "content"_a);
  m.def("create", &create, "path"_a, "content"_a);
  m.def("repeat_forever", &repeat_forever, "function"_a);
  m.def("derive_counter", &derive_counter, "base"_a);
  m.def("warns", &warns, "function"_a);
  m.def("ignoring_warnings", &ignoring_warnings, "function"_a);

  Class(m, "Record")
      .field("key", builtin("str"))
      .field("size", builtin("int"), 3)
      .field_factory("tags", builtin("list"), builtin("list"))
      .def("settle", &settle)
      .publish();
  publish_string_enum(m, "Colour", {{"RED", "red"}, {"GREEN", "green"}});
}
