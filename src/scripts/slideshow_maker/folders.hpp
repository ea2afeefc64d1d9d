// Where the media and the editor's drafts are. The folders are those of one Windows desktop; on
// another platform their names stay as they are, and only the separator of the joins changes.
#pragma once

#include "support/text.hpp"

namespace orvalle::slideshow_maker {

Text media_folder();
Text draft_root();

// The media folder's images and videos by name, then the desktop's two stock images.
std::vector<Text> collect_media();

bool exists(const Text& path);
Text file_name(const Text& path);

}  // namespace orvalle::slideshow_maker
