// A limit on the memory that a condition can take. Placeholders put web pages and model answers
// into expressions, and a few characters such as `'x' * 9999999999` would have the process killed.
//
// The limit is on what an expression builds from the values it is given. What those values' own
// methods do while they are measured (a Counter subclass whose items() lies, a defaultdict whose
// factory fills a value already counted, a __repr__ that fills a list) is the host's own code,
// which no JSON value or step result of plain data can carry, and is not bounded here.
#pragma once

#include "support/containers.hpp"

namespace orvalle::flow_runner {

// A syntax node with the same value as the binary `operation`, which calls the meter of the
// globals that it is evaluated with; the operation itself where what it makes cannot grow. The
// nodes evaluated with one meter share an allowance for the texts and lists that they build, and
// raise ValueError rather than exceed it.
Value metered(const Value& operation);

// Gives `globals` a meter, as each evaluation of code with metered nodes needs: each has an
// allowance of its own.
void give_meter(const Map& globals);

}  // namespace orvalle::flow_runner
