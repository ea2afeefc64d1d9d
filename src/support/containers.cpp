#include "support/containers.hpp"

#include "support/cpython.hpp"

namespace orvalle {

using cpython::check;

bool List::accepts(const Value& value) noexcept { return PyList_Check(value.ptr()); }

List::List() : Value(own(PyList_New(0))) {}

List::List(std::initializer_list<Value> items) : List() {
  for (const Value& item : items) append(item);
}

List List::from(const Value& iterable) { return own(PySequence_List(iterable.ptr())).as<List>(); }
void List::append(const Value& item) const { check(PyList_Append(ptr(), item.ptr())); }
void List::extend(const Value& iterable) const { call("extend", iterable); }

bool Map::accepts(const Value& value) noexcept { return PyDict_Check(value.ptr()); }
bool Map::is_plain(const Value& value) noexcept { return PyDict_CheckExact(value.ptr()); }

Map::Map() : Value(own(PyDict_New())) {}

Map::Map(std::initializer_list<Entry> entries) : Map() {
  for (const auto& [key, value] : entries) set(key, value);
}

Map Map::from(const Value& mapping) {
  return borrow(reinterpret_cast<PyObject*>(&PyDict_Type))(mapping).as<Map>();
}

std::optional<Value> Map::find(const Value& key) const {
  if (PyObject* found = PyDict_GetItemWithError(ptr(), key.ptr())) return borrow(found);
  if (PyErr_Occurred()) cpython::throw_pending();
  return std::nullopt;
}

Value Map::pop(const Value& key, const Value& fallback) const { return call("pop", key, fallback); }
void Map::update(const Value& mapping) const { call("update", mapping); }

Value tuple_from(const Value& iterable) { return Value::own(PySequence_Tuple(iterable.ptr())); }
Value set_from(const Value& iterable) { return Value::own(PySet_New(iterable.ptr())); }

}  // namespace orvalle
