#include "scripts/slideshow_maker/slideshow.hpp"

#include <algorithm>

#include "scripts/slideshow_maker/console.hpp"
#include "scripts/slideshow_maker/folders.hpp"
#include "scripts/slideshow_maker/tracks.hpp"

namespace orvalle::slideshow_maker {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr const char* kNothingAdded = "error: all assets could not be added！";

struct Tally {
  std::size_t slots;
  std::size_t assets;
  std::size_t subtitles;
  std::size_t effects;
};

Draft start_draft(const Editor& editor, const Text& root) {
  const Value folder = editor.open_folder(root);
  if (folder.call("has_draft", kTitle)) {
    say("draft '{}' already exists，deleteolddraft...", kTitle);
    folder.call("remove", kTitle);
  }
  Draft draft(editor, folder.call("create_draft", kTitle, kWidth, kHeight));
  say("Draft created: {} ({}x{})", kTitle, kWidth, kHeight);
  return draft;
}

void summarise(const Tally& tally) {
  const Text rule = Text("=").repeat(50);
  say("\n{}", rule);
  say("Mars video draft created successfully！");
  say("  name: {}", kTitle);
  say("  Resolution: {}x{}", kWidth, kHeight);
  say("  assets: {} items", tally.assets);
  say("  subtitles: {} items/entries", tally.subtitles);
  say(tally.effects > 0 ? "  Effects: already added" : "  Effects: 0 items");
  say("  Estimated duration: {} seconds", tally.slots * kSlotSeconds);
  say("{}", rule);
  say("\nPlease refresh JianYing to view (restart JianYing or enter old draft then exit)");
}

bool fill_and_save(const Draft& draft, const std::vector<Clip>& clips) {
  Tally tally{.slots = clips.size(), .assets = add_video_track(draft, clips)};
  if (tally.assets == 0) {
    say(kNothingAdded);
    return false;
  }
  tally.subtitles = add_subtitle_track(draft, tally.slots);
  add_title_track(draft);
  tally.effects = add_effect_track(draft);
  draft.save();
  summarise(tally);
  return true;
}

}  // namespace

bool make_slideshow() {
  const Editor editor;

  const std::vector<Text> media = collect_media();
  if (media.empty()) {
    say("error: Mars asset images not found！");
    say("please place Mars images in {} directoryor desktop", media_folder());
    return false;
  }
  say("found {} itemsassets:", media.size());
  for (const Text& path : media) say("  - {}", file_name(path));

  const Text root = draft_root();
  if (!exists(root)) {
    say("error: JianYing draft directoryDoes not exist: {}", root);
    say("Please confirm JianYing Pro is installed");
    return false;
  }

  const std::vector<Clip> clips = prepare_clips(editor, media);
  if (std::ranges::none_of(clips, &Clip::usable)) {
    for (const Clip& clip : clips) say("{}", clip.complaint);
    say(kNothingAdded);
    return false;
  }
  return fill_and_save(start_draft(editor, root), clips);
}

}  // namespace orvalle::slideshow_maker
