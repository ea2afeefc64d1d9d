#include "core/settings_guard/place.hpp"

#include <vector>

namespace orvalle::settings_guard {

// From the outermost place in, so that a place as deep as a walk goes takes no stack of its own.
Text Place::path() const {
  std::vector<const Place*> places;
  for (const Place* place = this; place; place = place->parent_) places.push_back(place);
  Text path;
  for (auto place = places.rbegin(); place != places.rend(); ++place) {
    path = (*place)->after(path);
  }
  return path;
}

// The path of this place, from that of its parent.
Text Place::after(const Text& parent_path) const {
  if (index_) return format("{}[{}]", parent_path, *index_);
  if (!parent_ || parent_->is_top()) return step_.str();
  return format("{}.{}", parent_path, step_);
}

}  // namespace orvalle::settings_guard
