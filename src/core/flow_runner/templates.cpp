#include "core/flow_runner/templates.hpp"

#include <algorithm>

#include "core/flow_runner/run_log.hpp"
#include "host/utils.hpp"
#include "support/errors.hpp"
#include "support/function.hpp"
#include "support/recursion.hpp"
#include "support/unicode.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr std::size_t kBraces = 2;

// A placeholder's key, or a part of one: a view into the template, so that reading it copies
// nothing.
template <class Unit>
class Key {
 public:
  explicit Key(std::span<const Unit> units) : units_(units) {}

  Text text() const { return Text(CodePoints(units_.data(), units_.size(), sizeof(Unit))); }

  bool spells(const CodePoints& name) const {
    return name.size() == units_.size() &&
           name.visit([&](auto units) { return std::ranges::equal(units, units_); });
  }

  Key trimmed() const {
    std::span<const Unit> rest = units_;
    while (!rest.empty() && unicode::is_space(rest.front())) rest = rest.subspan(1);
    while (!rest.empty() && unicode::is_space(rest.back())) rest = rest.first(rest.size() - 1);
    return Key(rest);
  }

  // The parts before and after the first dot.
  std::optional<std::pair<Key, Key>> split() const {
    const auto dot = std::ranges::find(units_, U'.');
    if (dot == units_.end()) return std::nullopt;
    return {{Key({units_.begin(), dot}), Key({dot + 1, units_.end()})}};
  }

  bool operator==(std::string_view word) const {
    return std::ranges::equal(
        units_, std::span(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()));
  }

  // Python's int(), without the detour through a new string for a few plain digits.
  Value to_int() const {
    const bool is_plain = !units_.empty() && units_.size() < 10 &&
                          std::ranges::all_of(units_, unicode::is_ascii_digit);
    if (!is_plain) return builtin("int")(text());
    int number = 0;
    for (const Unit digit : units_) number = number * 10 + (digit - '0');
    return number;
  }

 private:
  std::span<const Unit> units_;
};

// Where a placeholder stands, its braces included.
struct Placeholder {
  std::size_t start;
  std::size_t stop;

  auto key_in(auto units) const {
    return Key(units.subspan(start + kBraces, stop - start - 2 * kBraces)).trimmed();
  }
};

std::optional<Placeholder> next_placeholder(auto units, std::size_t from) {
  const auto doubled = [&](std::size_t at, char32_t brace) {
    return units[at] == brace && units[at + 1] == brace;
  };
  for (std::size_t at = from; at + 1 < units.size(); ++at) {
    at = std::find(units.begin() + at, units.end() - 1, '{') - units.begin();
    if (at + 1 == units.size() || !doubled(at, '{')) continue;
    const std::size_t start = at;
    for (at += kBraces; at + 1 < units.size() && units[at] != '\n'; ++at) {
      if (doubled(at, '}')) return Placeholder{start, at + kBraces};
    }
  }
  return std::nullopt;
}

// The names that one rendering has looked up, so that a name that comes again, as it does in
// text after text of one map, is neither made nor hashed again.
class Names {
 public:
  Text of(const auto& key) {
    for (const Known& known : known_) {
      if (key.spells(known.points)) return known.name;
    }
    Text name = key.text();
    if (known_.size() < kMost) known_.push_back({name, name.code_points()});
    return name;
  }

 private:
  static constexpr std::size_t kMost = 16;
  struct Known {
    Text name;
    CodePoints points;  // of `name`, which keeps them
  };
  std::vector<Known> known_;
};

class Renderer {
 public:
  explicit Renderer(const Value& context) : context_(context) {}

  Text render(const Text& text) {
    return text.code_points().visit([&](auto units) {
      output_.clear();
      std::size_t copied = 0;
      while (const std::optional<Placeholder> found = next_placeholder(units, copied)) {
        output_.append(text, copied, found->start);
        insert(found->key_in(units));
        copied = found->stop;
      }
      if (copied == 0) return text;
      output_.append(text, copied, units.size());
      return output_.build();
    });
  }

  const Value& context() const { return context_; }

 private:
  void insert(const auto& key) {
    try {
      if (const Value value = resolve(key); !value.is_none()) output_ += value.str();
    } catch (const Exception& error) {
      const Value forgiven = tuple_of(builtin("KeyError"), builtin("ValueError"),
                                      builtin("IndexError"), builtin("TypeError"));
      if (!error.matches(forgiven)) throw;
      RunLog(context_).debug("Template rendering failed '%s': %s", key.text(), error);
    }
  }

  // None stands for nothing to insert.
  Value resolve(const auto& key) {
    if (const auto parts = key.split()) {
      const auto& [family, name] = *parts;
      if (family == "steps") return step_field(name);
      if (family == "variables") return section(variables_, "variables").get(names_.of(name));
      if (family == "secrets") return secret(names_.of(name));
    }
    if (key == "now") return host::timestamp();
    const Value value = context_.get(names_.of(key), absent_);
    if (value.same_as(absent_)) return None;
    return value.is_none() ? "None" : value;
  }

  Value step_field(const auto& path) {
    const auto parts = path.split();
    if (!parts) return None;
    const auto& [number, field] = *parts;
    const Value position = number.to_int();
    return section(results_, "steps_results").get(position, absent_).get(names_.of(field));
  }

  Value secret(const Text& name) {
    Value value = section(secrets_, "secrets").get(name);
    if (!value) {
      RunLog(context_).warning("Template references secret {{secrets.%s}} but not found (agent=%s)",
                               name, context_.get("agentid", ""));
    }
    return value;
  }

  const Value& section(Value& cached, const char* name) const {
    if (cached.is_none()) cached = context_.get(name, absent_);
    return cached;
  }

  const Value& context_;
  const Map absent_;
  Value results_;
  Value variables_;
  Value secrets_;
  Names names_;
  TextBuilder output_;
};

// Renders a parameter map with the engine's own two methods, or through `self` for each that a
// subclass or the instance has replaced.
class ParamsRenderer {
 public:
  ParamsRenderer(const Engine& self, const Value& context)
      : self_(self),
        texts_(context),
        own_texts_(is_own_method(self, "_render_template", &render_template)),
        own_maps_(is_own_method(self, "_render_params", &render_params)) {}

  // A level of the walk is a map.
  Recursion<Map> render_map(Value params) {
    const Map rendered;
    for (const auto& [name, value] : params.items()) {
      if (value.is<Map>() && own_maps_) {
        const Map inner = co_await render_map(value);
        rendered.set(name, inner);
      } else if (value.is<Map>()) {
        rendered.set(name, self_.call("_render_params", value, texts_.context()));
      } else if (value.is<List>()) {
        rendered.set(name, render_list(value));
      } else {
        rendered.set(name, render_item(value));
      }
    }
    co_return rendered;
  }

 private:
  Value render_item(const Value& item) {
    if (!item.is<Text>()) return item;
    if (own_texts_) return texts_.render(item.as<Text>());
    return self_.call("_render_template", item, texts_.context());
  }

  List render_list(const Value& items) {
    const List rendered;
    for (const Value& item : List::from(items)) rendered.append(render_item(item));
    return rendered;
  }

  const Engine& self_;
  Renderer texts_;
  bool own_texts_;
  bool own_maps_;
};

}  // namespace

Value render_template(const Engine&, const Value& text, const Value& context) {
  return text ? Renderer(context).render(text.as<Text>()) : text;
}

Map render_params(const Engine& self, const Value& params, const Value& context) {
  return ParamsRenderer(self, context).render_map(params).run();
}

}  // namespace orvalle::flow_runner
