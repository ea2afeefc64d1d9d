#include "support/frame_locals.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "support/visit.hpp"

namespace orvalle::detail {

static_assert(sizeof(Value) == sizeof(void*) && alignof(Value) == alignof(void*),
              "a mark stands for one pointer-sized Value");

void FrameLocals::misplaced() noexcept {
  std::fputs("Fatal: a coroutine's promise is not in the frame allocated for it\n", stderr);
  std::abort();
}

int FrameLocals::traverse(const Visit& visit) const {
  for (std::size_t word = 0; word < mark_words(size_); ++word) {
    for (std::uint64_t marks = marks_[word]; marks; marks &= marks - 1) {
      const std::size_t index = word * 64 + static_cast<std::size_t>(std::countr_zero(marks));
      const auto* value = reinterpret_cast<const Value*>(begin_ + index * kWordBytes);
      if (const int answer = visit(*value)) return answer;
    }
  }
  return 0;
}

void RunningFrames::mark_made(const void* value) noexcept {
  if (FrameLocals* const frame = holder_of(value)) frame->set_mark(value, true);
}

// While an exception is in flight, a Value of a frame that holds what it unwinds waits; one that
// goes in a destructor run by the unwinding of another frame waits too, for no longer than the
// rest of this run of its own.
bool RunningFrames::mark_gone(const void* value, _object* object) noexcept {
  FrameLocals* const frame = holder_of(value);
  if (!frame) return false;
  frame->set_mark(value, false);
  return object && frame->unwound_ && std::uncaught_exceptions() > 0 &&
         frame->unwound_->keep(object);
}

FrameLocals* RunningFrames::holder_of(const void* address) noexcept {
  for (FrameLocals* frame = first_; frame; frame = frame->next_running_) {
    if (frame->offset_of(address) < frame->size_) return frame;
  }
  return nullptr;
}

void FrameLocals::reach_into_frame_of(const void* referent) noexcept {
  if (!reached_) reached_ = RunningFrames::holder_of(referent);
  if (reached_ == this) reached_ = nullptr;
}

void RunningFrames::enter_among_others(FrameLocals& frame) noexcept {
  frame.next_running_ = std::exchange(first_, &frame);  // one at least, so the bounds stand
  const std::uintptr_t high = std::max(low_ + span_, frame.begin_ + frame.size_);
  low_ = std::min(low_, frame.begin_);
  span_ = high - low_;
}

void RunningFrames::leave_others_running(FrameLocals& frame) noexcept {
  FrameLocals** link = &first_;
  while (*link != &frame) link = &(*link)->next_running_;
  *link = frame.next_running_;
  frame.next_running_ = nullptr;
  std::uintptr_t low = UINTPTR_MAX, high = 0;
  for (const FrameLocals* running = first_; running; running = running->next_running_) {
    low = std::min(low, running->begin_);
    high = std::max(high, running->begin_ + running->size_);
  }
  low_ = first_ ? low : 0;
  span_ = first_ ? high - low : 0;
}

}  // namespace orvalle::detail
