// The last error status: the HTTP status with which the latest request failed, or 0.
//
// It lives in a context variable, so each asyncio task and each pool thread has its own, and
// concurrent calls never see one another's. `off_loop` carries it from the pool thread to the task
// that awaited the request.
#pragma once

#include "support/module.hpp"

namespace orvalle::web_lookup {

// A new `_tls`: the object whose attribute `last_error_status` reads and writes the variable.
Value make_status_holder(const Module& module);

Value last_error_status();  // `_get_last_error_status`
void set_last_error_status(const Value& status);

}  // namespace orvalle::web_lookup
