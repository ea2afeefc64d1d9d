#include "core/settings_guard/place.hpp"

namespace orvalle::settings_guard {

Text Place::path() const {
  if (index_) return format("{}[{}]", parent_->path(), *index_);
  if (!parent_ || parent_->is_top()) return step_.str();
  return format("{}.{}", parent_->path(), step_);
}

}  // namespace orvalle::settings_guard
