#include "support/visit.hpp"

namespace orvalle {

int Visit::show(const Value& value) const {
  return value.is_none() ? 0 : procedure_(value.ptr(), argument_);
}

}  // namespace orvalle
