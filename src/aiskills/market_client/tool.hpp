// The marketplace's command-line tool, `clawhub`: every command line that the client gives it.
//
// No shell is involved. A tool that overruns its time limit is killed, and TimeoutError is thrown.
#pragma once

#include "aiskills/market_client/client.hpp"
#include "support/process.hpp"

namespace orvalle::market_client {

Value find_tool();  // its full path, or None

// How a run ended. Reading a stream that is not UTF-8 throws.
class ToolRun {
 public:
  explicit ToolRun(RawProcessOutput output) : output_(std::move(output)) {}

  bool succeeded() const { return output_.status == 0; }
  Text out() const { return output_.out.decode(); }
  Text err() const { return output_.err.decode(); }
  Text transcript() const;                                 // both streams, in that order
  Text excerpt() const { return transcript().head(500); }  // as much as goes into an answer

 private:
  RawProcessOutput output_;
};

namespace tool {

Task<ToolRun> search(const Client& client, const Value& query, const Value& limit);
Task<ToolRun> explore(const Client& client, const Value& sort, const Value& limit);
Task<ToolRun> inspect(const Client& client, const Value& slug);
Task<ToolRun> install(const Client& client, const Value& slug, const Value& version, bool force);
Task<ToolRun> uninstall(const Client& client, const Value& slug);
Task<ToolRun> update(const Client& client, const Value& slug);  // all skills when it is empty

}  // namespace tool
}  // namespace orvalle::market_client
