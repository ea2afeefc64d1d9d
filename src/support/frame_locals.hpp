// FrameLocals: which Values live in the memory of a coroutine frame, so that the collector sees
// what a suspended frame holds without being told.
//
// A frame keeps its parameters, its locals and the temporaries of its co_await expressions in one
// block of memory. Every Value that is made at an address inside the block of a frame that is
// running marks that address, and unmarks it when it goes; the marks sit in the same block, behind
// the frame. tp_traverse then shows the collector each marked Value, whatever declared it: a local,
// a member of a local struct, an optional, an array, a lambda's copy, a result in the promise. A
// Value made elsewhere, on the stack of a function that the frame calls or on the heap, is not in
// the block and is not marked, so nothing that the frame does not hold is ever shown.
//
// The parameters are made before the frame first runs; the promise shows them (task.hpp). A
// coroutine with a reference parameter into a running frame, such as a member coroutine of an
// object that lives in its caller's frame, counts that frame as running while it runs itself, so
// that what it changes there is marked too. A Value that goes while no frame that reaches it is
// running is emptied as it goes, so a mark left on it shows nothing. What lives on the heap behind
// a local (the items of a std::vector, a std::map, what a unique_ptr or a std::function holds) is
// not seen either: a frame keeps Python objects that may refer back to it, across a wait, in a
// List, a Map or a struct of Values.
//
// The outermost frame of a coroutine object ends as an `async def` does: its coroutine has stopped
// running before any of its Values lets go. Those that go while an exception unwinds the frame
// wait in an Unwound until its coroutine object has stopped running, or goes on after handling it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct _object;

namespace orvalle {

class Visit;

namespace detail {

// What Values of a frame let go of while an exception unwinds it, to be let go of later: a list
// of them, made at the first.
class Unwound {
 public:
  Unwound() = default;
  Unwound(const Unwound&) = delete;
  Unwound& operator=(const Unwound&) = delete;
  ~Unwound() { release(); }

  // Takes over a reference; false, with nothing taken, where there is no memory for it.
  bool keep(_object* object) noexcept;
  // Lets go of everything kept, which can run any code.
  void release() noexcept {
    if (kept_) [[unlikely]]
      release_all();
  }

 private:
  void release_all() noexcept;

  _object* kept_ = nullptr;
};

class FrameLocals {
 public:
  // The block that holds a frame of `size` bytes: a header that gives the size, the frame, and its
  // marks behind it.
  static std::size_t block_size(std::size_t size) noexcept {
    return kHeaderBytes + marks_offset(size) + mark_words(size) * sizeof(std::uint64_t);
  }
  // Lays out a frame of `size` bytes in `block`, with all its marks clear, and gives the frame.
  static void* lay_out(void* block, std::size_t size) noexcept {
    *static_cast<std::size_t*>(block) = size;
    std::byte* const frame = static_cast<std::byte*>(block) + kHeaderBytes;
    auto* const marks = reinterpret_cast<std::uint64_t*>(frame + marks_offset(size));
    marks[0] = 0;  // most frames have one word of marks, which a call to clear would outcost
    if (mark_words(size) > 1) std::memset(marks + 1, 0, (mark_words(size) - 1) * sizeof *marks);
    return frame;
  }
  static void* block_of(void* frame) noexcept {
    return static_cast<std::byte*>(frame) - kHeaderBytes;
  }

  // The marks of the frame at `frame`, laid out by lay_out; `promise`, its promise, is in it.
  FrameLocals(void* frame, const void* promise) noexcept
      : begin_(reinterpret_cast<std::uintptr_t>(frame)),
        size_(*static_cast<const std::size_t*>(block_of(frame))),
        marks_(reinterpret_cast<std::uint64_t*>(begin_ + marks_offset(size_))) {
    if (offset_of(promise) >= size_) [[unlikely]]
      misplaced();
  }
  FrameLocals(const FrameLocals&) = delete;
  FrameLocals& operator=(const FrameLocals&) = delete;

  // Shows the collector each Value that lives in the frame now.
  int traverse(const Visit& visit) const;

  // Lets this frame's code mark Values in the running frame that holds `referent`, if any, as its
  // own: a member coroutine of an object in its caller's frame changes that object.
  void reach_into_frame_of(const void* referent) noexcept;
  // The frame it reaches into, which must be kept only while that frame is sure to outlive every
  // run of this one: while it awaits this one, below it in its chain.
  const FrameLocals* reached() const noexcept { return reached_; }
  void reach_nowhere() noexcept { reached_ = nullptr; }

  // Lets the Values of this frame that go while an exception unwinds it wait in `unwound`, or
  // lets them go at once for null: the outermost frame of a coroutine object waits so.
  void hold_unwound_in(Unwound* unwound) noexcept { unwound_ = unwound; }

 private:
  friend class RunningFrames;
  friend class RunningFrame;

  static constexpr std::size_t kWordBytes = sizeof(void*);                // a Value is one pointer
  static constexpr std::size_t kHeaderBytes = alignof(std::max_align_t);  // keeps frames aligned

  static std::size_t marks_offset(std::size_t size) noexcept {
    return (size + alignof(std::uint64_t) - 1) / alignof(std::uint64_t) * alignof(std::uint64_t);
  }
  static std::size_t mark_words(std::size_t size) noexcept { return (size / kWordBytes + 63) / 64; }

  // The frame is where the compiler says it is, and that is where operator new put it, or the
  // marks would be wrong: a compiler that does otherwise is refused at the first coroutine.
  [[noreturn]] static void misplaced() noexcept;

  std::uintptr_t offset_of(const void* address) const noexcept {
    return reinterpret_cast<std::uintptr_t>(address) - begin_;
  }
  // Marks or unmarks the Value at `value`, which is in the frame's memory.
  void set_mark(const void* value, bool made) noexcept {
    const std::uintptr_t word = offset_of(value) / kWordBytes;
    const std::uint64_t bit = std::uint64_t{1} << (word % 64);
    marks_[word / 64] = made ? marks_[word / 64] | bit : marks_[word / 64] & ~bit;
  }

  std::uintptr_t begin_;
  std::size_t size_;
  std::uint64_t* marks_;
  FrameLocals* reached_ = nullptr;  // the frame that this one's code changes too, if any
  Unwound* unwound_ = nullptr;
  FrameLocals* next_running_ = nullptr;
  bool running_ = false;
};

// The frames that are running now, on any thread: one that gives up the GIL in the middle stays
// among them while another thread runs frames of its own. Changed and read only under the GIL, as
// is every Value. A Value made in the memory of one of them is marked there; the bounds around
// them all let the Values made anywhere else (the stack, the heap) pass with one comparison.
class RunningFrames {
 public:
  static void note_made(const void* value) noexcept {
    if (offset_of(value) < span_) [[unlikely]]
      mark_made(value);
  }
  // Whether the frame that holds the Value at `value` took over its `object`, to let go of later.
  static bool note_gone(const void* value, _object* object) noexcept {
    if (offset_of(value) < span_) [[unlikely]]
      return mark_gone(value, object);
    return false;
  }
  // The running frame whose memory holds `address`, if any.
  static FrameLocals* holder_of(const void* address) noexcept;

 private:
  friend class RunningFrame;

  static std::uintptr_t offset_of(const void* value) noexcept {
    return reinterpret_cast<std::uintptr_t>(value) - low_;
  }
  [[gnu::cold, gnu::noinline]] static void mark_made(const void* value) noexcept;
  [[gnu::cold, gnu::noinline]] static bool mark_gone(const void* value, _object* object) noexcept;

  // Nearly always the frame is the only one running, or the last to have come.
  static void enter(FrameLocals& frame) noexcept {
    frame.running_ = true;
    if (first_) return enter_among_others(frame);
    first_ = &frame;
    low_ = frame.begin_;
    span_ = frame.size_;
  }
  static void leave(FrameLocals& frame) noexcept {
    frame.running_ = false;
    if (first_ != &frame || frame.next_running_) return leave_others_running(frame);
    first_ = nullptr;
    span_ = 0;
  }
  static void enter_among_others(FrameLocals& frame) noexcept;
  static void leave_others_running(FrameLocals& frame) noexcept;

  static inline constinit FrameLocals* first_ = nullptr;
  static inline constinit std::uintptr_t low_ = 0;   // the lowest address of any of them
  static inline constinit std::uintptr_t span_ = 0;  // from there past the highest; 0 for none
};

// What every constructor and the destructor of Value report. A Value that goes, already emptied of
// `object`, lets go of it unless this is true.
inline void note_value_made(const void* value) noexcept { RunningFrames::note_made(value); }
inline bool note_value_gone(const void* value, _object* object) noexcept {
  return RunningFrames::note_gone(value, object);
}

// Counts `frame` among the running ones for its lifetime, with the frame it reaches into.
class RunningFrame {
 public:
  explicit RunningFrame(FrameLocals& frame) noexcept
      : frame_(frame),
        reached_(frame.reached_ && !frame.reached_->running_ ? frame.reached_ : nullptr) {
    RunningFrames::enter(frame);
    if (reached_) [[unlikely]]
      RunningFrames::enter(*reached_);
  }
  ~RunningFrame() {
    if (reached_) [[unlikely]]
      RunningFrames::leave(*reached_);
    RunningFrames::leave(frame_);
  }
  RunningFrame(const RunningFrame&) = delete;
  RunningFrame& operator=(const RunningFrame&) = delete;

 private:
  FrameLocals& frame_;
  FrameLocals* const reached_;
};

}  // namespace detail
}  // namespace orvalle
