// The StopIteration that ends a native coroutine's send(), throw() or next() with a result.
//
// Python's own `await` resumes a native coroutine through its iterator slot, so every result but
// None leaves it as a StopIteration, which the `await` takes and drops at once. Making one is most
// of what a call and await costs, so for that slot the last one is kept and made again in place
// (send() and throw(), which Python code calls and catches, make one afresh), for as long as
// nothing but this cache holds it: not while anyone keeps it (an `except StopIteration as e`), nor
// once anyone has raised, noted or chained it, nor while an exception is handled, which a new one
// has as its context. What it held is let go when a coroutine object goes away, and one that
// can't be made again is dropped then, so that a result lives on no longer than the coroutine that
// gave it, or the next.
#pragma once

#include "support/value.hpp"

namespace orvalle::detail {

// StopIteration(value), raised: the pending error of a slot that returns null. Made afresh, for
// Python code that may catch it, whose traceback would keep it and what it holds.
void raise_stop_iteration(Value value) noexcept;

// The same, made again in place where it can be: for `await`, which drops it at once.
void raise_kept_stop_iteration(Value value) noexcept;

// Lets go of the result that the kept StopIteration holds, unless someone holds it.
void release_stop_iteration() noexcept;

}  // namespace orvalle::detail
