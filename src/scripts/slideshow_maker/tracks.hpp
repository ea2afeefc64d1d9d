// The slideshow's four tracks. The timeline is a row of equal slots, one for each medium; one that
// cannot be used leaves its slot empty. A piece that fails is reported and the rest goes on.
#pragma once

#include "scripts/slideshow_maker/editor.hpp"

namespace orvalle::slideshow_maker {

inline constexpr const char* kTitle = "Mars Exploration";
inline constexpr std::size_t kSlotSeconds = 5;

// A medium that has been tried: either its segment, or the line that says why there is none.
struct Clip {
  Text name;
  Value segment;
  Text complaint;

  bool usable() const { return !segment.is_none(); }
};

// Needs no draft and prints nothing.
std::vector<Clip> prepare_clips(const Editor& editor, const std::vector<Text>& media);

// Those that count give the number of pieces added.
std::size_t add_video_track(const Draft& draft, const std::vector<Clip>& clips);
std::size_t add_subtitle_track(const Draft& draft, std::size_t slots);
void add_title_track(const Draft& draft);
std::size_t add_effect_track(const Draft& draft);

}  // namespace orvalle::slideshow_maker
