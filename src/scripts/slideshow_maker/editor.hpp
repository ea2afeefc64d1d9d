// The editor's draft format, through the package pyJianYingDraft. Its release 0.2.6 is the last
// that has `add_track`.
#pragma once

#include "support/text.hpp"

namespace orvalle::slideshow_maker {

// A stretch of the timeline, in seconds.
struct Span {
  double start;
  double duration;
};

// How a text is shown. Its border is always opaque black.
struct Look {
  double size;
  double height;  // from -1 at the bottom to 1 at the top
  double border_width;
};

struct Track {
  const char* type;  // "video", "text" or "effect"
  const char* name;
};

class Editor {
 public:
  Editor();  // ImportError when the package is missing

  Value open_folder(const Text& root) const;
  Value scene_effects() const;  // an enumeration
  Value track_type(const Track& track) const;
  Value time_range(Span span) const;

  // Reads the file, and throws when it cannot be shown for that long.
  Value video_segment(const Text& path, Span span) const;
  Value text_segment(const Text& text, Span span, const Look& look) const;

 private:
  Value package_;
};

// A draft in the making. What is added reaches the disk with `save`.
class Draft {
 public:
  Draft(Editor editor, Value draft) : editor_(std::move(editor)), draft_(std::move(draft)) {}

  const Editor& editor() const { return editor_; }

  void add_track(const Track& track) const;
  void add_segment(const Track& track, const Value& segment) const;
  void add_text(const Track& track, const Text& text, Span span, const Look& look) const;
  void add_effect(const Track& track, const Value& effect, Span span) const;
  void save() const;

 private:
  Editor editor_;
  Value draft_;
};

}  // namespace orvalle::slideshow_maker
