#include "support/module.hpp"

#include "core/prompt_budget/builder.hpp"
#include "core/prompt_budget/compression.hpp"
#include "core/prompt_budget/history.hpp"
#include "core/prompt_budget/settings.hpp"
#include "core/prompt_budget/summaries.hpp"
#include "core/prompt_budget/tokens.hpp"
#include "host/logger.hpp"
#include "support/classes.hpp"

using namespace orvalle;
using namespace orvalle::prompt_budget;

ORVALLE_MODULE(prompt_budget, m) {
  m.doc("Fits prompts, summaries, history and tool output into a model's context window.");
  host::create_logger(m, "orvalle.context");
  publish_settings(m);
  publish_summary_record(m);

  m.def("compress_tool_output", &compress_tool_output, "content"_a, "max_chars"_a = 2000);
  m.def("_compress_json", &compress_json, "data"_a, "max_chars"_a, "depth"_a = 0);
  m.def("estimate_tokens", &estimate_tokens, "text"_a);

  Class(m, "RollingSummaryBuffer")
      .doc("One rolling summary for each session, kept in memory.")
      .def("__init__", &summaries::construct, "config"_a = None)
      .def("get_summary", &summaries::get, "session_id"_a)
      .def("update_summary", &summaries::update, "session_id"_a, "new_summary"_a,
           "summarized_count"_a)
      .def("reset", &summaries::reset, "session_id"_a)
      .def("get_summary_text", &summaries::text, "session_id"_a)
      .def("clear", &summaries::clear)
      .def("cleanup_idle", &summaries::cleanup_idle, "max_idle_seconds"_a = 0, "max_sessions"_a = 0)
      .publish();

  Class(m, "PromptBudget")
      .doc("Plans the messages of each model call within a character budget.")
      .def("__init__", &builder::construct, "config"_a = None)
      .def("build_context", &builder::build_context, "system_prompt"_a = "",
           "memory_context"_a = "", "conversation_history"_a = None, "user_message"_a = "",
           "session_id"_a = "", "tools_schema"_a = None)
      .def("_select_recent_messages", &select_recent_messages, "messages"_a, "max_count"_a = 10,
           "max_chars"_a = 8000)
      .def("_trim_system_prompt", &builder::trim_system_prompt, "prompt"_a, "budget"_a)
      .def("get_build_stats", &builder::build_stats)
      .def("get_summary_buffer", &builder::summary_buffer)
      .publish();
}
