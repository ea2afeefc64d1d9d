#include "support/boxed.hpp"

#include <cstring>
#include <memory>
#include <unordered_map>

#include "support/cpython.hpp"

namespace orvalle::detail {
namespace {

struct Attachment {
  const char* tag;
  std::shared_ptr<void> object;
};

struct Attachments {
  Value reference;  // to the owner, weak, with a callback that ends the attachments
  std::vector<Attachment> states;
};

// By owner. Only the holder of the GIL touches it. It is never destroyed, as an owner can outlive
// the interpreter's finalisation: its states then stay where they are.
using Table = std::unordered_map<const PyObject*, Attachments>;

Table& attachments() {
  static auto* const table = new Table;
  return *table;
}

// Python code can reach the callback and call it with anything, so the attachments end only when
// `reference` is theirs and dead. They are taken out of the table first, as destroying a state can
// run Python code that attaches another; a state still in use lives on until its user lets go.
void end_attachments(const PyObject* owner, PyObject* reference) {
  Table& table = attachments();
  const auto found = table.find(owner);
  if (found == table.end() || found->second.reference.ptr() != reference) return;
  if (PyWeakref_GetObject(reference) != Py_None) return;
  const auto ended = table.extract(found);
}

PyObject* owner_ended(PyObject* owner_address, PyObject* reference) {
  return cpython::slot([&] {
    end_attachments(static_cast<const PyObject*>(PyLong_AsVoidPtr(owner_address)), reference);
    return None;
  });
}

PyMethodDef kOwnerEnded = {"owner_ended", owner_ended, METH_O, nullptr};

// Null for an owner that takes no weak reference.
Attachments* attachments_of(const Value& owner) {
  Table& table = attachments();
  if (const auto found = table.find(owner.ptr()); found != table.end()) return &found->second;
  const Value address = Value::own(PyLong_FromVoidPtr(owner.ptr()));
  const Value callback = Value::own(PyCFunction_New(&kOwnerEnded, address.ptr()));
  PyObject* const reference = PyWeakref_NewRef(owner.ptr(), callback.ptr());
  if (!reference) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) cpython::throw_pending();
    PyErr_Clear();
    return nullptr;
  }
  return &table.emplace(owner.ptr(), Attachments{Value::own(reference), {}}).first->second;
}

}  // namespace

// An element of an unordered_map stays where it is while others come and go.
std::shared_ptr<void> attached(const Value& owner, const char* tag,
                               std::shared_ptr<void> (*make)()) {
  Attachments* const known = attachments_of(owner);
  if (!known) return nullptr;
  for (const Attachment& attachment : known->states) {
    if (std::strcmp(attachment.tag, tag) == 0) return attachment.object;
  }
  std::shared_ptr<void> object = make();
  known->states.push_back({tag, object});
  return object;
}

Value box(void* object, const char* tag, void (*destroy)(void*)) {
  PyObject* const capsule = PyCapsule_New(object, tag, [](PyObject* self) {
    const auto destroy = reinterpret_cast<void (*)(void*)>(PyCapsule_GetContext(self));
    destroy(PyCapsule_GetPointer(self, PyCapsule_GetName(self)));
  });
  if (!capsule) {
    destroy(object);
    cpython::throw_pending();
  }
  PyCapsule_SetContext(capsule, cpython::slot_pointer(destroy));
  return Value::own(capsule);
}

void* unbox(const Value& value, const char* tag) noexcept {
  return PyCapsule_IsValid(value.ptr(), tag) ? PyCapsule_GetPointer(value.ptr(), tag) : nullptr;
}

}  // namespace orvalle::detail
