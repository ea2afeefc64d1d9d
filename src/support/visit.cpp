#include "support/visit.hpp"

namespace orvalle {

int Visit::show_object(const Value& value) const {
  return value.is_none() ? 0 : procedure_(value.ptr(), argument_);
}

}  // namespace orvalle
