// How much native stack a thread has left, for the native entries that Python can reach again.
//
// The interpreter bounds recursion by counting levels, not bytes. A path that goes from Python into
// native code and back at each level of a caller's value (a subclass's override that calls
// super(), say) takes native stack at every level: the interpreter's own entry takes about 500
// bytes of it, and a thread of 256 KiB holds fewer such levels than the recursion limit lets the
// same code written in Python go. So the native entries that run code compare the stack pointer
// with the bounds of the stack that they run on, which are asked of the system once a thread.
//
// Where less than the margin is left, a call of one of our functions (cpython::with_stack) goes on
// on a segment of stack from the heap, and so goes as deep as the recursion limit lets it whatever
// the thread's stack; the resumption of a native coroutine raises RecursionError instead. A thread
// may have a bounded number of segments, so that a runaway that no count sees still ends in
// RecursionError. The quick test is a read of a thread-local and a comparison.
//
// Only a thread that holds the GIL asks for a segment or runs on one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace orvalle {
namespace detail {

inline constexpr std::uintptr_t kNotYetAsked = UINTPTR_MAX;

// Below this address, the stack that the thread runs on is short. Constant-initialised, so that
// reading it takes no call to a wrapper of its initialisation.
extern constinit thread_local std::uintptr_t short_below;

// Where the caller's frame ends.
[[gnu::always_inline]] inline std::uintptr_t stack_pointer() noexcept {
#if defined(__x86_64__)
  register std::uintptr_t here asm("r11");  // which holds no argument, and so needs no saving
  asm("mov %%rsp, %0" : "=r"(here));
#elif defined(__aarch64__)
  std::uintptr_t here;
  asm("mov %0, sp" : "=r"(here));
#else
  const char mark = 0;
  const auto here = reinterpret_cast<std::uintptr_t>(&mark);
#endif
  return here;
}

// Asks the system for the thread's bounds, once, and answers.
bool is_short_after_all() noexcept;

// Runs `body(data)` on a segment of stack from the heap, and false when the thread may have no
// more of them.
bool run_on_segment(void (*body)(void*), void* data) noexcept;

[[noreturn]] void raise_short_stack();

}  // namespace detail

// The quick part of stack_is_short(), for a hot path that calls the rest out of line: false, or
// else stack_is_short() must tell.
inline bool stack_may_be_short() noexcept { return detail::stack_pointer() < detail::short_below; }

// Whether less than the margin is left below the caller's frame: the margin is what the
// interpreter and our own code may take between one check and the next.
inline bool stack_is_short() noexcept {
  return stack_may_be_short() && detail::is_short_after_all();
}

// What a native entry leaves for the code below it, on the stack that it runs on.
std::size_t stack_margin() noexcept;
// The lowest address that the calling thread's stack may reach, as this library takes it; 0 where
// the system does not say.
std::uintptr_t stack_lowest_address() noexcept;

// Raises RecursionError where the stack is short.
inline void ensure_stack() {
  if (stack_is_short()) detail::raise_short_stack();
}

// Runs `body`, which throws nothing, on a segment of stack from the heap; nothing when the thread
// may have no more of them.
template <class Body>
  requires std::is_nothrow_invocable_v<Body&>
std::optional<std::invoke_result_t<Body&>> run_on_new_stack(Body& body) noexcept {
  struct Run {
    Body& body;
    std::optional<std::invoke_result_t<Body&>> result;
  } run{body, std::nullopt};
  const auto entry = [](void* data) noexcept {
    Run& run = *static_cast<Run*>(data);
    run.result.emplace(run.body());
  };
  if (!detail::run_on_segment(entry, &run)) return std::nullopt;
  return std::move(run.result);
}

}  // namespace orvalle
