#include "support/process.hpp"

#include <csignal>

#include "support/asyncio.hpp"
#include "support/function.hpp"

namespace orvalle {
namespace {

// How long a killed child's pipes may stay open; a descendant that left the group can hold them.
constexpr double kReapSeconds = 2;

RawProcessOutput output_of(const Value& status, const Value& out, const Value& err) {
  const auto bytes = [](const Value& stream) { return stream.or_else(Bytes()).as<Bytes>(); };
  return {status.as<int>(), bytes(out), bytes(err)};
}

ProcessOutput decoded(const RawProcessOutput& raw) {
  return {raw.status, raw.out.decode("replace"), raw.err.decode("replace")};
}

Map piped(const Map& options) {
  const Value pipe = library("subprocess").attr("PIPE");
  Map all{{"stdout", pipe}, {"stderr", pipe}};
  all.update(options);
  return all;
}

Map in_own_session(const Map& options) {
  Map all = piped(options);
  all.set("start_new_session", true);
  return all;
}

// `start` is the finished task that was to start a process.
void kill_group(const Value& start) {
  if (start.call("cancelled")) return;
  ignore_errors([&] { library("os").call("killpg", start.call("result").attr("pid"), SIGKILL); });
}

void kill_once_started(const Value& start) {
  if (start.call("done")) return kill_group(start);
  start.call("add_done_callback", make_function("kill_group", &kill_group, "start"_a));
}

// A cancelled start would kill the child alone, which may by then have children of its own.
Value shielded(const Value& start) { return library("asyncio").call("shield", start); }

Task<> reap(Value start) {
  try {
    const Value process = co_await shielded(start);
    co_await asyncio::wait_for(process.call("communicate"), kReapSeconds);
  } catch (const Exception&) {  // it never started, or its pipes stay open
  }
}

// Awaits the process's start, its end and both its streams, however the wait is left.
Task<RawProcessOutput> supervise(Value starting, Value seconds) {
  const Value start = asyncio::create_task(starting);
  Value failure;
  try {
    const Value process = co_await shielded(start);
    const Value streams = co_await asyncio::wait_for(process.call("communicate"), seconds);
    co_return output_of(process.attr("returncode"), streams[0], streams[1]);
  } catch (const BaseException& error) {
    kill_once_started(start);
    if (error.matches(builtin("GeneratorExit"))) throw;  // a closing coroutine may not wait
    failure = error.value();
  }
  co_await reap(start);
  raise(failure);
}

}  // namespace

ProcessOutput run_process(const Value& command, const Value& seconds, const Map& options) {
  const Value done =
      library("subprocess")
          .call("run", command, "capture_output"_a = true, "timeout"_a = seconds, spread(options));
  return decoded(output_of(done.attr("returncode"), done.attr("stdout"), done.attr("stderr")));
}

bool timed_out(const BaseException& error) {
  return error.matches(library("subprocess").attr("TimeoutExpired"));
}

Value start_program(const List& command, const Map& options) {
  return library("asyncio").attr("create_subprocess_exec")(spread_positional(command),
                                                           spread(piped(options)));
}

Task<RawProcessOutput> run_program(List command, Value seconds, Map options) {
  const Value starting = start_program(command, in_own_session(options));
  co_return co_await supervise(starting, seconds);
}

Task<ProcessOutput> run_shell(Value command_line, Value seconds, Map options) {
  const Value starting = library("asyncio").call("create_subprocess_shell", command_line,
                                                 spread(in_own_session(options)));
  const RawProcessOutput raw = co_await supervise(starting, seconds);
  co_return decoded(raw);
}

}  // namespace orvalle
