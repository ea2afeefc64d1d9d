// Child processes, through Python's `subprocess` and `asyncio`.
#pragma once

#include "support/containers.hpp"
#include "support/errors.hpp"
#include "support/task.hpp"
#include "support/text.hpp"

namespace orvalle {

// The streams are decoded as UTF-8, with U+FFFD for what is not.
struct ProcessOutput {
  int status;
  Text out;
  Text err;
};

// The streams as the child wrote them.
struct RawProcessOutput {
  int status;
  Bytes out;
  Bytes err;
};

// Runs `command`, a list of arguments, and blocks until it ends. `options` are further keywords of
// subprocess.run. A missing program throws FileNotFoundError; for a time-out see timed_out.
ProcessOutput run_process(const Value& command, const Value& seconds, const Map& options = {});
bool timed_out(const BaseException& error);

// Run a program, or a shell command line, without holding up the event loop. The child leads a
// session of its own; on a time-out (TimeoutError) or a cancellation its whole process group is
// killed. `options` are further keywords of asyncio's create_subprocess functions.
Task<RawProcessOutput> run_program(List command, Value seconds, Map options = {});
Task<ProcessOutput> run_shell(Value command_line, Value seconds, Map options = {});

// asyncio.create_subprocess_exec with both output streams piped: an awaitable of the process.
Value start_program(const List& command, const Map& options);

}  // namespace orvalle
