#include "support/threads.hpp"

#include <unistd.h>

#include <exception>

#include "support/cpython.hpp"

namespace orvalle {

void without_gil(const std::function<void()>& work) {
  std::exception_ptr failure;
  PyThreadState* const state = PyEval_SaveThread();
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  PyEval_RestoreThread(state);  // not in a destructor: at exit this call unwinds the thread
  if (failure) std::rethrow_exception(failure);
}

void park_if_abandoned() noexcept {
  if (!_Py_IsFinalizing() || _PyThreadState_UncheckedGet()) return;
  if (gettid() == getpid()) return;  // the main thread, running static destructors
  for (;;) pause();
}

}  // namespace orvalle
