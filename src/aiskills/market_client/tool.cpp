#include "aiskills/market_client/tool.hpp"

#include "aiskills/market_client/registry.hpp"

namespace orvalle::market_client {
namespace {

Task<ToolRun> run(List command, int seconds) {
  const RawProcessOutput output = co_await run_program(command, seconds);
  co_return ToolRun(output);
}

class CommandLine {
 public:
  CommandLine(const Client& client, const char* subcommand)
      : client_(client), words_{client.tool(), subcommand} {}

  template <class... Words>
  CommandLine& add(const Words&... words) {
    (words_.append(words), ...);
    return *this;
  }

  CommandLine& in_skills_dir() {
    const Path directory = client_.skills_dir();
    return add("--workdir", directory.parent().str(), "--dir", directory.name());
  }

  CommandLine& online() { return add("--registry", registry::address(), "--no-input"); }

  Task<ToolRun> run_for(int seconds) const { return run(words_, seconds); }

 private:
  Client client_;
  List words_;
};

}  // namespace

Value find_tool() { return library("shutil").call("which", "clawhub"); }

Text ToolRun::transcript() const {
  const Text first = out();
  return first + err();
}

namespace tool {

Task<ToolRun> search(const Client& client, const Value& query, const Value& limit) {
  return CommandLine(client, "search").add(query, "--limit", limit.str()).online().run_for(30);
}

Task<ToolRun> explore(const Client& client, const Value& sort, const Value& limit) {
  CommandLine line(client, "explore");
  return line.add("--sort", sort, "--limit", limit.str()).online().run_for(30);
}

Task<ToolRun> inspect(const Client& client, const Value& slug) {
  return CommandLine(client, "inspect").add(slug, "--json").online().run_for(15);
}

Task<ToolRun> install(const Client& client, const Value& slug, const Value& version, bool force) {
  CommandLine line(client, "install");
  line.add(slug).in_skills_dir().online();
  if (force) line.add("--force");
  if (version) line.add("--version", version);
  return line.run_for(60);
}

// "--no-input" alone makes the tool refuse, as it cannot ask for its confirmation.
Task<ToolRun> uninstall(const Client& client, const Value& slug) {
  CommandLine line(client, "uninstall");
  return line.add(slug).in_skills_dir().add("--no-input", "--yes").run_for(30);
}

Task<ToolRun> update(const Client& client, const Value& slug) {
  CommandLine line(client, "update");
  return line.in_skills_dir().online().add(slug.or_else("--all")).run_for(60);
}

}  // namespace tool
}  // namespace orvalle::market_client
