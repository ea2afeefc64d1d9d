#include "aiskills/market_client/package.hpp"

#include "aiskills/market_client/registry.hpp"
#include "aiskills/market_client/scratch.hpp"
#include "host/logger.hpp"
#include "support/asyncio.hpp"
#include "support/files.hpp"

namespace orvalle::market_client {
namespace {

constexpr int kRequiredSeconds = 15;
constexpr int kOptionalSeconds = 10;

bool is_reference(const Text& path) {
  return path.starts_with("references/") && path.ends_with(".md") && !path.contains("/../");
}

std::vector<Text> optional_paths(const Value& metadata) {
  std::vector<Text> paths{"skill.json"};
  for (const Value& entry : metadata.get("files").or_else(List())) {
    const Text path = entry.is<Map>() ? entry.get("path", "").as<Text>() : entry.str();
    if (is_reference(path)) paths.push_back(path);
  }
  return paths;
}

Task<std::optional<Text>> fetch_file(Value session, Value slug, Text path, int seconds) {
  const Text url = registry::file_url(slug, path);
  const aiohttp::Response response = co_await registry::get(session, url, seconds);
  if (response.status() != 200) co_return std::nullopt;
  co_return co_await response.text();
}

Task<Download> fetch_package(Value session, Value slug) {
  const Text url = registry::skill_url(slug);
  const aiohttp::Response response = co_await registry::get(session, url, kRequiredSeconds);
  if (response.status() != 200) co_return Unavailable{format("Skill does not exist: {}", slug)};
  const Value metadata = co_await response.json();

  const auto description = co_await fetch_file(session, slug, kSkillFileName, kRequiredSeconds);
  if (!description || description->empty()) {
    co_return Unavailable{format("Cannot fetch SKILL.md: {}", slug)};
  }

  Package package{.version = metadata.get("version")};
  package.files.push_back({kSkillFileName, *description});
  for (const Text& path : optional_paths(metadata)) {
    const auto content = co_await fetch_file(session, slug, path, kOptionalSeconds);
    if (content) package.files.push_back({path, *content});
  }
  co_return package;
}

// Puts the old skill back into `directory`. Should that fail too, the scratch folder keeps it.
void put_back(const Path& aside, const Path& directory, ScratchFolder& scratch) {
  try {
    aside.rename_to(directory);
  } catch (const Exception& error) {
    scratch.keep();
    host::logger().error(format("Cannot put the old skill back into {}: {}; it is kept in {}",
                                directory, error, aside));
  }
}

// A directory cannot be renamed over another, so the old one steps aside into the scratch folder.
void swap_in(const Path& fresh, const Path& directory, ScratchFolder& scratch) {
  const Path aside = scratch.path() / kSetAside;
  const bool occupied = directory.is_symlink() || directory.exists();
  if (occupied) directory.rename_to(aside);
  try {
    fresh.rename_to(directory);
  } catch (const BaseException&) {
    if (occupied) put_back(aside, directory, scratch);
    throw;
  }
}

}  // namespace

Task<Download> download(Value slug) {
  return async_with(aiohttp::new_session(), fetch_package, slug);
}

void unpack(const Package& package, const Path& directory) {
  const Path parent = directory.parent();
  parent.make_directories();
  ScratchFolder scratch = ScratchFolder::claim(parent, directory.name());
  const Finally release([&] { scratch.release(); });

  const Path fresh = scratch.path() / kAssembled;
  for (const auto& [path, content] : package.files) {
    const Path file = fresh / path;
    file.parent().make_directories();
    write_file(file, content.encode());
  }
  swap_in(fresh, directory, scratch);
}

}  // namespace orvalle::market_client
