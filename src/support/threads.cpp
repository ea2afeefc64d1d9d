#include "support/threads.hpp"

#include <unistd.h>

#include "support/cpython.hpp"

namespace orvalle {

void park_if_abandoned() noexcept {
  if (!_Py_IsFinalizing() || _PyThreadState_UncheckedGet()) return;
  if (gettid() == getpid()) return;  // the main thread, running static destructors
  for (;;) pause();
}

}  // namespace orvalle
