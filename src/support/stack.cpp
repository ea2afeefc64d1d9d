#include "support/stack.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <utility>

#include "support/errors.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace orvalle::detail {

constinit thread_local std::uintptr_t short_below = kNotYetAsked;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer makes our own frames three to four times larger, and not those of the interpreter
// and the libraries, which take the most below a check.
constexpr std::size_t kOwnFrameScale = 4;
constexpr std::size_t kMarginScale = 2;
#else
constexpr std::size_t kOwnFrameScale = 1;
constexpr std::size_t kMarginScale = 1;
#endif

constexpr std::size_t kKiB = 1024;

// What may run below a check before the next one, with room to spare: our own code, and the
// interpreter's and the libraries' that it calls, which check nothing. Over the whole test suite,
// the deepest call that recursed over no data took 32 KiB (a library's reading of a PDF), and the
// next ones about 25 KiB (constructors that open their storage or resolve a path, an SMTP
// session); over the tests of the four modules that went deepest, 34 KiB in the sanitized build.
constexpr std::size_t kMargin = 64 * kKiB * kMarginScale;

// A segment holds some 600 levels of a walk that goes through Python at each level, which take
// 1.6 KiB each in the release build and 4.7 KiB in the sanitized one. A thread may have 16: five
// times what the deepest such walk that the interpreter's counts allow takes, 1,500 levels.
constexpr std::size_t kSegmentSize = 1024 * kKiB * kOwnFrameScale;
constexpr int kMostSegments = 16;

constinit thread_local int segments_in_use = 0;

// The lowest address that the main thread's stack may grow to, as glibc gives it, or 0 where that
// cannot be had so. glibc finds the top of the stack in /proc/self/maps, which takes half a
// millisecond in a process of a few hundred mappings, and each module would ask once. The kernel
// puts the program's name at the very top, just below a null pointer, so its address gives the top
// as well; the top is then a page boundary above the stack pointer, or the layout is not that one.
// The stack may grow by the resource limit, in whole pages, below the top: the kernel keeps other
// mappings further away than that.
std::uintptr_t main_thread_lowest_address() {
  rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  const auto* const name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (!name) return 0;
  const std::uintptr_t top =
      reinterpret_cast<std::uintptr_t>(name) + std::strlen(name) + 1 + sizeof(void*);
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t here = stack_pointer();
  if (top % page != 0 || top <= here || top - here > limit.rlim_cur) return 0;
  return top - limit.rlim_cur / page * page;
}

// The lowest address of the calling thread's stack, or 0 where the system does not say. For the
// main thread, glibc gives the size that the resource limit allows, and not only what the stack
// has grown to.
std::uintptr_t lowest_address() {
  if (getpid() == gettid()) {
    if (const std::uintptr_t lowest = main_thread_lowest_address()) return lowest;
  }
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* lowest = nullptr;
  std::size_t size = 0;
  const int failed = pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);
  return failed ? 0 : reinterpret_cast<std::uintptr_t>(lowest);
}

// An area of memory that a stack can run on, with a page below it that nothing can touch.
class Segment {
 public:
  static std::optional<Segment> make() {
    const std::size_t guard = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* const area = mmap(nullptr, guard + kSegmentSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (area == MAP_FAILED) return std::nullopt;
    Segment segment(static_cast<char*>(area), guard);
    if (mprotect(area, guard, PROT_NONE) != 0) return std::nullopt;
    return segment;
  }

  Segment(Segment&& other) noexcept
      : area_(std::exchange(other.area_, nullptr)), guard_(other.guard_) {}
  Segment& operator=(Segment&& other) noexcept {
    std::swap(area_, other.area_);
    std::swap(guard_, other.guard_);
    return *this;
  }
  ~Segment() {
    if (area_) munmap(area_, guard_ + kSegmentSize);
  }

  char* lowest() const { return area_ + guard_; }
  static constexpr std::size_t size() { return kSegmentSize; }

 private:
  Segment(char* area, std::size_t guard) : area_(area), guard_(guard) {}

  char* area_;
  std::size_t guard_;
};

// The segment last given back, kept for the next: a thread that keeps calling at the edge of its
// stack would otherwise map and unmap one at every call. The GIL guards it.
std::optional<Segment> spare;

std::optional<Segment> take_segment() {
  if (spare) return std::exchange(spare, std::nullopt);
  return Segment::make();
}

void give_back(Segment segment) {
  if (!spare) spare.emplace(std::move(segment));
}

// The sanitizer must be told of each change of stack, or it takes the frames of one for those of
// the other.
void begin_switch([[maybe_unused]] void** kept, [[maybe_unused]] const void* lowest,
                  [[maybe_unused]] std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_start_switch_fiber(kept, lowest, size);
#endif
}

void end_switch([[maybe_unused]] void* kept, [[maybe_unused]] const void** lowest,
                [[maybe_unused]] std::size_t* size) {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_finish_switch_fiber(kept, lowest, size);
#endif
}

// What the stack that a segment begins on hands to it.
struct Handoff {
  void (*body)(void*);
  void* data;
  ucontext_t caller;
  const void* caller_lowest = nullptr;
  std::size_t caller_size = 0;
};

constinit thread_local Handoff* handoff = nullptr;

// The first frame of a segment. Its return goes on where the caller's swapcontext left off, with
// the signal mask that the body left, which the caller's context would otherwise bring back.
void begin_segment() {
  Handoff& given = *std::exchange(handoff, nullptr);
  end_switch(nullptr, &given.caller_lowest, &given.caller_size);
  given.body(given.data);
  pthread_sigmask(SIG_SETMASK, nullptr, &given.caller.uc_sigmask);
  begin_switch(nullptr, given.caller_lowest, given.caller_size);
}

// A context that begins at begin_segment() on `segment` and returns to `caller`. Apart, as
// getcontext() returns twice for the compiler.
[[gnu::noinline]] bool prepare(ucontext_t& entry, const Segment& segment, ucontext_t& caller) {
  if (getcontext(&entry) != 0) return false;
  entry.uc_stack.ss_sp = segment.lowest();
  entry.uc_stack.ss_size = Segment::size();
  entry.uc_link = &caller;
  makecontext(&entry, begin_segment, 0);
  return true;
}

}  // namespace

bool is_short_after_all() noexcept {
  if (short_below == kNotYetAsked) {
    const std::uintptr_t lowest = lowest_address();
    short_below = lowest ? lowest + kMargin : 0;
  }
  return stack_pointer() < short_below;
}

bool run_on_segment(void (*body)(void*), void* data) noexcept {
  if (segments_in_use == kMostSegments) return false;
  std::optional<Segment> segment = take_segment();
  if (!segment) return false;
  Handoff given{body, data, {}};
  ucontext_t entry;
  if (!prepare(entry, *segment, given.caller)) return false;

  const std::uintptr_t caller_short_below = short_below;
  short_below = reinterpret_cast<std::uintptr_t>(segment->lowest()) + kMargin;
  ++segments_in_use;
  handoff = &given;
  void* kept = nullptr;
  begin_switch(&kept, segment->lowest(), Segment::size());
  const bool switched = swapcontext(&given.caller, &entry) == 0;
  end_switch(kept, nullptr, nullptr);
  --segments_in_use;
  short_below = caller_short_below;
  give_back(std::move(*segment));
  return switched;
}

void raise_short_stack() {
  throw RecursionError("maximum recursion depth exceeded: the native stack is nearly used up");
}

}  // namespace orvalle::detail

namespace orvalle {

std::size_t stack_margin() noexcept { return detail::kMargin; }

std::uintptr_t stack_lowest_address() noexcept {
  static_cast<void>(stack_is_short());  // which asks, the first time on a thread
  return detail::short_below ? detail::short_below - detail::kMargin : 0;
}

}  // namespace orvalle
