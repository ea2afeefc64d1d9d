// Native code on threads other than the interpreter's main one.
#pragma once

namespace orvalle {

// When the interpreter exits, it ends each daemon thread that asks for the GIL by unwinding the
// thread's stack, which would run our destructors without the GIL and crash the host. Every
// destructor and handler in src/support that touches Python calls this first: on such a thread it
// never returns, and the process exits around it. Anywhere else it does nothing.
void park_if_abandoned() noexcept;

}  // namespace orvalle
