#include "chatbot/whatsapp_link/bridge_process.hpp"

#include <unistd.h>

#include "chatbot/whatsapp_link/bridge_protocol.hpp"
#include "support/asyncio.hpp"
#include "support/path.hpp"
#include "support/process.hpp"

namespace orvalle::whatsapp_link {
namespace {

constexpr int kLongestLine = 16 << 20;
constexpr int kDiscardChunk = 64 << 10;
constexpr int kGraceSeconds = 1;

// The channel's sets of background tasks, which the loop itself holds only weakly.
constexpr const char* kStarters = "_bridge_starters";
constexpr const char* kReaders = "_bridge_readers";

Path bridge_directory() {
  return Path(this_module().attr("__file__")).parent() / "whatsapp_bridge";
}
Path bridge_script() { return bridge_directory() / "bridge.mjs"; }

Value run_among(const Value& tasks, const Value& coroutine) {
  const Value task = asyncio::create_task(coroutine);
  tasks.call("add", task);
  task.call("add_done_callback", tasks.attr("discard"));
  return task;
}

// Says what to do when the bridge is not installed.
bool check_installation(const Bot& bot) {
  if (!bridge_script().exists()) {
    bot.logger().error(format("bridge script does not exist: {}", bridge_script()));
    bot.logger().error(
        "Please run: cd chatbot/whatsapp_bridge && npm install @whiskeysockets/baileys qrcode-terminal");
    return false;
  }
  if (!(bridge_directory() / "node_modules").exists()) {
    bot.logger().warning("Baileys dependency not installed, please manually execute:");
    bot.logger().warning(format("  cd {} && npm install", bridge_directory()));
    return false;
  }
  return true;
}

Map child_options(const Bot& bot) {
  const Map environment = Map::from(library("os").attr("environ"));
  environment.set("SESSION_DIR", bot.attr("_session_dir"));
  const Value subprocess = library("subprocess");
  return {{"cwd", bridge_directory().str()},
          {"env", environment},
          {"stdin", subprocess.attr("PIPE")},
          {"stderr", subprocess.attr("DEVNULL")},  // nobody reads it, and a full pipe would block
          {"limit", kLongestLine}};
}

// Keeps a child from blocking on its output once the reader has left it.
Task<> discard_output(Value child, Value reader) {
  const List readers{reader};
  co_await library("asyncio").call("wait", readers);
  const Value output = child.attr("stdout");
  try {
    for (Value chunk = true; chunk;) chunk = co_await output.call("read", kDiscardChunk);
  } catch (const OSError&) {
  }
}

bool has_exited(const Value& child) { return !child.attr("returncode").is_none(); }

// Sends the child "terminate" or "kill". Whether it had already gone; any other failure is logged.
bool signal_child(const Bot& bot, const Value& child, const char* method) {
  if (has_exited(child)) return true;
  try {
    child.call(method);
    return false;
  } catch (const Exception& error) {
    if (error.matches(builtin("ProcessLookupError"))) return true;
    bot.logger().error(format("bridge {} failed: {}", method, error));
    return false;
  }
}

// Kills the child if it is still there, and closes our ends of its pipes, which a descendant could
// otherwise keep open. asyncio has no public way to close the output, and closing the child's whole
// transport would race the loop for the exit status.
void cut_off(const Bot& bot, const Value& child) {
  signal_child(bot, child, "kill");
  ignore_errors([&] {
    const Value transport = child.attr("_transport");
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO}) {
      transport.call("get_pipe_transport", stream).call("close");
    }
  });
}

// Asks the child to end, makes it after a grace period, and waits as long again for its exit.
// Whether it has exited.
Task<bool> end_process(Bot bot, Value child) {
  {
    const Finally insist([&] { cut_off(bot, child); });
    if (!signal_child(bot, child, "terminate")) co_await asyncio::sleep(kGraceSeconds);
  }
  try {
    co_await asyncio::wait_for(child.call("wait"), kGraceSeconds);
  } catch (const TimeoutError&) {  // told by the exit status
  } catch (const Exception& error) {
    bot.logger().error(format("bridge wait failed: {}", error));
  }
  co_return has_exited(child);
}

void forget_child(const Bot& bot) {
  bot.set_attr("_bridge_process", None);
  forget_link(bot);
}

// A child that outlives its kill stays the current one, so that no other shares its session.
Task<> end_child(Value /*locked*/, Bot bot) {
  const Value child = bot.bridge_process();
  if (child.is_none()) co_return;
  const Finally settle([&] {
    if (has_exited(child)) {
      forget_child(bot);
    } else {
      forget_link(bot);
    }
  });
  const bool exited = co_await end_process(bot, child);
  if (!exited) {
    bot.logger().error(format("bridge process {} still running after kill", child.attr("pid")));
  }
}

bool is_listened_to(const Bot& bot) {
  const Value reader = bot.attr("_bridge_reader");
  return !reader.is_none() && !reader.call("done");
}

Task<> ensure_child(Value locked, Bot bot) {
  if (bridge_is_alive(bot)) {
    if (is_listened_to(bot)) co_return;
    co_await end_child(locked, bot);
    if (bridge_is_alive(bot)) {
      const Value pid = bot.bridge_process().attr("pid");
      throw RuntimeError(format("the earlier bridge process {} is still running", pid));
    }
  } else if (!bot.bridge_process().is_none()) {
    forget_child(bot);  // its pipes stay open: the reader may have messages left in them
  }
  const List command{"node", bridge_script().str()};
  const Value child = co_await start_program(command, child_options(bot));
  bot.set_attr("_bridge_process", child);
  bot.logger().info("WhatsApp bridge process started");

  const Value reader = run_among(bot.attr(kReaders), bot.call("_read_bridge_output"));
  bot.set_attr("_bridge_reader", reader);
  run_among(bot.attr(kReaders), discard_output(child, reader));
}

}  // namespace

void prepare_bridge(const Bot& bot) {
  bot.set_attr("_session_dir", (bridge_directory() / "session").str());
  bot.set_attr("_bridge_lock", library("asyncio").call("Lock"));
  bot.set_attr("_bridge_reader", None);
  bot.set_attr(kStarters, set_from(List()));
  bot.set_attr(kReaders, set_from(List()));
}

bool bridge_is_alive(const Bot& bot) {
  const Value child = bot.bridge_process();
  return !child.is_none() && child.attr("returncode").is_none();
}

Task<> start_bridge_mode(Bot bot) {
  if (!check_installation(bot)) co_return;
  try {
    co_await async_with(bot.attr("_bridge_lock"), ensure_child, bot);
  } catch (const Exception& error) {
    bot.logger().error(format("bridge start failed: {}", error));
  }
  co_await host::idle_while_running(bot);
}

void start_bridge_in_background(const Bot& bot) {
  run_among(bot.attr(kStarters), bot.call("_start_bridge_mode"));
}

Task<> stop_bridge(Bot bot) {
  const List tasks = List::from(bot.attr(kStarters));
  for (const Value& starter : tasks) starter.call("cancel");
  co_await async_with(bot.attr("_bridge_lock"), end_child, bot);

  tasks.extend(bot.attr(kReaders));
  if (!tasks.empty()) co_await library("asyncio").call("wait", tasks, "timeout"_a = kGraceSeconds);
}

}  // namespace orvalle::whatsapp_link
