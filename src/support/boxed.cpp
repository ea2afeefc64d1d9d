#include "support/boxed.hpp"

#include "support/cpython.hpp"

namespace orvalle::detail {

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
