// ChangeWatch: whether any of some dicts and types has changed since it began to watch them, told
// in constant time, so that what was derived from them can be kept until then.
//
//   ChangeWatch watch;
//   watch.add(map);  // before the map is read, so that a change during the read counts
//   derived = derive(map);
//   ...
//   if (watch.changed()) ...  // derive again, with a new watch
//
// It rests on the interpreter's dict and type watchers. An interpreter has only eight of each for
// all its modules, so every shared object takes at most one of each kind, when it first needs it.
// When none is left, or when something cannot be watched, the watch counts as changed from then
// on: its user computes afresh each time, which is slower and never wrong.
#pragma once

#include <memory>

#include "support/containers.hpp"

namespace orvalle {

namespace detail {
struct ChangeObserver;
}

class ChangeWatch {
 public:
  ChangeWatch();  // watches nothing yet, so nothing has changed
  ~ChangeWatch();
  ChangeWatch(ChangeWatch&& other) noexcept;
  ChangeWatch& operator=(ChangeWatch&& other) noexcept;

  // Any change to the map's entries, and its end. The methods of a subclass of dict can give
  // something other than its entries, so one of those counts as changed.
  void add(const Map& map);

  // `object.<name>` as attribute lookup gives it. Watched when it is decided by the object's own
  // dict and its type alone: the type looks attributes up in the ordinary way, the dict holds the
  // name, and the type has no data descriptor of that name. A lookup that rests on anything else
  // counts as a change. Not seen: a new `__class__`, or a new `__dict__` while its predecessor
  // lives on elsewhere; nothing tells of those.
  Value read_attribute(const Value& object, const Text& name);

  // For a user who finds that what it derived rests on more than the watch can see.
  void give_up() noexcept;

  bool changed() const noexcept;

 private:
  std::unique_ptr<detail::ChangeObserver> observer_;
};

}  // namespace orvalle
