// Which addresses hold what can never change: the constants of the shared object that this file is
// linked into, its string literals among them.
#pragma once

#include <cstdint>

namespace orvalle {
namespace detail {

struct AddressSpan {
  std::uintptr_t low;
  std::uintptr_t size;
};
// Found as the shared object is loaded; until then it is empty (read_only_memory.cpp).
extern constinit AddressSpan read_only_span;

}  // namespace detail

// True when `address` is in the memory, mapped without write access, that holds this shared
// object's constants. What is there stays as it is for the life of the process, so a cache keyed by
// such an address needs no check of what it finds there. Anything else, a buffer on the stack or
// the heap or a writable static, gives false, as does every address before the loader's map is
// read.
inline bool is_read_only_memory(const void* address) noexcept {
  return reinterpret_cast<std::uintptr_t>(address) - detail::read_only_span.low <
         detail::read_only_span.size;
}

}  // namespace orvalle
