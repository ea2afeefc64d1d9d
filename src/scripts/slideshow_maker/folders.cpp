#include "scripts/slideshow_maker/folders.hpp"

#include <algorithm>

#include "support/system.hpp"

namespace orvalle::slideshow_maker {
namespace {

constexpr const char* kDesktop = R"(C:\users\Administrator\Desktop)";
constexpr const char* kLocalAppData = R"(C:\users\Administrator\Appdata\local)";
constexpr const char* kMediaEndings[] = {".jpg", ".jpeg", ".png", ".bmp", ".mp4", ".avi"};
constexpr const char* kStockImages[] = {"mars1.jpg", "mars2.jpg"};

// os.path rather than Path: the texts are printed as given, and an unreadable folder is absent.
template <class... Parts>
Text join_path(const Parts&... parts) {
  return library("os.path").call("join", parts...).template as<Text>();
}

bool is_medium(const Text& name) {
  const Text lower = name.lower();
  return std::ranges::any_of(kMediaEndings, [&](const char* end) { return lower.ends_with(end); });
}

std::vector<Text> sorted_names(const Text& folder) {
  if (!exists(folder)) return {};
  return builtin("sorted")(library("os").call("listdir", folder)).as<std::vector<Text>>();
}

}  // namespace

Text media_folder() { return join_path(kDesktop, "mars_assets"); }

Text draft_root() {
  return join_path(environment("LOCALAPPDATA", kLocalAppData), "JianyingPro", "user data",
                   "Projects", "com.lveditor.draft");
}

std::vector<Text> collect_media() {
  std::vector<Text> media;
  const Text folder = media_folder();
  for (const Text& name : sorted_names(folder)) {
    if (is_medium(name)) media.push_back(join_path(folder, name));
  }
  for (const char* name : kStockImages) {
    if (const Text path = join_path(kDesktop, name); exists(path)) media.push_back(path);
  }
  return media;
}

bool exists(const Text& path) { return library("os.path").call("exists", path).as<bool>(); }
Text file_name(const Text& path) { return library("os.path").call("basename", path).as<Text>(); }

}  // namespace orvalle::slideshow_maker
