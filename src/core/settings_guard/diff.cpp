#include "core/settings_guard/diff.hpp"

#include "core/settings_guard/config_file.hpp"
#include "support/files.hpp"
#include "support/function.hpp"
#include "support/recursion.hpp"

namespace orvalle::settings_guard {
namespace {

Value sorted(const Value& items) { return builtin("sorted")(items); }

struct Differences {
  Value guard;
  List changed;
  List added;
  List removed;
  bool is_own = is_own_method(guard, "_diff_recursive", &diff_values);

  // Every pair goes through the guard's method, so that a subclass sees each of them. Where that
  // is this module's own, the walk goes on here instead, with a level a pair of maps or lists.
  Recursion<> visit(const Value& before, const Value& after, const Text& path) const {
    if (is_own) return compare(before, after, path);
    guard.call("_diff_recursive", before, after, path, changed, added, removed);
    return {};
  }

  Recursion<> compare(const Value& before, const Value& after, const Text& path) const {
    if (before.is<Map>() && after.is<Map>()) return compare_members(before, after, path);
    const bool are_lists = before.is<List>() && after.is<List>();
    if (are_lists && before.size() == after.size()) return compare_elements(before, after, path);
    if (are_lists || before != after) changed.append(path.or_else("root"));
    return {};
  }

  Recursion<> compare_members(Value before, Value after, Text path) const {
    for (const Value& key : sorted(set_from(before).call("union", after))) {
      const Text member = path.empty() ? key.str() : path + "." + key.str();
      if (!before.contains(key)) {
        added.append(member);
      } else if (!after.contains(key)) {
        removed.append(member);
      } else {
        co_await visit(before[key], after[key], member);
      }
    }
  }

  Recursion<> compare_elements(Value before, Value after, Text path) const {
    for (std::size_t index = 0; index < before.size(); ++index) {
      co_await visit(before[index], after[index], format("{}[{}]", path, index));
    }
  }
};

Value saved_config(const Path& file) {
  try {
    return read_json(file);
  } catch (const OSError&) {
  } catch (const ValueError&) {
  }
  return Map();
}

}  // namespace

Map diff_with_file(const Value& self, const Value& proposed) {
  const Differences found{self};
  found.visit(saved_config(config_file(self)), proposed, "").run();
  return {{"changed_keys", sorted(found.changed)},
          {"added_keys", sorted(found.added)},
          {"removed_keys", sorted(found.removed)}};
}

void diff_values(const Value& self, const Value& before, const Value& after, const Text& path,
                 const List& changed, const List& added, const List& removed) {
  Differences{self, changed, added, removed}.compare(before, after, path).run();
}

}  // namespace orvalle::settings_guard
