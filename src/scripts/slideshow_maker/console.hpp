// All that the script has to say, its errors too, goes to `sys.stdout`.
#pragma once

#include "support/text.hpp"

namespace orvalle::slideshow_maker {

template <class... Args>
void say(const char* pattern, const Args&... args) {
  builtin("print")(format(pattern, args...));
}

}  // namespace orvalle::slideshow_maker
