// What the two search skills share: the choice of providers, and the loop that falls back from one
// to the next while it keeps the health tracker informed.
#pragma once

#include <functional>

#include "host/skill.hpp"

namespace orvalle::web_lookup {

// All that tells the two skills apart here.
struct SearchKind {
  const char* group;  // the tracker rotates each group by itself

  // Members of the skill
  const char* default_names;
  const char* method_map;
  const char* queue_method;
  const char* call_method;

  // Keys of its configuration
  const char* order_key;
  const char* disabled_key;

  // Log lines, as format patterns
  struct {
    const char* unknown;   // name
    const char* disabled;  // name
    const char* balanced;  // strategy, name, queue
    const char* cooling;   // name
    const char* found;     // name, count
    const char* empty;     // name
    const char* failed;    // name, error
  } log;
};

// The `num` parameter of both skills, and its value brought into range.
host::SkillParameter count_parameter();
int clamp_count(const Value& num);

// The `search` section's values for the keys of `defaults`: all of them or, when one cannot be
// read, none. Lists are copied.
Map read_search_config(const Map& defaults);

// The names to try for the caller's choice, in order. When nothing is left, all the default ones,
// disabled or not.
List build_queue(const SearchKind& kind, const Value& skill, const Value& choice,
                 const Value& config);

// The results of the skill's method for that name; none when there is no such method.
Task<Value> call_provider(const SearchKind* kind, Value skill, Value name, Value query, Value num);

template <const SearchKind& kind>
List queue_method(const Value& self, const Value& choice, const Value& config) {
  return build_queue(kind, self, choice, config);
}

template <const SearchKind& kind>
Task<Value> call_method(Value self, Value name, Value query, Value num) {
  return call_provider(&kind, std::move(self), std::move(name), std::move(query), std::move(num));
}

// One call's way through its providers.
class Fallback {
 public:
  // Takes a provider's results and says whether the search is over. If it throws, the provider has
  // failed.
  using Accept = std::function<bool(const Value& name, const Value& results)>;

  // `choice` is a provider's name or, when empty or "auto", leaves the first one to the tracker.
  Fallback(const SearchKind& kind, Value skill, const Value& choice);

  // Tries the providers that are not cooling down, one at a time, until `accept` is content.
  Task<> run(Value query, int num, Accept accept);

  bool automatic() const { return choice_ == "auto"; }
  const Value& config() const { return config_; }
  const List& tried() const { return tried_; }

  int traverse(const Visit& visit) const {
    return visit(skill_, choice_, config_, tracker_, tried_);
  }

 private:
  List balanced_queue() const;
  void record_failure(const Value& name) const;

  const SearchKind& kind_;
  Value skill_;
  Text choice_;
  Value config_;
  Value tracker_;
  List tried_;
};

}  // namespace orvalle::web_lookup
