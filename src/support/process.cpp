#include "support/process.hpp"

#include <csignal>

#include "support/asyncio.hpp"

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

// Awaits the process's end and both its streams, however the wait is left.
Task<RawProcessOutput> supervise(Value process, Value seconds) {
  Value failure;
  try {
    const Value streams = co_await asyncio::wait_for(process.call("communicate"), seconds);
    co_return output_of(process.attr("returncode"), streams[0], streams[1]);
  } catch (const BaseException& error) {
    ignore_errors([&] { library("os").call("killpg", process.attr("pid"), SIGKILL); });
    if (error.matches(builtin("GeneratorExit"))) throw;  // a closing coroutine may not wait
    failure = error.value();
  }
  try {
    co_await asyncio::wait_for(process.call("communicate"), kReapSeconds);
  } catch (const TimeoutError&) {
  }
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

Task<ProcessOutput> run_program(List command, Value seconds, Map options) {
  const RawProcessOutput raw = co_await run_program_raw(command, seconds, options);
  co_return decoded(raw);
}

Task<RawProcessOutput> run_program_raw(List command, Value seconds, Map options) {
  const Value process = co_await start_program(command, in_own_session(options));
  co_return co_await supervise(process, seconds);
}

Task<ProcessOutput> run_shell(Value command_line, Value seconds, Map options) {
  const Value process = co_await library("asyncio").call("create_subprocess_shell", command_line,
                                                         spread(in_own_session(options)));
  const RawProcessOutput raw = co_await supervise(process, seconds);
  co_return decoded(raw);
}

}  // namespace orvalle
