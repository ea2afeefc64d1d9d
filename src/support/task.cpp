// The Python side of Task: a type that follows the coroutine protocol and drives a chain of frames.
#include "support/task.hpp"

#include <atomic>
#include <memory>

#include "support/cpython.hpp"
#include "support/stop_iteration.hpp"
#include "support/text.hpp"
#include "support/threads.hpp"
#include "support/thrown.hpp"

namespace orvalle::detail {
namespace {

using cpython::slot;
using cpython::slot_pointer;
using cpython::throw_pending;

Value builtin_type(PyObject* type) { return Value::borrow(type); }

// A reference that a coroutine object keeps in its own memory, or that goes from one of its calls
// to the next, never in a frame's: unlike a Value, it has nothing to report as it comes and goes,
// and a None in it costs nothing.
class Held {
 public:
  Held() noexcept = default;
  explicit Held(const Value& value) noexcept : object_(Py_XNewRef(value.object_or_null())) {}
  Held(Value&& value) noexcept { set(std::move(value)); }
  Held(Held&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Held& operator=(Held&&) = delete;
  ~Held() { forget(object_); }

  // Takes over a new reference; null throws the pending error.
  static Held own(PyObject* object) {
    if (!object) throw_pending();
    Held held;
    held.reset(object);
    return held;
  }
  // Gives up its reference: None as the object itself.
  PyObject* release() noexcept {
    PyObject* const object = std::exchange(object_, nullptr);
    return object ? object : Py_None;
  }

  void set(Value&& value) noexcept { reset(std::move(value).release()); }
  void set(Held&& other) noexcept { reset(std::exchange(other.object_, nullptr)); }
  void set(const Value& value) noexcept { reset(Py_NewRef(value.ptr())); }
  void clear() noexcept { reset(nullptr); }
  Value take() noexcept {
    PyObject* const object = std::exchange(object_, nullptr);
    return object ? Value::own(object) : Value();
  }

  bool is_none() const noexcept { return !object_; }
  Value get() const noexcept { return Value::borrow(ptr()); }
  PyObject* ptr() const noexcept { return object_ ? object_ : Py_None; }
  int traverse(const Visit& visit) const { return object_ ? visit.object(object_) : 0; }

 private:
  // The new one is in place before the old one goes, which can run any code. An immortal one, such
  // as the interned name of the function that made the coroutine, has no count to keep.
  void reset(PyObject* object) noexcept {
    forget(std::exchange(object_, object == Py_None ? nullptr : object));
  }
  static void forget(PyObject* object) noexcept {
    if (object && !_Py_IsImmortal(object)) Value::drop(object);
  }

  PyObject* object_ = nullptr;  // null for None
};

// How a coroutine gave control back: by suspending on `value`, or by returning it.
struct Step {
  bool finished;
  Held value;
};

}  // namespace

// A coroutine object's chain, and what it waits for.
struct CoroutineChain {
  Chain links;   // first, for chain_of()
  Held awaited;  // the Python iterator that `next` waits for, or None
  Held result;   // how that wait ended
  Held error;
  // The object last awaited, as it was given, until the next await or the end of the chain: a
  // frame awaits an argument as `co_await std::move(x)`, and must not let go of it while it runs.
  Held kept;
  Held returned;            // what the outermost frame returned, if a Value
  bool gave_value = false;  // in `returned`, once that frame has returned

  int traverse(const Visit& visit) const { return visit(awaited, result, error, kept, returned); }
};

namespace {

static_assert(std::is_standard_layout_v<CoroutineChain>);

CoroutineChain& chain_of(const PromiseBase& frame) {
  return *reinterpret_cast<CoroutineChain*>(frame.chain);  // each chain is a coroutine object's
}

Step send_to(const Value& iterator, const Value& sent) {
  PyObject* value = nullptr;
  const PySendResult status = PyIter_Send(iterator.ptr(), sent.ptr(), &value);
  return {status == PYGEN_RETURN, Held::own(value)};
}

// The type of the coroutine objects, made on first use.
PyTypeObject* make_coroutine_type();
constinit PyTypeObject* made_coroutine_type = nullptr;
inline PyTypeObject* coroutine_type() {
  return made_coroutine_type ? made_coroutine_type : make_coroutine_type();
}

// The arguments of a throw() on its way into the chain, and the awaited object's own throw(), if
// they go to it: looked up once, before anything changes, as the interpreter does.
struct Throw {
  const Thrown& thrown;
  std::optional<Value> delegate_throw;
};

// throw() on a coroutine that awaits `iterator`: what it yields, or how the wait ended.
Step throw_into(const Value& iterator, const Throw& in);

// What a finished Task gives to whoever awaits it from Python. A StopIteration must not escape,
// or the awaiter would take it for the end of the coroutine.
Value result_of(RootTask& task) {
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
  Driver(RootTask task, const Value& qualified_name)
      : qualified_name_(qualified_name), task_(std::in_place, std::move(task)) {
    task_->promise().start(chain_.links, nullptr);
    task_->promise().hold_unwound_in(&unwound_);
  }

  bool fresh() const { return state_ == State::fresh; }
  // Not once its outermost frame has returned, while that frame's locals go.
  bool running() const { return state_ == State::running && !chain_.links.returned; }
  bool suspended() const { return state_ == State::suspended; }
  bool finished() const { return state_ == State::finished || chain_.links.returned; }
  Value awaited() const { return chain_.awaited.get(); }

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
    return advance(sent, nullptr);
  }

  // A coroutine that awaits an object with a throw() of its own hands it the arguments as they
  // were given, unless they close it. Elsewhere the exception is made of them, or they are refused
  // before anything changes, and it is raised where the coroutine waits or at its start.
  Step inject(const Thrown& thrown) {
    if (suspended()) {
      const Throw in{thrown,
                     thrown.closes_delegate() ? std::nullopt : awaited().find_attr("throw")};
      if (!in.delegate_throw) thrown.refuse_if_unfit();
      return advance(None, &in);
    }
    const Value exception = thrown.exception();   // made even for one that refuses it next
    if (!fresh()) return advance(None, nullptr);  // which refuses it, as it runs or has ended
    finish();
    raise(exception);
  }

  // Gives the Task to an awaiter that runs it in its own chain; this coroutine counts as awaited.
  RootTask hand_over() {
    RootTask task = std::move(*task_);
    task.promise().hold_unwound_in(nullptr);  // its frame is no longer outermost
    finish();
    return task;
  }

  void close() {
    if (finished()) return;
    const Value exit = builtin_type(PyExc_GeneratorExit);
    try {
      if (inject(Thrown(exit())).finished) return;
    } catch (const BaseException& error) {
      if (error.matches(exit)) return;
      throw;
    }
    throw RuntimeError("coroutine ignored GeneratorExit");
  }

  // The name and the qualified name of the function that made it, until either is set to a str.
  Value name() const {
    if (!name_.is_none()) return name_.get();
    if (qualified_name_.is_none()) return Text("coroutine");
    return qualified_name_.get().call("rpartition", ".")[2];
  }
  Value qualified_name() const {
    return qualified_name_.is_none() ? Text("coroutine") : qualified_name_.get();
  }
  void set_name(Value name) { name_.set(std::move(name)); }
  void set_qualified_name(Value qualified_name) {
    if (name_.is_none()) name_.set(name());  // the one that it had stays
    qualified_name_.set(std::move(qualified_name));
  }

  // Lets go of the frames without running them further, for the collector to break a cycle that
  // closing left in place.
  void discard() {
    if (state_ == State::running) return;  // its outermost frame may be ending
    finish();
    chain_.awaited.clear();
    chain_.result.clear();
    chain_.error.clear();
    chain_.returned.clear();
  }

 private:
  enum class State { fresh, running, suspended, finished };

  // Runs frames until one waits for something that is not ready, or the outermost one ends.
  Step advance(const Value& sent, const Throw* thrown) {
    ensure_stack();
    if (running()) throw ValueError("coroutine already executing");
    if (finished()) throw RuntimeError("cannot reuse already awaited coroutine");
    const Nesting depth;
    state_ = State::running;
    while (chain_.links.next) {
      if (!chain_.awaited.is_none()) {
        if (std::optional<Held> pending = poll(sent, std::exchange(thrown, nullptr))) {
          unwound_.release();  // what a handled exception unwound, while the coroutine still runs
          state_ = State::suspended;
          show_to_collector(*this);
          return {false, std::move(*pending)};
        }
      }
      std::exchange(chain_.links.next, nullptr)->resume();
    }
    return {true, outcome()};
  }

  // Gives what the awaited iterator yields, or nothing once its outcome stands in the chain. What
  // it sends is sent only once.
  std::optional<Held> poll(const Value& sent, const Throw* thrown) {
    try {
      const Value awaited = chain_.awaited.get();
      Step step = thrown ? throw_into(awaited, *thrown) : send_to(awaited, sent);
      if (!step.finished) return std::move(step.value);
      chain_.result.set(std::move(step.value));
    } catch (const BaseException& error) {
      chain_.error.set(error.value());
    }
    chain_.awaited.clear();
    return std::nullopt;
  }

  // It stops running before it lets go of what its frames hold, as an `async def` does: of the
  // locals that an exception unwound, and then of its parameters.
  Held outcome() {
    RootTask task = std::move(*task_);
    finish();
    unwound_.release();
    if (chain_.gave_value) return std::move(chain_.returned);  // after which nothing can fail
    return result_of(task);
  }

  void finish() {
    state_ = State::finished;
    chain_.kept.clear();
    task_.reset();
  }

  State state_ = State::fresh;
  Held name_;            // None until it is set
  Held qualified_name_;  // None for a Task that no function made
  CoroutineChain chain_;
  Unwound unwound_;  // declared before the frames, which may still give it what they let go of
  std::optional<RootTask> task_;
};

struct CoroutineObject {
  PyObject_HEAD
  PyObject* weak_references;  // null until the first weakref.ref, as nearly always
  // Whether its finaliser has run, which the collector's header of it then says too.
  bool finalized;
  Driver driver;
};

Driver& driver_of(PyObject* self) { return reinterpret_cast<CoroutineObject*>(self)->driver; }

Step throw_into(const Value& iterator, const Throw& in) {
  const Thrown& thrown = in.thrown;
  if (!in.delegate_throw) {
    if (thrown.closes_delegate()) {
      if (const std::optional<Value> close = iterator.find_attr("close")) (*close)();
    }
    raise(thrown.exception());
  }
  if (Py_IS_TYPE(iterator.ptr(), coroutine_type())) return driver_of(iterator.ptr()).inject(thrown);
  try {
    return {false, Held(thrown.hand_to(iterator, *in.delegate_throw))};
  } catch (const Exception& error) {
    if (!error.matches(builtin_type(PyExc_StopIteration))) throw;
    return {true, Held(error.value().attr("value"))};
  }
}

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
    _Py_NewReference(&object->ob_base);  // a count of one; it kept its type, and the type's count
    return object;
  }

  // Whether it keeps the memory of `self`, whose contents are gone and which the collector no
  // longer tracks, with its type and the reference to it. One that was finalised keeps that mark in
  // its collector header, which a new object must not inherit.
  static bool keep(CoroutineObject* self) noexcept {
    if (spare_ || self->finalized) return false;
    spare_ = self;
    return true;
  }

 private:
  static inline constinit CoroutineObject* spare_ = nullptr;
};

// How a call of the iterator protocol reports a return.
enum class Ending {
  // send() and throw(), which Python code calls and may catch: StopIteration(value), made afresh,
  // or StopIteration() for None, as Python's send() does.
  stop_iteration,
  // The iterator slot, which `await` calls, and next(): None as an end without an exception, which
  // they read as StopIteration(None), and a value in the kept StopIteration, which `await` takes
  // and drops at once. That spares making one for every call.
  quiet,
};

inline PyObject* yield_or_stop(Step&& step, Ending ending) {
  if (!step.finished) return step.value.release();
  if (ending == Ending::quiet) {
    if (!step.value.is_none()) raise_kept_stop_iteration(step.value.take());
  } else if (step.value.is_none()) {
    PyErr_SetNone(PyExc_StopIteration);  // with no arguments
  } else {
    raise_stop_iteration(step.value.take());
  }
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
    return step.value.take();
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
  return step_slot([&] { return driver_of(self).send(None); }, Ending::quiet);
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
    return driver_of(self).inject(Thrown(arguments, static_cast<std::size_t>(count)));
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

// A name can be set to a str, and to nothing else; it cannot be deleted.
template <void (Driver::*assign)(Value)>
int set_a_name(PyObject* self, PyObject* name, void* attribute) {
  if (!name || !PyUnicode_Check(name)) {
    PyErr_Format(PyExc_TypeError, "%s must be set to a string object",
                 static_cast<const char*>(attribute));
    return -1;
  }
  (driver_of(self).*assign)(Value::borrow(name));
  return 0;
}
PyObject* get_running(PyObject* self, void*) { return PyBool_FromLong(driver_of(self).running()); }
PyObject* get_awaited(PyObject* self, void*) { return driver_of(self).awaited().release(); }

PyObject* repr(PyObject* self) {
  return slot([&] {
    const Value name = driver_of(self).qualified_name();
    return Value::own(PyUnicode_FromFormat("<coroutine object %S at %p>", name.ptr(), self));
  });
}

// Python's warning for a coroutine dropped before it started. The coroutine is its source, which a
// warning filter may keep, and the coroutine with it. A failure is reported as unraisable, and
// unless the failure was the warning itself, raised as an error, it is given once more, plainly.
void warn_never_awaited(PyObject* self, const Value& qualified_name) noexcept {
  const Text message = format("coroutine '{}' was never awaited", qualified_name);
  bool warned = false;
  try {
    import_module("warnings")
        .call("warn", message, builtin_type(PyExc_RuntimeWarning), 1, Value::borrow(self));
    return;
  } catch (const BaseException& error) {
    warned = error.matches(builtin_type(PyExc_RuntimeWarning));
    cpython::set_pending();
  } catch (...) {
    cpython::set_pending();
  }
  PyErr_WriteUnraisable(self);
  if (!warned && PyErr_WarnFormat(PyExc_RuntimeWarning, 1, "%S", message.ptr()) < 0) {
    PyErr_WriteUnraisable(self);
  }
}

// A dropped coroutine that is under way is closed, so that its handlers and destructors run. One
// that never started is only warned of, and stays as it was: a finaliser that keeps it can still
// await it. A failure is reported as unraisable, with the coroutine as its object.
void finalize(PyObject* self) {
  reinterpret_cast<CoroutineObject*>(self)->finalized = true;
  Driver& driver = driver_of(self);
  if (driver.finished()) return;
  park_if_abandoned();
  PyObject* const pending = PyErr_GetRaisedException();
  if (driver.fresh()) {
    warn_never_awaited(self, driver.qualified_name());
  } else {
    try {
      driver.close();
    } catch (...) {
      cpython::set_pending();
      PyErr_WriteUnraisable(self);
    }
  }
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
  std::destroy_at(&driver_of(self));
  if (!SpareObject::keep(reinterpret_cast<CoroutineObject*>(self))) {
    PyTypeObject* const type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
  }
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

PyTypeObject* make_coroutine_type() {
  static PyMethodDef methods[] = {
      {"send", send_method, METH_O, nullptr},
      {"throw", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(throw_method)),
       METH_FASTCALL, nullptr},
      {"close", close_method, METH_NOARGS, nullptr},
      {},
  };
  static PyGetSetDef properties[] = {
      {"__name__", get_name, set_a_name<&Driver::set_name>, nullptr, const_cast<char*>("__name__")},
      {"__qualname__", get_qualified_name, set_a_name<&Driver::set_qualified_name>, nullptr,
       const_cast<char*>("__qualname__")},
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
  PyTypeObject* const type = cpython::type_of(spec, made_coroutine_type);
  type->tp_name = "coroutine";  // as Python's messages name its own: "'coroutine' object is ..."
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
  chain_of(waiter).kept.set(awaitable);
  if (Py_IS_TYPE(awaitable.ptr(), coroutine_type()) && driver_of(awaitable.ptr()).fresh()) {
    native_ = std::make_unique<RootTask>(driver_of(awaitable.ptr()).hand_over());
  } else {
    chain_of(waiter).awaited.set(await_iterator(awaitable));
  }
}

PythonAwaiter::~PythonAwaiter() {
  if (native_) waiter_.awaiting = nullptr;
}

void PythonAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
  if (native_) {
    native_->promise().start_below(waiter_);
  } else {
    waiter_.chain->next = &waiter_;
  }
}

Value PythonAwaiter::await_resume() {
  CoroutineChain& chain = chain_of(waiter_);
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
  if (!chain.error.is_none()) raise(chain.error.take());
  return chain.result.take();
}

void PromiseBase::return_outermost(Value&& result) noexcept {
  CoroutineChain& chain = chain_of(*this);
  chain.returned.set(std::move(result));
  chain.gave_value = chain.links.returned = true;
}

Value PromiseBase::take_outermost() {
  if (failure) std::rethrow_exception(failure);
  return chain_of(*this).returned.take();
}

void PromiseBase::unhandled_exception() noexcept {
  park_if_abandoned();
  failure = std::current_exception();
}

Value make_coroutine(RootTask&& task, const Value& qualified_name) {
  CoroutineObject* const object = SpareObject::take(coroutine_type());
  if (!object) throw_pending();
  object->weak_references = nullptr;
  object->finalized = false;
  std::construct_at(&object->driver, std::move(task), qualified_name);
  // One whose parameters cannot be part of a cycle joins the collector's lists only once it waits.
  if (object->driver.holds_objects()) PyObject_GC_Track(object);
  return Value::own(&object->ob_base);
}

bool is_collectable(const Value& value) noexcept {
  PyObject* const object = value.object_or_null();
  return object && PyObject_IS_GC(object);
}

}  // namespace orvalle::detail
