#include "support/value.hpp"

#include <algorithm>
#include <cstring>

#include "support/containers.hpp"
#include "support/cpython.hpp"
#include "support/read_only_memory.hpp"
#include "support/text.hpp"
#include "support/threads.hpp"

namespace orvalle {
namespace {

using cpython::check;
using cpython::throw_pending;

Value decode(std::string_view utf8) {
  return Value::own(PyUnicode_DecodeUTF8(utf8.data(), std::ssize(utf8), "surrogatepass"));
}

// Keys, attribute names and keywords are C++ literals that come by again and again. A small cache,
// indexed by address and verified by content, saves making and hashing a string for each use. What
// it keeps is interned, as the compiler does with the names in Python source: an attribute look-up
// can then use the type's cache, and a keyword finds its parameter by identity. An interned text
// lasts as long as the process, so a text made at run time comes in as a std::string_view. A
// literal is known by its address alone, as read-only memory cannot change; any other address may
// hold another text by now, and is checked.
class LiteralTexts {
 public:
  // A new reference to the text of `utf8`.
  static PyObject* text_of(const char* utf8) {
    Slot& slot = slots_[static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(utf8)) *
                            0x9E3779B97F4A7C15 >>
                        (64 - kSlotBits)];
    if (slot.address == utf8 && (is_read_only_memory(utf8) || spells(slot.text, utf8))) {
      return Py_NewRef(slot.text);
    }
    return remember(slot, utf8);
  }

 private:
  static constexpr int kSlotBits = 11;
  static constexpr std::size_t kLongest = 64;
  struct Slot {
    const char* address;
    PyObject* text;  // ASCII without a NUL
  };

  // The same address can hold another text by now, one longer or shorter: the comparison stops at
  // the first difference, which is at the end of the shorter one at the latest.
  static bool spells(PyObject* text, const char* utf8) noexcept {
    const auto* const known = static_cast<const char*>(PyUnicode_DATA(text));
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    for (Py_ssize_t at = 0; at < length; ++at) {
      if (known[at] != utf8[at]) return false;
    }
    return utf8[length] == '\0';
  }

  [[gnu::noinline]] static PyObject* remember(Slot& slot, const char* utf8) {
    const std::string_view wanted(utf8);
    PyObject* text = decode(wanted).release();
    if (wanted.size() <= kLongest && PyUnicode_IS_ASCII(text)) {
      PyUnicode_InternInPlace(&text);
      Py_XSETREF(slot.text, Py_NewRef(text));
      slot.address = utf8;
    }
    return text;
  }

  static inline constinit std::array<Slot, std::size_t{1} << kSlotBits> slots_{};
};

Value invoke_with_keywords(const Value& callable, std::span<const Argument> arguments) {
  const List positional;
  const Map keywords;
  const auto add_keyword = [&](const Value& name, const Value& value) {
    if (!name.is<Text>()) throw TypeError("keywords must be strings");
    if (keywords.contains(name)) {
      throw TypeError(format("got multiple values for keyword argument '{}'", name.str()));
    }
    keywords.set(name, value);
  };
  for (const Argument& argument : arguments) {
    if (argument.kind == Argument::Kind::positional) {
      positional.append(argument.value);
    } else if (argument.kind == Argument::Kind::spread_positional) {
      positional.extend(argument.value);
    } else if (argument.kind == Argument::Kind::keyword) {
      add_keyword(argument.name, argument.value);
    } else {
      for (const auto& [name, value] : argument.value.items()) add_keyword(name, value);
    }
  }
  return Value::own(PyObject_Call(callable.ptr(), tuple_from(positional).ptr(), keywords.ptr()));
}

// A call's arguments as a vectorcall takes them, so that most calls from C++ need no list, dict or
// tuple: the positional ones, then the values of the keywords that `names` lists, with a place in
// front for the method's `self` or the callee's own use.
class VectorCall {
 public:
  static constexpr std::size_t kMost = 8;

  PyObject* const* arguments() noexcept { return slots_.data() + 1; }
  PyObject* const* with_self(PyObject* self) noexcept {
    slots_[0] = self;
    return slots_.data();
  }
  std::size_t count() const noexcept { return positional_ | PY_VECTORCALL_ARGUMENTS_OFFSET; }
  PyObject* names() const noexcept { return names_.is_none() ? nullptr : names_.ptr(); }

  // Nothing for a spread, or for more arguments than fit: those take the general way.
  friend std::optional<VectorCall> vector_call(std::span<const Argument> arguments);

 private:
  std::array<PyObject*, 1 + kMost> slots_{};
  std::size_t positional_ = 0;
  Value names_;
};

// The names of a call's keywords as a tuple, which is checked for repeats. They come from
// `"name"_a`, which only a string literal can give, so a call site passes the same addresses every
// time: a small cache keyed by them spares building and checking the tuple for each call. A hit is
// verified by content too, so that a name at a reused address can never find another's tuple.
Value keyword_names(std::span<const char* const> names) {
  constexpr int kSlotBits = 8;
  struct Slot {
    std::array<const char*, VectorCall::kMost> names{};
    PyObject* tuple = nullptr;  // kept for the life of the process, as the literals are
  };
  static Slot slots[1 << kSlotBits];

  std::uint64_t key = names.size();
  for (const char* name : names) {
    key = (key ^ reinterpret_cast<std::uintptr_t>(name)) * 0x9E3779B97F4A7C15;
  }
  Slot& slot = slots[key >> (64 - kSlotBits)];
  const auto same_names = [&] {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] != slot.names[i] ||
          (!is_read_only_memory(names[i]) &&
           PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(slot.tuple, i), names[i]) != 0)) {
        return false;
      }
    }
    return true;
  };
  if (slot.tuple && std::ssize(names) == PyTuple_GET_SIZE(slot.tuple) && same_names()) {
    return Value::borrow(slot.tuple);
  }

  Value tuple = Value::own(PyTuple_New(std::ssize(names)));
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (std::strcmp(names[j], names[i]) == 0) {
        throw TypeError(format("got multiple values for keyword argument '{}'", names[i]));
      }
    }
    PyTuple_SET_ITEM(tuple.ptr(), i, Value(names[i]).release());
  }
  std::ranges::copy(names, slot.names.begin());
  Py_XSETREF(slot.tuple, Py_NewRef(tuple.ptr()));
  return tuple;
}

std::optional<VectorCall> vector_call(std::span<const Argument> arguments) {
  if (arguments.size() > VectorCall::kMost) return std::nullopt;
  std::array<const char*, VectorCall::kMost> names{};
  std::array<PyObject*, VectorCall::kMost> values{};
  std::size_t keyword_count = 0;
  VectorCall call;
  for (const Argument& argument : arguments) {
    if (argument.kind == Argument::Kind::positional) {
      call.slots_[1 + call.positional_++] = argument.value.ptr();
    } else if (argument.kind == Argument::Kind::keyword) {
      names[keyword_count] = argument.name;
      values[keyword_count++] = argument.value.ptr();
    } else {
      return std::nullopt;
    }
  }
  if (keyword_count == 0) return call;

  call.names_ = keyword_names(std::span(names).first(keyword_count));
  std::ranges::copy_n(values.begin(), keyword_count, call.slots_.begin() + 1 + call.positional_);
  return call;
}

}  // namespace

// Marked once the text is had: a constructor that throws leaves nothing to unmark.
Value::Value(const char* utf8) : object_(utf8 ? LiteralTexts::text_of(utf8) : nullptr) { made(); }
Value::Value(std::string_view utf8) : Value(decode(utf8)) {}

Value Value::from_bool(bool flag) { return borrow(flag ? Py_True : Py_False); }
Value Value::from_signed(long long number) { return own(PyLong_FromLongLong(number)); }
Value Value::from_unsigned(unsigned long long number) {
  return own(PyLong_FromUnsignedLongLong(number));
}
Value Value::from_double(double number) { return own(PyFloat_FromDouble(number)); }

Value Value::new_list(std::span<const Value> items) {
  Value list = own(PyList_New(std::ssize(items)));
  Py_ssize_t index = 0;
  for (const Value& item : items) PyList_SET_ITEM(list.ptr(), index++, Py_NewRef(item.ptr()));
  return list;
}

Value Value::own(PyObject* result) {
  if (!result) throw_pending();
  Value value;
  if (result != Py_None) value.object_ = result;  // None is immortal: it has no count to keep
  return value;
}

Value Value::borrow(PyObject* object) noexcept {
  Value value;
  if (object != Py_None) value.object_ = Py_NewRef(object);
  return value;
}
PyObject* Value::ptr() const noexcept { return object_ ? object_ : Py_None; }
PyObject* Value::none_object() noexcept { return Py_None; }

void Value::note_made() const noexcept { detail::note_value_made(this); }

Value::Value(const Value& other) noexcept : object_(other.object_) {
  if (object_) Py_INCREF(object_);
  detail::note_value_made(this);
}

Value::Value(Value&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {
  detail::note_value_made(this);
}

Value& Value::operator=(const Value& other) & noexcept {
  if (other.object_) Py_INCREF(other.object_);
  if (PyObject* const old = std::exchange(object_, other.object_)) drop(old);
  return *this;
}

Value& Value::operator=(Value&& other) & noexcept {
  if (PyObject* const old = std::exchange(object_, std::exchange(other.object_, nullptr))) {
    drop(old);
  }
  return *this;
}

namespace {

[[gnu::noinline]] void let_go(const void* value, PyObject* object) noexcept {
  if (detail::note_value_gone(value, object)) return;  // its frame lets go of it later
  Value::drop(object);
}

}  // namespace

// Most Values that go hold nothing, having been moved from or held None: for them the test of
// the running frames is all there is to do.
Value::~Value() {
  if (PyObject* const object = std::exchange(object_, nullptr)) {
    let_go(this, object);
  } else {
    detail::note_value_gone(this, nullptr);
  }
}

bool detail::Unwound::keep(PyObject* object) noexcept {
  PyObject* const pending = PyErr_GetRaisedException();  // which a failure must leave alone
  if (!kept_) kept_ = PyList_New(0);
  const bool kept = kept_ && PyList_Append(kept_, object) == 0;
  PyErr_SetRaisedException(pending);  // and a failure's own error goes
  if (kept) Py_DECREF(object);        // the list holds it now, and it is alive
  return kept;
}

// As a Value on no frame's memory would let go of it.
void detail::Unwound::release_all() noexcept { Value::drop(std::exchange(kept_, nullptr)); }

void Value::drop(PyObject* object) noexcept {
  if (_Py_IsFinalizing()) [[unlikely]] {
    park_if_abandoned();
    if (!_PyThreadState_UncheckedGet()) return;  // the interpreter is gone, and the object with it
  }
  try {
    Py_DECREF(object);
  } catch (...) {  // only the end of this thread can unwind out of a finaliser
    park_if_abandoned();
  }
}

bool Value::is_bool() const noexcept { return PyBool_Check(ptr()); }
bool Value::is_int() const noexcept { return PyLong_Check(ptr()); }
bool Value::is_float() const noexcept { return PyFloat_Check(ptr()); }
bool Value::is_tuple() const noexcept { return PyTuple_Check(ptr()); }
std::uintptr_t Value::id() const noexcept { return reinterpret_cast<std::uintptr_t>(ptr()); }
bool Value::is_instance(const Value& type) const {
  return check(PyObject_IsInstance(ptr(), type.ptr()));
}
Value Value::type() const { return own(PyObject_Type(ptr())); }
Text Value::type_name() const { return own(PyType_GetName(Py_TYPE(ptr()))).as<Text>(); }

Value::operator bool() const { return object_ && check(PyObject_IsTrue(object_)); }
Text Value::str() const {
  return {Unchecked{}, PyUnicode_CheckExact(ptr()) ? *this : own(PyObject_Str(ptr()))};
}
Text Value::repr() const { return own(PyObject_Repr(ptr())).as<Text>(); }

std::int64_t Value::to_int() const {
  const long long number = PyLong_AsLongLong(own(PyNumber_Long(ptr())).ptr());
  if (number == -1 && PyErr_Occurred()) throw_pending();
  return number;
}

double Value::to_float() const { return own(PyNumber_Float(ptr())).as_real(); }

std::int64_t Value::as_index() const {
  const Py_ssize_t number = PyNumber_AsSsize_t(ptr(), nullptr);
  if (number == -1 && PyErr_Occurred()) throw_pending();
  return number;
}

double Value::as_real() const {
  const double number = PyFloat_AsDouble(ptr());
  if (number == -1.0 && PyErr_Occurred()) throw_pending();
  return number;
}

std::size_t Value::hash() const {
  const Py_hash_t hash = PyObject_Hash(ptr());
  if (hash == -1) throw_pending();
  return static_cast<std::size_t>(hash);
}

void Value::reject(const char* expected) const {
  throw TypeError(format("expected {}, not {}", expected, type_name()));
}

Value Value::attr(const Value& name) const { return own(PyObject_GetAttr(ptr(), name.ptr())); }
Value Value::attr(const Value& name, const Value& fallback) const {
  return find_attr(name).value_or(fallback);
}
std::optional<Value> Value::find_attr(const Value& name) const {
  PyObject* found = nullptr;
  if (check(_PyObject_LookupAttr(ptr(), name.ptr(), &found)) == 0) return std::nullopt;
  return own(found);
}
bool Value::has_attr(const Value& name) const { return find_attr(name).has_value(); }
void Value::set_attr(const Value& name, const Value& value) const {
  check(PyObject_SetAttr(ptr(), name.ptr(), value.ptr()));
}

Value Value::invoke(std::span<const Argument> arguments) const {
  if (std::optional<VectorCall> call = vector_call(arguments)) {
    return own(PyObject_Vectorcall(ptr(), call->arguments(), call->count(), call->names()));
  }
  return invoke_with_keywords(*this, arguments);
}

Value Value::invoke_method(const Value& name, std::span<const Argument> arguments) const {
  if (std::optional<VectorCall> call = vector_call(arguments)) {
    return own(PyObject_VectorcallMethod(name.ptr(), call->with_self(ptr()), call->count() + 1,
                                         call->names()));
  }
  return invoke_with_keywords(attr(name), arguments);
}

std::size_t Value::size() const { return check(PyObject_Size(ptr())); }
bool Value::contains(const Value& item) const {
  return check(PySequence_Contains(ptr(), item.ptr()));
}
Value Value::operator[](const Value& key) const { return own(PyObject_GetItem(ptr(), key.ptr())); }
void Value::set(const Value& key, const Value& value) const {
  check(PyObject_SetItem(ptr(), key.ptr(), value.ptr()));
}
void Value::erase(const Value& key) const { check(PyObject_DelItem(ptr(), key.ptr())); }

Value Value::get(const Value& key, const Value& fallback) const {
  if (!PyDict_CheckExact(ptr())) return call("get", key, fallback);
  if (PyObject* found = PyDict_GetItemWithError(ptr(), key.ptr())) return borrow(found);
  if (PyErr_Occurred()) throw_pending();
  return fallback;
}

Value Value::slice(std::optional<std::int64_t> start, std::optional<std::int64_t> stop) const {
  return (*this)[own(PySlice_New(Value(start).ptr(), Value(stop).ptr(), nullptr))];
}

// Python's UNPACK_SEQUENCE: a tuple of two is read in place, anything else iterated, and no
// further than one item past the two.
namespace {

// What `a, b = object` iterates over, with the error that it raises for an object that cannot be.
PyObject* iterator_to_unpack(PyObject* object) {
  PyObject* const iterator = PyObject_GetIter(object);
  if (!iterator && PyErr_ExceptionMatches(PyExc_TypeError) && !Py_TYPE(object)->tp_iter &&
      !PySequence_Check(object)) {
    PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %.200s object",
                 Py_TYPE(object)->tp_name);
  }
  return iterator;
}

// Item `index` of the two that `iterator` must give.
Value item_to_unpack(const Value& iterator, std::size_t index) {
  if (PyObject* const item = PyIter_Next(iterator.ptr())) return Value::own(item);
  if (!PyErr_Occurred()) {
    PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected 2, got %zu)", index);
  }
  throw_pending();
}

}  // namespace

Entry unpack_pair(const Value& pair) {
  PyObject* const object = pair.ptr();
  if (PyTuple_CheckExact(object) && PyTuple_GET_SIZE(object) == 2) {
    return {Value::borrow(PyTuple_GET_ITEM(object, 0)), Value::borrow(PyTuple_GET_ITEM(object, 1))};
  }
  const Value iterator = Value::own(iterator_to_unpack(object));
  Value key = item_to_unpack(iterator, 0);
  Value value = item_to_unpack(iterator, 1);
  if (PyObject* const extra = PyIter_Next(iterator.ptr())) {
    Py_DECREF(extra);
    PyErr_SetString(PyExc_ValueError, "too many values to unpack (expected 2)");
  }
  if (PyErr_Occurred()) throw_pending();
  return {std::move(key), std::move(value)};
}

std::vector<Entry> Value::items() const {
  std::vector<Entry> entries;
  if (!PyDict_CheckExact(ptr())) {
    for (const Value& pair : call("items")) entries.push_back(unpack_pair(pair));
    return entries;
  }
  entries.reserve(PyDict_GET_SIZE(ptr()));
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  for (Py_ssize_t position = 0; PyDict_Next(ptr(), &position, &key, &value);) {
    entries.emplace_back(borrow(key), borrow(value));
  }
  return entries;
}

Value::Iterator Value::begin() const { return Iterator(*this); }

Value::Iterator::Iterator(const Value& iterable) : source_(own(PyObject_GetIter(iterable.ptr()))) {
  ++*this;
}

Value::Iterator& Value::Iterator::operator++() {
  if (PyObject* item = PyIter_Next(source_.ptr())) {
    current_ = own(item);
  } else {
    if (PyErr_Occurred()) throw_pending();
    source_ = None;
  }
  return *this;
}

bool Value::compare(const Value& other, Order order) const {
  static_assert(int(Order::less) == Py_LT && int(Order::at_most) == Py_LE &&
                int(Order::equal) == Py_EQ && int(Order::greater) == Py_GT &&
                int(Order::at_least) == Py_GE);
  return static_cast<bool>(own(PyObject_RichCompare(ptr(), other.ptr(), int(order))));
}

Value Value::plus(const Value& other) const { return own(PyNumber_Add(ptr(), other.ptr())); }
Value Value::minus(const Value& other) const { return own(PyNumber_Subtract(ptr(), other.ptr())); }
Value Value::times(const Value& other) const { return own(PyNumber_Multiply(ptr(), other.ptr())); }
Value Value::divided_by(const Value& other) const {
  return own(PyNumber_TrueDivide(ptr(), other.ptr()));
}

Value import_module(const Value& name) { return Value::own(PyImport_Import(name.ptr())); }

Value import_from(const Value& module, const Value& name) {
  if (std::optional<Value> found = import_module(module).find_attr(name)) return *found;
  throw ImportError(format("cannot import name '{}' from '{}'", name, module));
}

Value library(const Value& name) {
  PyObject* loaded = PyImport_GetModule(name.ptr());
  if (loaded && loaded != Py_None) return Value::own(loaded);
  if (PyErr_Occurred()) throw_pending();
  return import_module(name);
}

// Not through library(), whose check for an import in progress costs more than the look-up itself.
Value builtin(const Value& name) {
  const Value loaded = Value::borrow(PyImport_GetModuleDict()).get("builtins");
  return (loaded.is_none() ? library("builtins") : loaded).attr(name);
}

}  // namespace orvalle
