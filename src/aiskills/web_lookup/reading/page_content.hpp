// What is worth reading in a page.
#pragma once

#include "aiskills/web_lookup/html.hpp"
#include "support/containers.hpp"

namespace orvalle::web_lookup {

// The first distinct absolute links, as "url" and "text". Those in menus and footers count too.
List absolute_links(const html::Node& page, std::size_t most);

// The page's text without scripts, menus, banners and the like: a line for each piece of text, and
// no blank lines.
Text readable_text(const html::Node& page);

}  // namespace orvalle::web_lookup
