#include "support/module.hpp"

#include "agents/recall_agent/actions.hpp"
#include "agents/recall_agent/agent.hpp"
#include "agents/recall_agent/prompts.hpp"
#include "agents/recall_agent/retrieval.hpp"
#include "agents/recall_agent/summary.hpp"
#include "host/logger.hpp"

using namespace orvalle;
using namespace orvalle::recall_agent;

ORVALLE_MODULE(recall_agent, m) {
  m.doc("The memory agent, through which the other agents keep and read what they know.");
  host::create_logger(m, "orvalle.agent.memory");

  const Keyword context = "context"_a;
  const Keyword session = "session_id"_a;
  host::agent_class(m, "RecallAgent", "recall_agent",
                    "Professional agent responsible for memory management and knowledge retrieval")
      .attr("SUMMARY_PROMPT", kSummaryPrompt)
      .def("__init__", &construct, "**kwargs"_a)
      .def("process", &process, context)
      .def("_save_conversation", &handler<save_conversation>, context, session)
      .def("_get_context", &handler<get_context>, context, session)
      .def("_save_progress", &handler<save_progress>, context, session)
      .def("_get_progress", &handler<get_progress>, context, session)
      .def("_search", &handler<search>, context, session)
      .def("_summarize", &summarize, context, session)
      .def("_record_error", &handler<record_error>, context, session)
      .def("_save_preference", &handler<save_preference>, context, session)
      .def("_get_relevant", &handler<get_relevant>, context, session)
      .def("recall_memory", &recall_memory, "keyword"_a = "", "time_point"_a = "",
           "session_id"_a = "", "limit"_a = 5)
      .method_doc("recall_memory", kRecallDoc)
      .publish();
}
