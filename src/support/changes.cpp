#include "support/changes.hpp"

#include <algorithm>
#include <unordered_map>

#include "support/cpython.hpp"
#include "support/text.hpp"

namespace orvalle {

// No reference is held to what is watched, only its address. A dict tells of its end. A class
// tells of it too while it keeps the version tag that watching it gave it: the collector clears a
// class before it frees it, and that gives up the tag. So while nothing has been told, each address
// is still that of what was watched, and only the objects whose attributes were read, values of a
// watched map, are ever looked at.
struct detail::ChangeObserver {
  // An object whose attribute was read, with the class and the dict that decided it. It holds the
  // dict in the slot at `dict_offset` from its start, which its class fixes.
  struct Read {
    const PyObject* object;
    const PyTypeObject* type;
    const PyObject* dict;
    std::ptrdiff_t dict_offset;

    // Whether the object, which must be alive, has them still: nothing tells of a new class or of
    // a new dict while the old one lives on elsewhere.
    bool unchanged() const noexcept {
      if (object->ob_type != type) return false;
      const char* const start = reinterpret_cast<const char*>(object);
      return *reinterpret_cast<PyObject* const*>(start + dict_offset) == dict;
    }
  };

  std::uint64_t serial = 0;  // told apart from any earlier observer at the same address
  bool changed = false;
  std::vector<const PyObject*> watched;
  std::vector<Read> read;
  // The last type found to look `plain_name` up plainly, with its version tag, which a class that
  // came later to the same address would not have.
  const PyObject* plain_type = nullptr;
  unsigned int plain_version = 0;
  Value plain_name;  // a str, which refers to nothing
};

namespace {

using Observer = detail::ChangeObserver;

std::uint64_t next_serial() {
  static std::uint64_t serial = 0;  // only the holder of the GIL counts
  return ++serial;
}

// Who watches what, for the watchers of this shared object. Only the holder of the GIL touches it,
// and no Python code runs while it does. It is never destroyed: dicts end, and tell of it, until
// the interpreter itself has gone.
using Observers = std::unordered_multimap<const PyObject*, Observer*>;

Observers& observers() {
  static auto* const observers = new Observers;
  return *observers;
}

// A changed object is forgotten: its next change can concern nobody who is watching now.
void tell_of_change(const PyObject* object) noexcept {
  const auto [first, last] = observers().equal_range(object);
  for (auto entry = first; entry != last; ++entry) entry->second->changed = true;
  observers().erase(first, last);
}

int on_dict_event(PyDict_WatchEvent, PyObject* dict, PyObject*, PyObject*) {
  tell_of_change(dict);
  return 0;
}

int on_type_change(PyTypeObject* type) {
  tell_of_change(reinterpret_cast<PyObject*>(type));
  return 0;
}

// A watcher's number, or -1 when the interpreter has none to spare.
int granted(int watcher) {
  if (watcher < 0) PyErr_Clear();
  return watcher;
}

int dict_watcher() {
  static const int watcher = granted(PyDict_AddWatcher(on_dict_event));
  return watcher;
}

int type_watcher() {
  static const int watcher = granted(PyType_AddWatcher(on_type_change));
  return watcher;
}

// Any API failure here means only that the object goes unwatched.
bool succeeded(int status) {
  if (status < 0) PyErr_Clear();
  return status >= 0;
}

// An object in `watched` that never made it into the table is passed over at the end.
void observe(Observer& observer, const PyObject* object) {
  observer.watched.push_back(object);
  observers().emplace(object, &observer);
}

void stop_observing(Observer& observer) noexcept {
  for (const PyObject* object : observer.watched) {
    const auto [first, last] = observers().equal_range(object);
    const auto entry =
        std::find_if(first, last, [&](const auto& e) { return e.second == &observer; });
    if (entry != last) observers().erase(entry);
  }
}

bool watch_dict(Observer& observer, PyObject* dict) {
  const int watcher = dict_watcher();
  if (watcher < 0 || !succeeded(PyDict_Watch(watcher, dict))) return false;
  observe(observer, dict);
  return true;
}

// A type tells of a change only while it has a version tag, which it can run out of.
bool watch_type(Observer& observer, PyTypeObject* type) {
  const int watcher = type_watcher();
  PyObject* const object = reinterpret_cast<PyObject*>(type);
  if (watcher < 0 || !succeeded(PyType_Watch(watcher, object))) return false;
  if (!PyUnstable_Type_AssignVersionTag(type)) return false;
  observe(observer, object);
  return true;
}

// Whether reading `name` from an instance of `type` gives the entry of the instance's dict when it
// has one: the lookup is the ordinary one, and what the type holds under the name, if anything,
// is no data descriptor and can never become one, its class being immutable. The namespaces'
// lookups can run Python code (the `__eq__` of a key with the name's hash), which may change the
// type: it must be watched before this is asked.
bool looks_up_plainly(PyTypeObject* type, PyObject* name) {
  if (type->tp_getattro != PyObject_GenericGetAttr || !type->tp_mro) return false;
  const Value ancestors = Value::borrow(type->tp_mro);
  for (Py_ssize_t index = 0; index < PyTuple_GET_SIZE(ancestors.ptr()); ++index) {
    PyObject* const ancestor = PyTuple_GET_ITEM(ancestors.ptr(), index);
    PyObject* const namespace_ = PyType_GetDict(reinterpret_cast<PyTypeObject*>(ancestor));
    if (!namespace_) return false;
    const Value held = Value::own(namespace_);
    if (PyObject* const found = PyDict_GetItemWithError(namespace_, name)) {
      const PyTypeObject* const kind = Py_TYPE(found);
      return !kind->tp_descr_set && (kind->tp_flags & Py_TPFLAGS_IMMUTABLETYPE);
    }
    if (PyErr_Occurred()) cpython::throw_pending();
  }
  return true;
}

bool knows_plain(const Observer& observer, const PyTypeObject* type, const Text& name) {
  return observer.plain_type == reinterpret_cast<const PyObject*>(type) &&
         observer.plain_version == type->tp_version_tag && observer.plain_name.same_as(name);
}

// Whether the type, now watched, looks `name` up plainly.
bool watch_plain_type(Observer& observer, PyTypeObject* type, const Text& name) {
  if (knows_plain(observer, type, name)) return true;
  if (!watch_type(observer, type) || !looks_up_plainly(type, name.ptr()) || observer.changed) {
    return false;
  }
  if (PyUnicode_CheckExact(name.ptr())) {
    observer.plain_type = reinterpret_cast<PyObject*>(type);
    observer.plain_version = type->tp_version_tag;
    observer.plain_name = name;
  }
  return true;
}

// The object's dict as attribute lookup finds it, made from the inline values first if the object
// keeps its attributes so, with the class that it had when the read began. None when it has no
// dict.
std::optional<Observer::Read> dict_of(PyObject* object, const PyTypeObject* type) {
  PyObject** const slot = _PyObject_GetDictPtr(object);  // which clears any error of its own
  if (!slot || !*slot) return std::nullopt;
  return Observer::Read{
      .object = object,
      .type = type,
      .dict = *slot,
      .dict_offset = reinterpret_cast<char*>(slot) - reinterpret_cast<char*>(object)};
}

// The attribute, when its lookup rests on nothing but the object's dict and its type. Each is
// watched before it is read, as reading either can run Python code, whose changes must count; and
// once the last of that code has run, the object must still have that type and that dict, which
// it must keep from then on.
std::optional<Value> watched_attribute(Observer& observer, const Value& object, const Text& name) {
  PyTypeObject* const type = Py_TYPE(object.ptr());
  if (!watch_plain_type(observer, type, name)) return std::nullopt;
  const std::optional<Observer::Read> read = dict_of(object.ptr(), type);
  if (!read) return std::nullopt;
  const Value dict = Value::borrow(const_cast<PyObject*>(read->dict));
  if (!watch_dict(observer, dict.ptr())) return std::nullopt;
  PyObject* const value = PyDict_GetItemWithError(dict.ptr(), name.ptr());
  if (!value) {
    if (PyErr_Occurred()) cpython::throw_pending();
    return std::nullopt;  // the type decides alone, and not always alike
  }
  Value found = Value::borrow(value);
  if (observer.changed || !read->unchanged()) return std::nullopt;
  observer.read.push_back(*read);
  return found;
}

// A change told, or found and kept, which asks for no look at the objects read.
bool known_changed(const Observer* observer) noexcept { return !observer || observer->changed; }

}  // namespace

ChangeWatch::ChangeWatch() : observer_(std::make_unique<Observer>()) {
  observer_->serial = next_serial();
}

ChangeWatch::~ChangeWatch() {
  if (observer_) stop_observing(*observer_);
}

ChangeWatch::ChangeWatch(ChangeWatch&& other) noexcept = default;

ChangeWatch& ChangeWatch::operator=(ChangeWatch&& other) noexcept {
  if (this != &other) {
    if (observer_) stop_observing(*observer_);
    observer_ = std::move(other.observer_);
  }
  return *this;
}

void ChangeWatch::add(const Map& map) {
  if (known_changed(observer_.get())) return;
  if (!PyDict_CheckExact(map.ptr()) || !watch_dict(*observer_, map.ptr())) give_up();
}

std::vector<Entry> ChangeWatch::read_attributes(const Map& map, const Text& name) {
  add(map);
  if (!known_changed(observer_.get())) observer_->read.reserve(observer_->read.size() + map.size());
  std::vector<Entry> read;
  for (auto& [key, value] : map.items()) {  // a snapshot, which keeps each value alive meanwhile
    Value attribute = read_attribute(value, name);
    read.emplace_back(std::move(key), std::move(attribute));
  }
  return read;
}

Value ChangeWatch::read_attribute(const Value& object, const Text& name) {
  if (!known_changed(observer_.get())) {
    if (std::optional<Value> value = watched_attribute(*observer_, object, name)) return *value;
    give_up();
  }
  return object.attr(name);
}

void ChangeWatch::give_up() noexcept {
  if (observer_) observer_->changed = true;
}

bool ChangeWatch::changed() const noexcept {
  if (known_changed(observer_.get())) return true;
  observer_->changed = !std::ranges::all_of(observer_->read, &Observer::Read::unchanged);
  return observer_->changed;
}

Borrowed ChangeWatch::borrow(const Value& object) const noexcept {
  Borrowed borrowed;
  if (observer_) borrowed.watch_ = observer_->serial;
  borrowed.object_ = object.ptr();
  return borrowed;
}

std::optional<std::vector<Value>> ChangeWatch::recall(std::span<const Borrowed> borrowed) const {
  if (changed()) return std::nullopt;
  std::vector<Value> objects;
  objects.reserve(borrowed.size());
  for (const Borrowed& one : borrowed) {
    if (one.watch_ != observer_->serial) return std::nullopt;
    objects.push_back(
        Value::borrow(const_cast<PyObject*>(static_cast<const PyObject*>(one.object_))));
  }
  return objects;
}

}  // namespace orvalle
