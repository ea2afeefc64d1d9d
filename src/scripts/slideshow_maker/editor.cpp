#include "scripts/slideshow_maker/editor.hpp"

#include "support/containers.hpp"

namespace orvalle::slideshow_maker {

Editor::Editor() : package_(import_module("pyJianYingDraft")) {}

Value Editor::open_folder(const Text& root) const { return package_.call("DraftFolder", root); }
Value Editor::scene_effects() const { return package_.attr("VideoSceneEffectType"); }

Value Editor::track_type(const Track& track) const {
  const Value types = package_.attr("TrackType");
  return types.attr(track.type);
}

Value Editor::time_range(Span span) const {
  const auto text = [](double seconds) { return format("{:.15g}s", seconds); };
  return package_.call("trange", text(span.start), text(span.duration));
}

Value Editor::video_segment(const Text& path, Span span) const {
  return package_.call("VideoSegment", path, time_range(span));
}

Value Editor::text_segment(const Text& text, Span span, const Look& look) const {
  const Value black = tuple_of(0.0, 0.0, 0.0);
  const Value style = package_.call("TextStyle", "size"_a = look.size);
  const Value clip = package_.call("ClipSettings", "transform_y"_a = look.height);
  const Value border = package_.call("TextBorder", "alpha"_a = 1.0, "color"_a = black,
                                     "width"_a = look.border_width);
  return package_.call("TextSegment", text, time_range(span), "style"_a = style,
                       "clip_settings"_a = clip, "border"_a = border);
}

void Draft::add_track(const Track& track) const {
  draft_.call("add_track", editor_.track_type(track), track.name);
}

void Draft::add_segment(const Track& track, const Value& segment) const {
  draft_.call("add_segment", segment, "track_name"_a = track.name);
}

void Draft::add_text(const Track& track, const Text& text, Span span, const Look& look) const {
  add_segment(track, editor_.text_segment(text, span, look));
}

// An EffectSegment given to add_segment would be saved without its material.
void Draft::add_effect(const Track& track, const Value& effect, Span span) const {
  draft_.call("add_effect", effect, editor_.time_range(span), "track_name"_a = track.name);
}

void Draft::save() const { draft_.call("save"); }

}  // namespace orvalle::slideshow_maker
