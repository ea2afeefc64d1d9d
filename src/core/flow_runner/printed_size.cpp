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

bool is_container(Shape shape) {
  switch (shape) {
    case Shape::other:
    case Shape::text:
    case Shape::bytes:
    case Shape::byte_array:
    case Shape::integer:
      return false;
    default:
      return true;
  }
}

// A value that is not a container, counted from its contents where its type is known.
double leaf_size(const Value& value, Shape shape, Form form) {
  switch (shape) {
    case Shape::text:
      return text_size(value.as<Text>(), form);
    case Shape::bytes:
      return flow_runner::quoted_size(value.as<Bytes>().view(), false);
    case Shape::byte_array:  // Name(b'...')
      return value.type_name().size() + 2 +
             flow_runner::quoted_size(value.as<ByteArray>().view(), true);
    case Shape::integer:
      return decimal_size(value);
    default:
      return printed(value, form);
  }
}

// The size of a value that its base prints as `size`. Its own code may well print all of what its
// base prints, so it is not run when that is too much: then the value counts as too large, even if
// its own printing might have been short.
double as_printed(const Value& value, const Printing& printing, Form form, double size,
                  double limit) {
  const bool is_replaced = form == Form::str ? printing.own_str : printing.own_repr;
  return is_replaced && size <= limit ? printed(value, form) : size;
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

// What a container prints around its items, and which items those are.
struct PrintedSize::Layout {
  Shape shape;
  double before = 0;  // what it prints before its items, or all of it when there are none
  double after = 0;   // and after them
  double room = 0;    // the limit for the items
  Value items;        // a sequence's items, as its printing reads them
  std::optional<std::vector<Entry>> entries;  // or a mapping's, {k: v, ...}
  bool has_factory = false;  // a defaultdict's factory comes first, and takes from the room

  bool is_empty() const { return items.is_none() && !entries; }

  double total(double of_items, std::size_t count) const {
    double size = before + of_items + after;
    if (shape == Shape::tuple && count == 1) ++size;             // (1,)
    if (shape == Shape::named_tuple) size -= separators(count);  // in its format already
    return size;
  }
};

PrintedSize::PrintedSize()
    : dict_(builtin("dict")), set_(builtin("set")), int_(builtin("int")), str_(builtin("str")) {}

double PrintedSize::of(const Value& value, Form form, double limit) const {
  const Call call(*this);
  return measure(value, form, limit).run();
}

double PrintedSize::of_items(const Value& sequence, double limit) const {
  const Call call(*this);
  Printing printing = printings_.of(sequence);
  if (printing.shape == Shape::deque) printing.shape = Shape::list;
  if (printing.shape == Shape::named_tuple) printing.shape = Shape::tuple;
  if (!is_container(printing.shape)) return leaf_size(sequence, printing.shape, Form::repr);
  return of_container(sequence, printing, Form::repr, limit, Counting::as_items).run();
}

// The sizes found without counting parts, and those known already in this call.
std::optional<double> PrintedSize::at_once(const Value& value, Form form) const {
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
  return std::nullopt;
}

Recursion<double> PrintedSize::measure(const Value& value, Form form, double limit) const {
  if (const std::optional<double> size = at_once(value, form)) return *size;
  const Printing& printing = printings_.of(value);
  if (is_container(printing.shape)) {
    return of_container(value, printing, form, limit, Counting::as_itself);
  }
  const double size =
      as_printed(value, printing, form, leaf_size(value, printing.shape, form), limit);
  if (size <= limit) remember(value, form, size);
  return size;
}

// A level of the walk. Met again inside itself or inside a container that holds it, a container
// prints otherwise elsewhere, so its size is kept only where no cycle led out of it; and a count
// cut short at the limit is not its size.
Recursion<double> PrintedSize::of_container(Value value, Printing printing, Form form, double limit,
                                            Counting counting) const {
  const std::size_t depth = open_.size();
  const std::size_t outer = std::exchange(outermost_cycle_, kNoCycle);
  double size = 0;
  if (const std::optional<std::size_t> at = open_at(value, printing)) {
    outermost_cycle_ = std::min(outermost_cycle_, *at);
    size = of_cycle(value, printing);
    if (printing.shape == Shape::default_dict) {  // Name(factory, {...})
      const double factory = co_await of_factory(value, printing, form, limit);
      size += factory;
    }
  } else {
    open_.push_back(value);
    const Finally close([&] { open_.pop_back(); });
    const Form inner = form == Form::ascii ? Form::ascii : Form::repr;
    Layout layout = layout_of(value, printing, limit);
    if (layout.has_factory) {
      const double factory = co_await of_factory(value, printing, inner, limit);
      layout.before += factory;
      layout.room -= factory;
    }
    double items = layout.entries ? 2 + separators(layout.entries->size()) : 0;
    std::size_t count = 0;
    if (layout.entries) {
      for (const auto& [key, item] : *layout.entries) {
        const double key_size = co_await measure(key, inner, layout.room - items);
        items += key_size + 2;
        const double item_size = co_await measure(item, inner, layout.room - items);
        items += item_size;
        if (items > layout.room) break;
      }
    } else if (!layout.is_empty()) {
      for (const Value& item : layout.items) {
        const double item_size = co_await measure(item, inner, layout.room - items);
        items += item_size + (count ? 2 : 0);
        ++count;
        if (items > layout.room) break;
      }
    }
    size = layout.total(items, count);
  }
  const bool is_its_own = outermost_cycle_ > depth;
  outermost_cycle_ = std::min(outer, outermost_cycle_);
  if (counting == Counting::as_items) co_return size;
  size = as_printed(value, printing, form, size, limit);
  if (is_its_own && size <= limit) remember(value, form, size);
  co_return size;
}

// Where the container is being counted already, if it is. A namedtuple enters no cycle of its
// own: what holds it again is a container that does.
std::optional<std::size_t> PrintedSize::open_at(const Value& value,
                                                const Printing& printing) const {
  if (printing.shape == Shape::named_tuple) return std::nullopt;
  for (std::size_t at = 0; at < open_.size(); ++at) {
    if (open_[at].same_as(value)) return at;
  }
  return std::nullopt;
}

// A container met again inside itself, but for a defaultdict's factory.
double PrintedSize::of_cycle(const Value& value, const Printing& printing) const {
  switch (printing.shape) {
    case Shape::ordered_dict:
      return 3;  // ...
    case Shape::set:
    case Shape::counter:  // whose own printing would recurse until Python stopped it
      return static_cast<double>(value.type_name().size()) + 5;  // Name(...)
    case Shape::default_dict:                                    // Name(factory, {...})
      return static_cast<double>(value.type_name().size()) + 9;
    default:
      return kCycle;
  }
}

// A defaultdict's factory, "..." when it is being printed already.
Recursion<double> PrintedSize::of_factory(const Value& value, const Printing& printing, Form form,
                                          double limit) const {
  const Value factory = printing.base.attr("default_factory").call("__get__", value);
  if (factory.is_none()) return 4.0;
  const auto is_open = [&](const Value& open) { return open.same_as(factory); };
  if (std::ranges::any_of(open_, is_open)) return 3.0;
  return measure(factory, form, limit);
}

PrintedSize::Layout PrintedSize::layout_of(const Value& value, const Printing& printing,
                                           double limit) const {
  const auto name = [&] { return static_cast<double>(value.type_name().size()); };
  // The items as the base class holds them, whatever the class's own iteration says.
  const auto held = [&] {
    return value.type().same_as(printing.base) ? value : printing.base.attr("__iter__")(value);
  };
  Layout layout{.shape = printing.shape, .room = limit};
  switch (printing.shape) {
    case Shape::list:
    case Shape::tuple:
      layout.before = 2;
      layout.room = limit - 2;
      layout.items = held();
      break;
    case Shape::named_tuple:  // Name(x=1, y=2)
      layout.before = name() + fixed_part(printing.format.as<Text>());
      layout.room = limit - layout.before;
      layout.items = held();
      break;
    case Shape::dict:
      layout.entries = dict_entries(value, printing);
      break;
    case Shape::default_dict:  // Name(factory, {k: v})
      layout.before = name() + 4;
      layout.has_factory = true;
      layout.entries = dict_entries(value, printing);
      break;
    case Shape::ordered_dict:  // Name({k: v}), from its keys as they are read in Python
      layout.before = name() + 2;
      if (dict_.attr("__len__")(value).as<std::size_t>() == 0) break;
      layout.entries.emplace();
      for (const Value& key : value.call("keys")) layout.entries->emplace_back(key, value[key]);
      break;
    case Shape::counter:  // Name({k: v}), from its items() as its __repr__ reads them
      layout.before = name() + 2;
      if (value) layout.entries = value.items();
      break;
    case Shape::set:  // {1, 2}, Name({1, 2}), Name(); its items as its iteration gives them
      if (printing.base.attr("__len__")(value).as<std::size_t>() == 0) {
        layout.before = name() + 2;
        break;
      }
      layout.before = value.type().same_as(set_) ? 2 : name() + 4;
      layout.room = limit - 2;
      layout.items = value;
      break;
    case Shape::deque: {  // Name([1, 2]), Name([1, 2], maxlen=3)
      layout.before = name() + 4;
      layout.items = value;
      const Value most = printing.base.attr("maxlen").call("__get__", value);
      if (!most.is_none()) layout.after = 9 + digit_count(most);
      break;
    }
    default:
      break;
  }
  return layout;
}

// A dict's items as dict's own printing reads them, past any iteration of a subclass's.
std::vector<Entry> PrintedSize::dict_entries(const Value& value, const Printing& printing) const {
  if (value.type().same_as(printing.base)) return value.items();
  std::vector<Entry> entries;
  for (const Value& pair : List::from(dict_.attr("items")(value))) {
    entries.emplace_back(pair[0], pair[1]);
  }
  return entries;
}

void PrintedSize::remember(const Value& value, Form form, double size) const {
  known_.emplace(value.id() + static_cast<std::uint64_t>(form), Known{value, size});
}

}  // namespace orvalle::flow_runner
