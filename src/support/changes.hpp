// ChangeWatch: whether any of some dicts, types and attributes has changed since it began to watch
// them, so that what was derived from them can be kept until then.
//
//   ChangeWatch watch;
//   watch.add(map);  // before the map is read, so that a change during the read counts
//   derived = derive(map);
//   ...
//   if (watch.changed()) ...  // derive again, with a new watch
//
// It rests on the interpreter's dict and type watchers, and on a look, at each question, at every
// object whose attributes it read: nothing tells of a new class or a new dict given to one. So the
// question takes time in proportion to those objects, and no other. An interpreter has only eight
// watchers of each kind for all its modules, so every shared object takes at most one of each,
// when it first needs it. When none is left, or when something cannot be watched, the watch counts
// as changed from then on: its user computes afresh each time, which is slower and never wrong.
//
// A watch holds no reference to what it watches, so a cache that keeps one hides nothing from the
// cycle collector. Nor need the cache hold the objects that it was made from: it can borrow them
// from the watch, which gives them back only while nothing has changed, when they are sure to be
// alive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "support/containers.hpp"

namespace orvalle {

namespace detail {
struct ChangeObserver;
}

// An object that a watch vouches for, held without a reference: it keeps the object neither alive
// nor out of the collector's sight.
class Borrowed {
 private:
  friend class ChangeWatch;
  std::uint64_t watch_ = 0;
  const void* object_ = nullptr;
};

class ChangeWatch {
 public:
  ChangeWatch();  // watches nothing yet, so nothing has changed
  ~ChangeWatch();
  ChangeWatch(ChangeWatch&& other) noexcept;
  ChangeWatch& operator=(ChangeWatch&& other) noexcept;

  // Any change to the map's entries, and its end. The methods of a subclass of dict can give
  // something other than its entries, so one of those counts as changed.
  void add(const Map& map);

  // The map, added, and then each of its keys with `value.<name>` as attribute lookup gives it, in
  // the map's order. An attribute is watched when it is decided by the value's own dict and its
  // type alone: the type looks attributes up in the ordinary way, the dict holds the name, and the
  // type has no data descriptor of that name. A lookup that rests on anything else counts as a
  // change, and so does any change made by Python code that the reads run (the `__eq__` of a key
  // in one of the dicts), or a new `__class__` or `__dict__` given to the value later. The values
  // are those of a watched map so that, while nothing has changed, they are sure to be alive for
  // `changed()` to look at.
  std::vector<Entry> read_attributes(const Map& map, const Text& name);

  // For a user who finds that what it derived rests on more than the watch can see.
  void give_up() noexcept;

  // In time linear in the number of attributes that `read_attributes` watched, and constant
  // beyond them: it compares each of those values with the class and the dict that it had, two
  // loads and two comparisons from a compact array. It runs no Python code and allocates nothing.
  // A change once found stays found.
  bool changed() const noexcept;

  // `object` without a reference. It must be one that the watched dicts keep alive for as long as
  // they do not change: one of those dicts, or a key or a value in one of them.
  Borrowed borrow(const Value& object) const noexcept;

  // The objects that this watch borrowed, in their order, while nothing has changed; nothing after
  // a change, nor if any of them was borrowed by another watch. One look at the watch serves all.
  std::optional<std::vector<Value>> recall(std::span<const Borrowed> borrowed) const;

 private:
  // Of a value of a map that `read_attributes` has added, so that `changed()` can look at it.
  Value read_attribute(const Value& object, const Text& name);

  std::unique_ptr<detail::ChangeObserver> observer_;
};

}  // namespace orvalle
