// The Python side of Task: a type that follows the coroutine protocol and drives a chain of frames.
#include "support/task.hpp"

#include <atomic>
#include <memory>

#include "support/cpython.hpp"
#include "support/scope.hpp"
#include "support/stop_iteration.hpp"
#include "support/text.hpp"
#include "support/threads.hpp"

namespace orvalle::detail {
namespace {

using cpython::slot;
using cpython::slot_pointer;
using cpython::throw_pending;

// How a coroutine gave control back: by suspending on `value`, or by returning it.
struct Step {
  bool finished;
  Value value;
};

Value builtin_type(PyObject* type) { return Value::borrow(type); }

Step send_to(const Value& iterator, const Value& sent) {
  PyObject* value = nullptr;
  const PySendResult status = PyIter_Send(iterator.ptr(), sent.ptr(), &value);
  return {status == PYGEN_RETURN, Value::own(value)};
}

Step throw_into(const Value& iterator, const Value& exception) {
  if (exception.is_instance(builtin_type(PyExc_GeneratorExit))) {
    if (iterator.has_attr("close")) iterator.call("close");
    raise(exception);
  }
  if (!iterator.has_attr("throw")) raise(exception);
  try {
    return {false, iterator.call("throw", exception)};
  } catch (const Exception& error) {
    if (!error.matches(builtin_type(PyExc_StopIteration))) throw;
    return {true, error.value().attr("value")};
  }
}

// What a finished Task gives to whoever awaits it from Python. A StopIteration must not escape,
// or the awaiter would take it for the end of the coroutine.
Value result_of(Task<Value>& task) {
  try {
    return task.take_result();
  } catch (const Exception& error) {
    if (!error.matches(builtin_type(PyExc_StopIteration))) throw;
    throw RuntimeError("coroutine raised StopIteration", error);
  }
}

// A recursion guard for every advance that runs inside another. The first on a thread needs none:
// the interpreter checks the depth of every frame it enters on the way from one advance to the
// next. A count over all threads is exact, as only the holder of the GIL enters or leaves one; it
// takes the guard while any is under way, which is no less safe.
class Nesting {
 public:
  Nesting() {
    if (depth_ > 0) guard_.emplace();
    ++depth_;
  }
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;

 private:
  static inline constinit std::size_t depth_ = 0;
  std::optional<RecursionGuard> guard_;
};

class Driver;

// Lets the collector see the coroutine object that runs `driver`, once it has an awaited object to
// report. Until then it holds nothing that the collector could see, and stays out of its lists.
void show_to_collector(Driver& driver) noexcept;

class Driver {
 public:
  explicit Driver(Task<Value> task) : task_(std::in_place, std::move(task)) {
    task_->start(chain_, nullptr);
  }

  bool fresh() const { return state_ == State::fresh; }
  bool running() const { return state_ == State::running; }
  bool suspended() const { return state_ == State::suspended; }
  bool finished() const { return state_ == State::finished; }
  const Value& awaited() const { return chain_.awaited; }

  // Whether the collector must see it before its first wait: a parameter holds what can be part
  // of a cycle.
  bool holds_objects() const { return task_ && task_->holds_objects(); }

  // What the chain awaits, and the parameters of each of its frames.
  int traverse(const Visit& visit) const {
    if (const int answer = chain_.traverse(visit)) return answer;
    return task_ ? task_->traverse(visit) : 0;
  }

  Step send(const Value& sent) {
    if (fresh() && !sent.is_none()) {
      throw TypeError("can't send non-None value to a just-started coroutine");
    }
    return advance(sent, None);
  }

  Step inject(const Value& exception) {
    if (!fresh()) return advance(None, exception);
    finish();
    raise(exception);
  }

  // Gives the Task to an awaiter that runs it in its own chain; this coroutine counts as awaited.
  Task<Value> hand_over() {
    Task<Value> task = std::move(*task_);
    finish();
    return task;
  }

  void close() {
    if (finished()) return;
    const Value exit = builtin_type(PyExc_GeneratorExit);
    try {
      if (inject(exit()).finished) return;
    } catch (const BaseException& error) {
      if (error.matches(exit)) return;
      throw;
    }
    throw RuntimeError("coroutine ignored GeneratorExit");
  }

  // The name and the qualified name of the function that made it.
  Text name() const {
    return name_.is_none() ? Text("coroutine") : name_.call("rpartition", ".")[2].as<Text>();
  }
  Text qualified_name() const { return name_.is_none() ? Text("coroutine") : name_.as<Text>(); }
  void set_name(Value qualified_name) { name_ = std::move(qualified_name); }

  // Lets go of the frames without running them further, for the collector to break a cycle that
  // closing left in place.
  void discard() {
    if (running()) return;
    finish();
    chain_ = Chain{};
  }

 private:
  enum class State { fresh, running, suspended, finished };

  // Runs frames until one waits for something that is not ready, or the outermost one ends.
  Step advance(Value sent, Value exception) {
    if (running()) throw ValueError("coroutine already executing");
    if (finished()) throw RuntimeError("cannot reuse already awaited coroutine");
    const Nesting depth;
    state_ = State::running;
    while (chain_.next) {
      if (!chain_.awaited.is_none()) {
        if (std::optional<Value> pending = poll(std::move(sent), std::move(exception))) {
          state_ = State::suspended;
          show_to_collector(*this);
          return {false, *pending};
        }
      }
      std::exchange(chain_.next, nullptr)->resume();
    }
    return {true, outcome()};
  }

  // Gives what the awaited iterator yields, or nothing once its outcome stands in the chain.
  std::optional<Value> poll(Value sent, Value exception) {
    try {
      Step step = exception.is_none() ? send_to(chain_.awaited, sent)
                                      : throw_into(chain_.awaited, exception);
      if (!step.finished) return std::move(step.value);
      chain_.result = std::move(step.value);
    } catch (const BaseException& error) {
      chain_.error = error.value();
    }
    chain_.awaited = None;
    return std::nullopt;
  }

  Value outcome() {
    Task<Value> task = std::move(*task_);
    finish();
    return result_of(task);
  }

  void finish() {
    state_ = State::finished;
    task_.reset();
  }

  State state_ = State::fresh;
  Value name_;  // the qualified name, None for a Task that no function made
  Chain chain_;
  std::optional<Task<Value>> task_;
};

struct CoroutineObject {
  PyObject_HEAD
  PyObject* weak_references;  // null until the first weakref.ref, as nearly always
  Driver driver;
};

Driver& driver_of(PyObject* self) { return reinterpret_cast<CoroutineObject*>(self)->driver; }

void show_to_collector(Driver& driver) noexcept {
  PyObject* const self = reinterpret_cast<PyObject*>(reinterpret_cast<char*>(&driver) -
                                                     offsetof(CoroutineObject, driver));
  if (!PyObject_GC_IsTracked(self)) PyObject_GC_Track(self);
}

// The memory of the last coroutine object freed, kept for the next one: nearly every coroutine is
// made, awaited to its end and freed before the next is made. Only the holder of the GIL touches
// it, and what it holds at exit is left to the process.
class SpareObject {
 public:
  static CoroutineObject* take(PyTypeObject* type) {
    CoroutineObject* const object = std::exchange(spare_, nullptr);
    if (!object) return PyObject_GC_New(CoroutineObject, type);
    PyObject_Init(&object->ob_base, type);  // the type, its reference and a count of one
    return object;
  }

  // Whether it keeps the memory of `self`, whose contents are gone and which the collector no
  // longer tracks. One that was finalised keeps that mark in its collector header, which a new
  // object must not inherit.
  static bool keep(PyObject* self) noexcept {
    if (spare_ || PyObject_GC_IsFinalized(self)) return false;
    spare_ = reinterpret_cast<CoroutineObject*>(self);
    return true;
  }

 private:
  static inline constinit CoroutineObject* spare_ = nullptr;
};

// How a call of the iterator protocol reports a return.
enum class Ending {
  stop_iteration,  // as StopIteration(value), or StopIteration() for None, as Python's send() does
  quiet_none,      // a return of None as an end without an exception, which `await` and next() read
                   // as StopIteration(None): that spares making one for every call that gives None
};

PyObject* yield_or_stop(Step step, Ending ending) {
  if (!step.finished) return std::move(step.value).release();
  if (step.value.is_none()) {
    if (ending == Ending::stop_iteration) PyErr_SetNone(PyExc_StopIteration);  // with no arguments
    return nullptr;
  }
  raise_stop_iteration(std::move(step.value));
  return nullptr;
}

template <class Advance>
PyObject* step_slot(Advance advance, Ending ending = Ending::stop_iteration) {
  try {
    return yield_or_stop(advance(), ending);
  } catch (...) {
    cpython::set_pending();
    return nullptr;
  }
}

PySendResult am_send(PyObject* self, PyObject* sent, PyObject** result) {
  bool finished = false;
  *result = slot([&] {
    Step step = driver_of(self).send(Value::borrow(sent));
    finished = step.finished;
    return std::move(step.value);
  });
  if (!*result) return PYGEN_ERROR;
  return finished ? PYGEN_RETURN : PYGEN_NEXT;
}

PyObject* am_await(PyObject* self) {
  if (!driver_of(self).suspended()) return Py_NewRef(self);
  return slot([]() -> Value { throw RuntimeError("coroutine is being awaited already"); });
}

PyObject* send_method(PyObject* self, PyObject* sent) {
  return step_slot([&] { return driver_of(self).send(Value::borrow(sent)); });
}

// What Python's `await` calls to resume the coroutine with None; asyncio's tasks call am_send.
PyObject* next_method(PyObject* self) {
  return step_slot([&] { return driver_of(self).send(None); }, Ending::quiet_none);
}

// The exception that throw(kind[, value[, traceback]]) raises, made as Python's coroutines make it.
Value exception_to_throw(PyObject* kind, PyObject* value, PyObject* traceback) {
  if (traceback == Py_None) traceback = nullptr;
  if (traceback && !PyTraceBack_Check(traceback)) {
    throw TypeError("throw() third argument must be a traceback object");
  }
  Value exception;
  if (PyExceptionClass_Check(kind)) {
    const Value type = Value::borrow(kind);
    const Value given = value ? Value::borrow(value) : None;
    if (given.is_instance(type)) {
      exception = given;
    } else if (given.is_none()) {
      exception = type();
    } else if (PyTuple_Check(value)) {
      exception = Value::own(PyObject_Call(kind, value, nullptr));
    } else {
      exception = type(given);
    }
  } else if (PyExceptionInstance_Check(kind)) {
    if (value && value != Py_None) {
      throw TypeError("instance exception may not have a separate value");
    }
    exception = Value::borrow(kind);
  } else {
    throw TypeError(
        format("exceptions must be classes or instances deriving from BaseException, "
               "not {}",
               Value::borrow(kind).type_name()));
  }
  if (traceback) cpython::check(PyException_SetTraceback(exception.ptr(), traceback));
  return exception;
}

// throw(exception), and the deprecated throw(type[, value[, traceback]])
PyObject* throw_method(PyObject* self, PyObject* const* arguments, Py_ssize_t count) {
  return step_slot([&] {
    if (count < 1) throw TypeError(format("throw expected at least 1 argument, got {}", count));
    if (count > 3) throw TypeError(format("throw expected at most 3 arguments, got {}", count));
    if (count > 1) {
      cpython::check(PyErr_WarnEx(PyExc_DeprecationWarning,
                                  "the (type, exc, tb) signature of throw() is deprecated, use "
                                  "the single-arg signature instead.",
                                  1));
    }
    Driver& driver = driver_of(self);
    Value exception;
    try {
      exception = exception_to_throw(arguments[0], count > 1 ? arguments[1] : nullptr,
                                     count > 2 ? arguments[2] : nullptr);
    } catch (const Exception& refusal) {  // a suspended coroutine gets it where it waits
      if (!driver.suspended()) throw;
      exception = refusal.value();
    }
    return driver.inject(exception);
  });
}

PyObject* close_method(PyObject* self, PyObject*) {
  return slot([&] {
    driver_of(self).close();
    return None;
  });
}

PyObject* get_name(PyObject* self, void*) {
  return slot([&] { return driver_of(self).name(); });
}
PyObject* get_qualified_name(PyObject* self, void*) {
  return slot([&] { return driver_of(self).qualified_name(); });
}
PyObject* get_running(PyObject* self, void*) { return PyBool_FromLong(driver_of(self).running()); }
PyObject* get_awaited(PyObject* self, void*) { return Value(driver_of(self).awaited()).release(); }

PyObject* repr(PyObject* self) {
  return slot([&] {
    const Text name = driver_of(self).qualified_name();
    return Value::own(PyUnicode_FromFormat("<coroutine object %S at %p>", name.ptr(), self));
  });
}

// A dropped coroutine is closed, so that its handlers and destructors run.
void finalize(PyObject* self) {
  Driver& driver = driver_of(self);
  if (driver.finished()) return;
  PyObject* const pending = PyErr_GetRaisedException();
  run_cleanup([&] {
    if (driver.fresh()) {
      cpython::check(PyErr_WarnFormat(PyExc_RuntimeWarning, 1, "coroutine '%S' was never awaited",
                                      driver.qualified_name().ptr()));
    }
    driver.close();
  });
  PyErr_SetRaisedException(pending);
}

// The collector sees what the chain awaits and the parameters of its frames, but not the frames'
// locals, which it therefore keeps.
int traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Py_TYPE(self));
  return driver_of(self).traverse(Visit(visit, arg));
}

// Breaks a cycle that the collector found and that closing the coroutine did not undo: one that
// ignored GeneratorExit, say.
int clear(PyObject* self) {
  driver_of(self).discard();
  return 0;
}

// Its weak references go first, as for Python's coroutines: its cleanup cannot reach it through
// one, and their callbacks run before that cleanup.
void destroy(PyObject* self) {
  if (reinterpret_cast<CoroutineObject*>(self)->weak_references) PyObject_ClearWeakRefs(self);
  if (!driver_of(self).finished()) {  // most are awaited to the end, and have nothing left to run
    PyObject_GC_Track(self);          // the finaliser may bring it back to life
    if (PyObject_CallFinalizerFromDealloc(self) < 0) return;
    PyObject_GC_UnTrack(self);
  }
  PyTypeObject* const type = Py_TYPE(self);
  std::destroy_at(&driver_of(self));
  if (!SpareObject::keep(self)) type->tp_free(self);
  Py_DECREF(type);
  release_stop_iteration();
}

// A coroutine can hold another, and that the next: the interpreter's trashcan frees such a chain
// piece by piece instead of by recursion. A finished one holds none.
void deallocate(PyObject* self) {
  PyObject_GC_UnTrack(self);
  if (driver_of(self).finished()) return destroy(self);
  Py_TRASHCAN_BEGIN(self, deallocate);
  destroy(self);
  Py_TRASHCAN_END;
}

PyTypeObject* coroutine_type() {
  static PyMethodDef methods[] = {
      {"send", send_method, METH_O, nullptr},
      {"throw", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(throw_method)),
       METH_FASTCALL, nullptr},
      {"close", close_method, METH_NOARGS, nullptr},
      {},
  };
  static PyGetSetDef properties[] = {
      {"__name__", get_name, nullptr, nullptr, nullptr},
      {"__qualname__", get_qualified_name, nullptr, nullptr, nullptr},
      {"cr_running", get_running, nullptr, nullptr, nullptr},
      {"cr_await", get_awaited, nullptr, nullptr, nullptr},
      {},
  };
  static PyMemberDef members[] = {
      {"__weaklistoffset__", Py_T_PYSSIZET, offsetof(CoroutineObject, weak_references), Py_READONLY,
       nullptr},
      {},
  };
  static PyType_Slot slots[] = {
      {Py_am_await, slot_pointer(am_await)},
      {Py_am_send, slot_pointer(am_send)},
      {Py_tp_iternext, slot_pointer(next_method)},
      {Py_tp_repr, slot_pointer(repr)},
      {Py_tp_finalize, slot_pointer(finalize)},
      {Py_tp_traverse, slot_pointer(traverse)},
      {Py_tp_clear, slot_pointer(clear)},
      {Py_tp_dealloc, slot_pointer(deallocate)},
      {Py_tp_methods, methods},
      {Py_tp_members, members},
      {Py_tp_getset, properties},
      {},
  };
  static PyType_Spec spec = {"orvalle.coroutine", sizeof(CoroutineObject), 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_IMMUTABLETYPE |
                                 Py_TPFLAGS_DISALLOW_INSTANTIATION,
                             slots};
  static PyTypeObject* type = nullptr;
  if (!type) {
    cpython::type_of(spec, type);
    type->tp_name = "coroutine";  // as Python's messages name its own: "'coroutine' object is ..."
  }
  return type;
}

// What Python's `await` iterates over.
Value await_iterator(const Value& awaitable) {
  PyObject* const object = awaitable.ptr();
  if (PyCoro_CheckExact(object)) {
    if (awaitable.attr("cr_suspended")) throw RuntimeError("coroutine is being awaited already");
    return awaitable;
  }
  if (PyGen_CheckExact(object) &&
      (awaitable.attr("gi_code").attr("co_flags").to_int() & CO_ITERABLE_COROUTINE)) {
    return awaitable;
  }
  const PyAsyncMethods* const protocol = Py_TYPE(object)->tp_as_async;
  if (!protocol || !protocol->am_await) {
    throw TypeError(format("object {} can't be used in 'await' expression", awaitable.type_name()));
  }
  Value iterator = Value::own(protocol->am_await(object));
  if (!PyIter_Check(iterator.ptr())) throw TypeError("__await__() returned a non-iterator");
  return iterator;
}

// Freed frames, one for each size class, kept for the next frame of that class. Frames can be made
// and freed on any thread, so each place is taken and filled atomically; what they hold at exit is
// left to the process.
class FrameCache {
 public:
  static void* take(std::size_t size) {
    if (size > kLargest) return ::operator new(size);
    void* const frame = spare_[index(size)].exchange(nullptr, std::memory_order_acquire);
    return frame ? frame : ::operator new(rounded(size));
  }

  static void give(void* frame, std::size_t size) noexcept {
    if (size > kLargest) return ::operator delete(frame, size);
    void* empty = nullptr;
    if (!spare_[index(size)].compare_exchange_strong(empty, frame, std::memory_order_release)) {
      ::operator delete(frame, rounded(size));
    }
  }

 private:
  static constexpr std::size_t kStep = 64;
  static constexpr std::size_t kLargest = 1024;

  static std::size_t index(std::size_t size) noexcept { return (size - 1) / kStep; }
  static std::size_t rounded(std::size_t size) noexcept { return (index(size) + 1) * kStep; }

  static inline constinit std::array<std::atomic<void*>, kLargest / kStep> spare_{};
};

}  // namespace

void* PromiseBase::operator new(std::size_t size) {
  return FrameLocals::lay_out(FrameCache::take(FrameLocals::block_size(size)), size);
}
void PromiseBase::operator delete(void* frame, std::size_t size) noexcept {
  FrameCache::give(FrameLocals::block_of(frame), FrameLocals::block_size(size));
}

PythonAwaiter::PythonAwaiter(PromiseBase& waiter, Value awaitable) : waiter_(waiter) {
  if (Py_IS_TYPE(awaitable.ptr(), coroutine_type()) && driver_of(awaitable.ptr()).fresh()) {
    native_ = std::make_unique<Task<Value>>(driver_of(awaitable.ptr()).hand_over());
  } else {
    waiter.chain->awaited = await_iterator(awaitable);
  }
}

PythonAwaiter::~PythonAwaiter() {
  if (native_) waiter_.awaiting = nullptr;
}

void PythonAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
  if (native_) {
    native_->start_below(waiter_);
  } else {
    waiter_.chain->next = &waiter_;
  }
}

Value PythonAwaiter::await_resume() {
  Chain& chain = *waiter_.chain;
  if (native_) {
    try {
      return result_of(*native_);
    } catch (const BaseException&) {
      throw;
    } catch (...) {  // in Python's form, as it would have arrived through the coroutine protocol
      cpython::set_pending();
      throw_pending();
    }
  }
  if (!chain.error.is_none()) raise(std::exchange(chain.error, None));
  return std::exchange(chain.result, None);
}

void PromiseBase::unhandled_exception() noexcept {
  park_if_abandoned();
  failure = std::current_exception();
}

Value make_coroutine(Task<Value> task) {
  CoroutineObject* const object = SpareObject::take(coroutine_type());
  if (!object) throw_pending();
  object->weak_references = nullptr;
  std::construct_at(&object->driver, std::move(task));
  // One whose parameters cannot be part of a cycle joins the collector's lists only once it waits.
  if (object->driver.holds_objects()) PyObject_GC_Track(object);
  return Value::own(&object->ob_base);
}

bool is_collectable(const Value& value) noexcept { return PyObject_IS_GC(value.ptr()); }

void name_coroutine(const Value& coroutine, const Value& qualified_name) {
  driver_of(coroutine.ptr()).set_name(qualified_name);
}

}  // namespace orvalle::detail
