// One result of a web search, and the ways of reading one that several engines share.
#pragma once

#include "aiskills/web_lookup/html.hpp"
#include "support/containers.hpp"

namespace orvalle::web_lookup::engines {

struct Hit {
  Text title;
  Text url;
  Text snippet;

  Map to_python() const { return {{"title", title}, {"url", url}, {"snippet", snippet}}; }
};

inline constexpr std::size_t kSnippetLimit = 400;

// The first text longer than `length` among the block's elements that match, or the empty text.
Text first_text_over(std::size_t length, const html::Node& block, html::Selector wanted);

// For a block without a recognised summary: the same, but passing over the title and whatever is
// too long to be a summary.
Text guess_snippet(std::size_t length, const html::Node& block, html::Selector wanted,
                   const Text& title);

// Whether a span in the block says nothing but `label`. A summary that merely contains the word
// does not make an advertisement.
bool is_labelled(const html::Node& block, const Regex& label);

// Where result blocks nest, the outer and the inner one lead to the same heading. This reads each
// block's first heading with `read`, unless that heading has already given a hit.
List hits_by_heading(const html::Node& page, html::Selector blocks, std::size_t wanted,
                     std::optional<Hit> (*read)(const html::Node& block,
                                                const html::Node& heading));

}  // namespace orvalle::web_lookup::engines
