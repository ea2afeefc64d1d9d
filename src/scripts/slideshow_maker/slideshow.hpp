// One run of the script.
#pragma once

namespace orvalle::slideshow_maker {

// True when the draft was saved; false when there are no media, no draft root, or no medium that
// can be used. An older draft is only given up once a medium has proved usable.
bool make_slideshow();

}  // namespace orvalle::slideshow_maker
