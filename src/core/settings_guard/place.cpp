#include "core/settings_guard/place.hpp"

#include <vector>

namespace orvalle::settings_guard {

// The places whose paths are not made yet are named from the outermost in, so that a place as deep
// as a walk goes takes no stack of its own.
Text Place::path() const {
  std::vector<const Place*> unnamed;
  for (const Place* place = this; !place->path_; place = place->parent_) unnamed.push_back(place);
  for (auto place = unnamed.rbegin(); place != unnamed.rend(); ++place) {
    (*place)->path_ = (*place)->after(*(*place)->parent_->path_);
  }
  return *path_;
}

// The path of this place, from that of its parent.
Text Place::after(const Text& parent_path) const {
  if (index_) return format("{}[{}]", parent_path, *index_);
  if (parent_->is_top()) return step_.str();
  return format("{}.{}", parent_path, step_);
}

}  // namespace orvalle::settings_guard
