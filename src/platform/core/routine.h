// Routines: C++20 coroutines that wait scaled game time. Write them as member functions
// returning Routine and start them with Component::StartRoutine("Name", Name()).
//
// Traps: a routine is a coroutine frame owned by its component's scheduler; never start
// one from a lambda that captures by reference, pass values as parameters instead.
#pragma once
#include "platform/core/coroutine.h"
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/core/block_pool.h"

namespace sr {

class Routine {
 public:
  struct promise_type {
    // What the routine waits for when suspended.
    enum class Wait { None, Seconds, Frame } wait = Wait::None;
    float seconds = 0.f;          // with Wait::Seconds: scaled seconds asked for
    int64_t wakeAt = 0;           // step-clock microseconds; set by the scheduler
    bool armed = false;           // wakeAt computed
    int64_t suspendedFrame = -1;  // frame in which it last suspended: resumes in a later one
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    // Suspended at first so that StartRoutine can register it, then resumed at once.
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
    // Frames from the kept blocks: routines start and end all through play.
    static void* operator new(std::size_t bytes) { return blocks::Take(bytes); }
    static void operator delete(void* frame, std::size_t bytes) noexcept { blocks::Give(frame, bytes); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() { reset(); }

  bool done() const { return !h_ || h_.done(); }
  Handle handle() const { return h_; }
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }

 private:
  Handle h_;
};

// co_await WaitSeconds{0.05f}: resumes right after the first physics step at which that much
// scaled time has passed on the step clock. Time scale 0 holds it.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::promise_type::Wait::Seconds;
    h.promise().seconds = seconds;
    h.promise().armed = false;
  }
  void await_resume() const noexcept {}
};

// co_await NextFrame{}: resumes in the next rendered frame, also at time scale 0.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = Routine::promise_type::Wait::Frame; }
  void await_resume() const noexcept {}
};

}  // namespace sr
