#include "scripts/slideshow_maker/tracks.hpp"

#include <algorithm>

#include "scripts/slideshow_maker/console.hpp"
#include "scripts/slideshow_maker/folders.hpp"
#include "support/errors.hpp"

namespace orvalle::slideshow_maker {
namespace {

constexpr Track kVideoTrack{"video", "main Video"};
constexpr Track kSubtitleTrack{"text", "subtitles"};
constexpr Track kTitleTrack{"text", "Title"};
constexpr Track kEffectTrack{"effect", "Effects"};

constexpr Look kSubtitleLook{.size = 6, .height = -0.75, .border_width = 30};
constexpr Look kTitleLook{.size = 10, .height = 0, .border_width = 50};

constexpr const char* kFacts[] = {
    "Mars, the fourth planet in the solar system",
    "Diameter about 6,779 km, only half of Earth's",
    "Surface temperature can reach as low as -140 degrees",
    "Has the tallest volcano in the solar system: Olympus Mons",
    "Humanity is planning to land on Mars",
};
constexpr const char* kFiller = "Explore the mysteries of the red planet";

constexpr std::size_t kMostEffects = 3;
constexpr const char* kEffectKeywords[] = {"starry sky", "galaxy",       "meteor",
                                           "starlight",  "starry night", "stardust"};

Span slot(std::size_t index) { return {static_cast<double>(index * kSlotSeconds), kSlotSeconds}; }

Text complaint_about(const Text& name, const Exception& error) {
  return format("  added assetfailed {}: {}", name, error);
}

Clip prepare_clip(const Editor& editor, const Text& path, Span span) {
  const Text name = file_name(path);
  if (!exists(path)) return {.name = name, .complaint = "  asset does not exist: " + path};
  try {
    return {.name = name, .segment = editor.video_segment(path, span)};
  } catch (const Exception& error) {
    return {.name = name, .complaint = complaint_about(name, error)};
  }
}

bool is_starry(const Value& effect) {
  const Value name = effect.attr("name");
  return std::ranges::any_of(kEffectKeywords, [&](const char* key) { return name.contains(key); });
}

// The first few starry effects, or simply the first few when none is.
std::vector<Value> choose_effects(const Editor& editor) {
  const auto all = editor.scene_effects().as<std::vector<Value>>();
  std::vector<Value> chosen;
  std::ranges::copy_if(all, std::back_inserter(chosen), is_starry);
  if (chosen.empty()) chosen = all;
  chosen.resize(std::min(chosen.size(), kMostEffects));
  return chosen;
}

}  // namespace

std::vector<Clip> prepare_clips(const Editor& editor, const std::vector<Text>& media) {
  std::vector<Clip> clips;
  for (const Text& path : media) clips.push_back(prepare_clip(editor, path, slot(clips.size())));
  return clips;
}

std::size_t add_video_track(const Draft& draft, const std::vector<Clip>& clips) {
  draft.add_track(kVideoTrack);
  std::size_t added = 0;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const Clip& clip = clips[i];
    if (!clip.usable()) {
      say("{}", clip.complaint);
      continue;
    }
    try {
      draft.add_segment(kVideoTrack, clip.segment);
      ++added;
      say("  added asset: {} ({}s - {}s)", clip.name, i * kSlotSeconds, (i + 1) * kSlotSeconds);
    } catch (const Exception& error) {
      say("{}", complaint_about(clip.name, error));
    }
  }
  return added;
}

std::size_t add_subtitle_track(const Draft& draft, std::size_t slots) {
  draft.add_track(kSubtitleTrack);
  std::size_t added = 0;
  for (std::size_t i = 0; i < slots; ++i) {
    const char* sentence = i < std::size(kFacts) ? kFacts[i] : kFiller;
    try {
      draft.add_text(kSubtitleTrack, sentence, {slot(i).start + 0.5, 4}, kSubtitleLook);
      ++added;
      say("  addsubtitles: {}", sentence);
    } catch (const Exception& error) {
      say("  addsubtitlesfailed: {}", error);
    }
  }
  return added;
}

void add_title_track(const Draft& draft) {
  draft.add_track(kTitleTrack);
  try {
    draft.add_text(kTitleTrack, "M A R S   E X P L O R A T I O N", {0.5, 3.5}, kTitleLook);
    say("  addTitle: {}", kTitle);
  } catch (const Exception& error) {
    say("  addTitlefailed: {}", error);
  }
}

std::size_t add_effect_track(const Draft& draft) {
  std::size_t added = 0;
  try {
    const std::vector<Value> effects = choose_effects(draft.editor());
    draft.add_track(kEffectTrack);
    for (std::size_t i = 0; i < effects.size(); ++i) {
      const Value name = effects[i].attr("name");
      try {
        draft.add_effect(kEffectTrack, effects[i], slot(i));
        ++added;
        say("  add effects: {}", name);
      } catch (const Exception& error) {
        say("  add effects '{}' failed: {}", name, error);
      }
    }
  } catch (const Exception& error) {
    say("  Effectsprocessingfailed: {}", error);
  }
  return added;
}

}  // namespace orvalle::slideshow_maker
