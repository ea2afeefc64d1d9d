#include "core/flow_runner/printed_size.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "support/containers.hpp"
#include "support/errors.hpp"
#include "support/scope.hpp"
#include "support/text.hpp"
#include "support/unicode.hpp"

namespace orvalle::flow_runner {
namespace {

// Comparisons rather than divisions: a list of numbers may be long.
double decimal_digits(std::uint64_t number) {
  double count = 1;
  for (std::uint64_t power = 10; number >= power && count < 20; power *= 10) ++count;
  return count;
}

// A list, tuple, dict or deque met again inside itself prints as "[...]", "(...)" or "{...}".
constexpr double kCycle = 5;

constexpr std::size_t kNoCycle = std::numeric_limits<std::size_t>::max();

// Shorter texts are counted again rather than looked up.
constexpr std::size_t kWorthKeeping = 64;

double separators(std::size_t count) {
  return count > 1 ? 2.0 * static_cast<double>(count - 1) : 0;
}

// How a character outside a quoted text's own set is escaped: \xhh, \uhhhh or \Uhhhhhhhh.
double escape_width(char32_t c) { return c <= 0xFF ? 4 : c <= 0xFFFF ? 6 : 10; }

double quoted_width(char32_t c, Form form) {
  if (c == '\\' || c == '\t' || c == '\n' || c == '\r') return 2;
  if (c < 0x80) return c < 0x20 || c == 0x7F ? 4 : 1;
  if (form == Form::ascii) return escape_width(c);
  return unicode::is_printable(c) ? 1 : escape_width(c);
}

// repr() and ascii() of a text. Single quotes are used, and escaped, unless only they appear.
double quoted_size(const Text& text, Form form) {
  return text.code_points().visit([form](auto units) {
    double size = 2;
    std::size_t singles = 0;
    bool doubles = false;
    for (const char32_t c : units) {
      singles += c == '\'';
      doubles = doubles || c == '"';
      size += quoted_width(c, form);
    }
    return doubles ? size + static_cast<double>(singles) : size;
  });
}

// The digits of an integer, and whether it is negative: read once, since a list may hold many.
std::pair<double, bool> digits_and_sign(const Value& integer, int bits_per_digit) {
  const auto number = integer.as<std::int64_t>();
  constexpr auto kLow = std::numeric_limits<std::int64_t>::min();
  constexpr auto kHigh = std::numeric_limits<std::int64_t>::max();
  if (number != kLow && number != kHigh) {
    const auto magnitude = static_cast<std::uint64_t>(number < 0 ? -number : number);
    if (!bits_per_digit) return {decimal_digits(magnitude), number < 0};
    const int bits = std::max(1, static_cast<int>(std::bit_width(magnitude)));
    return {(bits + bits_per_digit - 1) / bits_per_digit, number < 0};
  }
  // int's own, which a subclass cannot replace
  const auto bits = builtin("int").attr("bit_length")(integer).as<double>();
  if (bits_per_digit) return {std::ceil(bits / bits_per_digit), number < 0};
  return {std::floor(bits * std::log10(2.0)) + 1, number < 0};  // at most one too many
}

// A text in `form`.
double text_size(const Text& text, Form form) {
  return form == Form::str ? static_cast<double>(text.size()) : quoted_size(text, form);
}

// An int in decimal, with its sign.
double decimal_size(const Value& integer) {
  const auto [digits, negative] = digits_and_sign(integer, 0);
  return digits + negative;
}

double printed(const Value& value, Form form) {
  if (form == Form::str) return static_cast<double>(value.str().size());
  if (form == Form::repr) return static_cast<double>(value.repr().size());
  return static_cast<double>(builtin("ascii")(value).as<Text>().size());
}

// A namedtuple's format less its "%r"s.
double fixed_part(const Text& format) {
  return static_cast<double>(format.size()) - 2.0 * static_cast<double>(format.count("%r"));
}

}  // namespace

double digit_count(const Value& integer, int bits_per_digit) {
  return digits_and_sign(integer, bits_per_digit).first;
}

// repr() of bytes: b'...', with the same choice of quotes as a text. A bytearray's escapes its
// single quotes whichever it chose.
double quoted_size(std::string_view bytes, bool of_array) {
  const bool doubles = bytes.find('"') != std::string_view::npos;
  const char quote = of_array || doubles || bytes.find('\'') == std::string_view::npos ? '\'' : '"';
  double size = 3;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == quote || c == '\\' || c == '\t' || c == '\n' || c == '\r') {
      size += 2;
    } else {
      size += c < 0x20 || c >= 0x7F ? 4 : 1;
    }
  }
  return size;
}

// One call of `of` or `of_items`: what it learnt of objects and types is forgotten at its end,
// since the values that it measured may change before the next.
class PrintedSize::Call {
 public:
  explicit Call(const PrintedSize& sizes) : sizes_(sizes) { ++sizes_.calls_; }
  ~Call() {
    if (--sizes_.calls_ > 0) return;
    sizes_.known_.clear();
    sizes_.printings_.forget();
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

 private:
  const PrintedSize& sizes_;
};

PrintedSize::PrintedSize()
    : dict_(builtin("dict")), set_(builtin("set")), int_(builtin("int")), str_(builtin("str")) {}

double PrintedSize::of(const Value& value, Form form, double limit) const {
  const Call call(*this);
  return measure(value, form, limit);
}

double PrintedSize::of_items(const Value& sequence, double limit) const {
  const Call call(*this);
  Printing printing = printings_.of(sequence);
  if (printing.shape == Shape::deque) printing.shape = Shape::list;
  if (printing.shape == Shape::named_tuple) printing.shape = Shape::tuple;
  return natively(sequence, printing, Form::repr, limit);
}

double PrintedSize::measure(const Value& value, Form form, double limit) const {
  if (value.is_none()) return 4;
  if (value.is_bool()) return value.as<bool>() ? 4 : 5;
  if (value.is_float()) return printed(value, form);  // short, or its own to say
  const Value type = value.type();
  if (type.same_as(int_)) return decimal_size(value);
  if (type.same_as(str_)) {
    const Text text = value.as<Text>();
    if (text.size() < kWorthKeeping) return text_size(text, form);
  }

  const std::uint64_t key = value.id() + static_cast<std::uint64_t>(form);  // ids are aligned
  if (const auto found = known_.find(key); found != known_.end()) return found->second.size;
  const std::size_t depth = open_.size();
  const std::size_t outer = std::exchange(outermost_cycle_, kNoCycle);
  const double size = measure_anew(value, form, limit);
  // Met again inside itself or inside a container that holds it, it would print otherwise
  // elsewhere; a count cut short at the limit is not its size.
  const bool is_its_own = outermost_cycle_ > depth;
  outermost_cycle_ = std::min(outer, outermost_cycle_);
  if (is_its_own && size <= limit) known_.emplace(key, Known{value, size});
  return size;
}

double PrintedSize::measure_anew(const Value& value, Form form, double limit) const {
  const Printing& printing = printings_.of(value);
  if (printing.shape == Shape::other) return printed(value, form);
  const double size = natively(value, printing, form, limit);
  const bool is_replaced = form == Form::str ? printing.own_str : printing.own_repr;
  // Its own code may well print all of what its base prints, so it is not run when that is too
  // much: then the value counts as too large, even if its own printing might have been short.
  if (!is_replaced || size > limit) return size;
  return printed(value, form);
}

double PrintedSize::natively(const Value& value, const Printing& printing, Form form,
                             double limit) const {
  switch (printing.shape) {
    case Shape::text:
      return text_size(value.as<Text>(), form);
    case Shape::bytes:
      return quoted_size(value.as<Bytes>().view(), false);
    case Shape::byte_array:  // Name(b'...')
      return value.type_name().size() + 2 + quoted_size(value.as<ByteArray>().view(), true);
    case Shape::integer:
      return decimal_size(value);
    default:
      return of_container(value, printing, form, limit);
  }
}

double PrintedSize::of_container(const Value& value, const Printing& printing, Form form,
                                 double limit) const {
  // A namedtuple enters no cycle of its own: what holds it again is a container that does.
  if (printing.shape != Shape::named_tuple) {
    for (std::size_t at = 0; at < open_.size(); ++at) {
      if (!open_[at].same_as(value)) continue;
      outermost_cycle_ = std::min(outermost_cycle_, at);
      return of_cycle(value, printing, form, limit);
    }
  }
  const RecursionGuard depth;
  open_.push_back(value);
  const Finally close([&] { open_.pop_back(); });

  const Form inner = form == Form::ascii ? Form::ascii : Form::repr;
  const auto name = [&] { return static_cast<double>(value.type_name().size()); };
  // The items as the base class holds them, whatever the class's own iteration says.
  const auto held = [&] {
    return value.type().same_as(printing.base) ? value : printing.base.attr("__iter__")(value);
  };
  std::size_t count = 0;
  switch (printing.shape) {
    case Shape::list:
      return 2 + of_sequence(held(), inner, limit - 2, &count);
    case Shape::tuple: {
      const double items = of_sequence(held(), inner, limit - 2, &count);
      return count == 1 ? 3 + items : 2 + items;  // (1,)
    }
    case Shape::named_tuple: {  // Name(x=1, y=2)
      const double fixed = name() + fixed_part(printing.format.as<Text>());
      const double items = of_sequence(held(), inner, limit - fixed, &count);
      return fixed + items - separators(count);
    }
    case Shape::dict:
      return of_dict(value, printing, inner, limit);
    case Shape::default_dict: {  // Name(factory, {k: v})
      const double factory = of_factory(value, printing, inner, limit);
      return name() + factory + 4 + of_dict(value, printing, inner, limit - factory);
    }
    case Shape::ordered_dict: {  // Name({k: v}), from its keys as they are read in Python
      if (dict_.attr("__len__")(value).as<std::size_t>() == 0) return name() + 2;
      std::vector<Entry> entries;
      for (const Value& key : value.call("keys")) entries.emplace_back(key, value[key]);
      return name() + 2 + of_entries(entries, inner, limit);
    }
    case Shape::counter:  // Name({k: v}), from its items() as its __repr__ reads them
      if (!value) return name() + 2;
      return name() + 2 + of_entries(value.items(), inner, limit);
    case Shape::set: {  // {1, 2}, Name({1, 2}), Name(); its items as its iteration gives them
      if (printing.base.attr("__len__")(value).as<std::size_t>() == 0) return name() + 2;
      const double items = 2 + of_sequence(value, inner, limit - 2, &count);
      return value.type().same_as(set_) ? items : name() + 2 + items;
    }
    case Shape::deque: {  // Name([1, 2]), Name([1, 2], maxlen=3)
      const double items = name() + 4 + of_sequence(value, inner, limit, &count);
      const Value most = printing.base.attr("maxlen").call("__get__", value);
      return most.is_none() ? items : items + 9 + digit_count(most);
    }
    default:
      return printed(value, form);
  }
}

double PrintedSize::of_cycle(const Value& value, const Printing& printing, Form form,
                             double limit) const {
  switch (printing.shape) {
    case Shape::ordered_dict:
      return 3;  // ...
    case Shape::set:
    case Shape::counter:  // whose own printing would recurse until Python stopped it
      return static_cast<double>(value.type_name().size()) + 5;  // Name(...)
    case Shape::default_dict:                                    // Name(factory, {...})
      return static_cast<double>(value.type_name().size()) +
             of_factory(value, printing, form, limit) + 9;
    default:
      return kCycle;
  }
}

// A defaultdict's factory, "..." when it is being printed already.
double PrintedSize::of_factory(const Value& value, const Printing& printing, Form form,
                               double limit) const {
  const Value factory = printing.base.attr("default_factory").call("__get__", value);
  if (factory.is_none()) return 4;
  const auto is_open = [&](const Value& open) { return open.same_as(factory); };
  return std::ranges::any_of(open_, is_open) ? 3 : measure(factory, form, limit);
}

double PrintedSize::of_sequence(const Value& items, Form form, double limit,
                                std::size_t* count) const {
  double size = 0;
  for (const Value& item : items) {
    size += measure(item, form, limit - size) + (*count ? 2 : 0);
    ++*count;
    if (size > limit) break;
  }
  return size;
}

// A dict's items as dict's own printing reads them, past any iteration of a subclass's.
double PrintedSize::of_dict(const Value& value, const Printing& printing, Form form,
                            double limit) const {
  if (value.type().same_as(printing.base)) return of_entries(value.items(), form, limit);
  std::vector<Entry> entries;
  for (const Value& pair : List::from(dict_.attr("items")(value))) {
    entries.emplace_back(pair[0], pair[1]);
  }
  return of_entries(entries, form, limit);
}

// {k: v, ...}
double PrintedSize::of_entries(const std::vector<Entry>& entries, Form form, double limit) const {
  double size = 2 + separators(entries.size());
  for (const auto& [key, value] : entries) {
    size += measure(key, form, limit - size) + 2;
    size += measure(value, form, limit - size);
    if (size > limit) break;
  }
  return size;
}

}  // namespace orvalle::flow_runner
