#include "support/read_only_memory.hpp"

#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace orvalle {
namespace detail {
namespace {

// What the loader mapped of this shared object: the segments without write access that, pages
// rounded, follow one another without a gap and hold `anchor`, a constant. A linker lays out the
// constants in one segment, or in two with the code between them.
class ConstantSegments {
 public:
  explicit ConstantSegments(const void* anchor) noexcept
      : anchor_(reinterpret_cast<std::uintptr_t>(anchor)),
        page_(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE))) {
    dl_iterate_phdr(&ConstantSegments::look_at, this);
  }

  AddressSpan span() const noexcept { return found_; }

 private:
  static constexpr std::size_t kMost = 8;
  struct Range {
    std::uintptr_t low;
    std::uintptr_t high;  // past the end
  };

  static int look_at(dl_phdr_info* object, std::size_t /*size*/, void* data) noexcept {
    return static_cast<ConstantSegments*>(data)->read(*object);
  }

  int read(const dl_phdr_info& object) noexcept {
    std::array<Range, kMost> ranges{};
    std::size_t count = 0;
    bool holds_anchor = false;
    for (int i = 0; i < object.dlpi_phnum; ++i) {
      const ElfW(Phdr) & header = object.dlpi_phdr[i];
      if (header.p_type != PT_LOAD) continue;
      const Range range{object.dlpi_addr + header.p_vaddr,
                        object.dlpi_addr + header.p_vaddr + header.p_memsz};
      holds_anchor = holds_anchor || (range.low <= anchor_ && anchor_ < range.high);
      if ((header.p_flags & PF_W) == 0 && count < kMost) ranges[count++] = range;
    }
    if (!holds_anchor) return 0;  // another object: go on to the next

    // The loadable segments come in the order of their addresses, as the format requires.
    Range run{0, 0};
    for (std::size_t i = 0; i < count; ++i) {
      const Range& range = ranges[i];
      if (run.high == 0 || round_up(run.high) < range.low) run = range;  // a gap starts a new run
      run.high = std::max(run.high, range.high);
      if (run.low <= anchor_ && anchor_ < run.high) found_ = {run.low, run.high - run.low};
    }
    return 1;
  }

  std::uintptr_t round_up(std::uintptr_t address) const noexcept {
    return (address + page_ - 1) / page_ * page_;
  }

  std::uintptr_t anchor_;
  std::uintptr_t page_;
  AddressSpan found_{0, 0};
};

constexpr char kAnchor[] = "a constant of this shared object";

}  // namespace

constinit AddressSpan read_only_span{0, 0};

// At load time, before the module's first code runs; a Value made by an initialiser that runs
// earlier finds the span empty, and is checked.
[[gnu::used]] const bool read_only_span_found = [] {
  read_only_span = ConstantSegments(kAnchor).span();
  return true;
}();

}  // namespace detail
}  // namespace orvalle
