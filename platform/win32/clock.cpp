// clock.cpp — timeGetTime, Sleep, GetLocalTime and the per-frame virtual clock of --fixed-step.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

#include "platform/runtime.h"
#include "platform/win32/windows.h"

namespace {
// The virtual clock starts well away from zero so that code subtracting start times never sees
// a difference that wraps; it advances only through advanceFrameClock.
constexpr DWORD kVirtualClockStart = 100000;
DWORD gVirtualNow = kVirtualClockStart;

// The real clock leaves out the time the process spent stopped (SIGSTOP ... SIGCONT): the SIGCONT
// handler raises the flag, and the next reading adds the time since the reading before it to the
// time left out. The clock thus goes on from where it stood when it was last read.
std::atomic<bool> gContinued{false};
std::atomic<int64_t> gLastReadingMs{-1};
std::atomic<int64_t> gStoppedMs{0};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

DWORD WINAPI timeGetTime() {
  if (runtimeOptions().fixedStepMs >= 0) return gVirtualNow;
  using namespace std::chrono;
  const int64_t ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  if (gContinued.exchange(false, std::memory_order_relaxed)) {
    const int64_t last = gLastReadingMs.load(std::memory_order_relaxed);
    if (last >= 0 && ms > last) gStoppedMs.fetch_add(ms - last, std::memory_order_relaxed);
  }
  gLastReadingMs.store(ms, std::memory_order_relaxed);
  // Wraps every 49.7 days, as on Windows.
  return static_cast<DWORD>(ms - gStoppedMs.load(std::memory_order_relaxed));
}

void noteProcessContinued() { gContinued.store(true, std::memory_order_relaxed); }

void advanceFrameClock() {
  long step = runtimeOptions().fixedStepMs;
  if (step <= 0) return;
  // Paced: a frame that comes early waits until the real clock has gone as far as the virtual
  // one since the first paced frame.
  gVirtualNow += static_cast<DWORD>(step);
  if (!runtimeOptions().paced) return;
  using namespace std::chrono;
  static const steady_clock::time_point realStart = steady_clock::now();
  static const DWORD virtualStart = gVirtualNow - static_cast<DWORD>(step);
  const auto ahead = milliseconds(gVirtualNow - virtualStart) - (steady_clock::now() - realStart);
  if (ahead > steady_clock::duration::zero()) std::this_thread::sleep_for(ahead);
}

void WINAPI Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

// On the virtual clock the local time is virtual too, so repeated runs show the same clock: it
// starts on a fixed day at 17:30:00 and moves with the virtual milliseconds.
void virtualLocalTime(SYSTEMTIME* time) {
  using namespace std::chrono;
  constexpr sys_days kStartDay = year{2005} / July / 16;
  constexpr milliseconds kStartTimeOfDay = hours{17} + minutes{30};
  const milliseconds since = kStartTimeOfDay + milliseconds{gVirtualNow - kVirtualClockStart};
  const sys_days day = kStartDay + floor<days>(since);
  const year_month_day date{day};
  const hh_mm_ss clock{since - floor<days>(since)};
  time->wYear = static_cast<WORD>(static_cast<int>(date.year()));
  time->wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
  time->wDayOfWeek = static_cast<WORD>(weekday{day}.c_encoding());
  time->wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
  time->wHour = static_cast<WORD>(clock.hours().count());
  time->wMinute = static_cast<WORD>(clock.minutes().count());
  time->wSecond = static_cast<WORD>(clock.seconds().count());
  time->wMilliseconds = static_cast<WORD>(clock.subseconds().count());
}

}  // namespace

void WINAPI GetLocalTime(SYSTEMTIME* time) {
  if (!time) return;
  if (runtimeOptions().fixedStepMs >= 0) {
    virtualLocalTime(time);
    return;
  }
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  time->wSecond = static_cast<WORD>(local.tm_sec);
  time->wMilliseconds =
      static_cast<WORD>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
}
