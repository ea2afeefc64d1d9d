// What a model is told when it summarises a conversation, and about the recall tool.
#pragma once

namespace orvalle::recall_agent {

inline constexpr const char* kSummaryPrompt =
    R"(You are a memory summarization expert。Please summarize the following conversation history into concise knowledge points。

Requirements:
1. extract critical info: task objectives, execution steps, results, lessons learned
2. mark important preferences and constraints
3. record useful code snippets and commands
4. Recognize errors and fix methods
5. 【important】If the user explicitly requests to stop, cancel, or change the task, you must record it in user_intents
6. Output in JSON format:
{
  "summary": "one-sentence summary",
  "key_points": ["key points1", "key points2"],
  "preferences": {"preferencedomain": "preferencevalue"},
  "errors_learned": [{"error": "errordescription", "fix": "fixedmethod"}],
  "useful_commands": ["Command1", "Command2"],
  "user_intents": [{"intent": "user intent description", "context": "user's original words"}],
  "importance": 0.8
})";

inline constexpr const char* kRecallDoc =
    "A tool method that large models call through the <recall> tag. Its search scope includes\n"
    "global memory.\n"
    "\n"
    "keyword: the search keyword, for fuzzy match and semantic search.\n"
    "time_point: a time reference like \"2025-01\" or \"2025-01-15\", taken as the start time.\n"
    "session_id: the session to search; empty means a search across sessions.\n"
    "limit: the number of results to return.";

}  // namespace orvalle::recall_agent
