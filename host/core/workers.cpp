#include "host/core/workers.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#ifdef __linux__
#include <sched.h>
#endif
#endif

namespace core {

namespace {

void pause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

// How long a helper looks for the next job before it sleeps: about a whole panel's render, so
// that its jobs find the helpers awake (waking one can take longer than a small job); shorter
// when the pool takes every core, where the looking would keep others from theirs.
constexpr std::chrono::microseconds kSpin{1000}, kShortSpin{200};

}  // namespace

// Where helpers sleep between jobs: a lock and a condition variable. On Windows those of the
// system, which wait without kernel objects where the C++ library's threads use events.
struct Workers::Rest {
#ifdef _WIN32
  SRWLOCK mutex = SRWLOCK_INIT;
  CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
  void lock() { AcquireSRWLockExclusive(&mutex); }
  void unlock() { ReleaseSRWLockExclusive(&mutex); }
  void wait() { SleepConditionVariableSRW(&wake, &mutex, INFINITE, 0); }
  void wake_all() { WakeAllConditionVariable(&wake); }
#else
  std::mutex mutex;
  std::condition_variable wake;
  void lock() { mutex.lock(); }
  void unlock() { mutex.unlock(); }
  void wait() {
    std::unique_lock held(mutex, std::adopt_lock);
    wake.wait(held);
    held.release();
  }
  void wake_all() { wake.notify_all(); }
#endif
};

Workers::Workers(int threads) : rest_(std::make_unique<Rest>()) {
  spin_ = available_cores() > threads + 1 ? kSpin : kShortSpin;
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

Workers::~Workers() {
  rest_->lock();
  stop_ = true;
  stopping_ = true;
  rest_->unlock();
  rest_->wake_all();
  for (auto& t : threads_) t.join();
}

bool Workers::begin() { return !taken_.exchange(true, std::memory_order_acquire); }

void Workers::wake() {
  if (sleeping_.load() == 0) return;
  rest_->lock();
  ++wakes_;
  rest_->unlock();
  rest_->wake_all();
}

void Workers::share(Job& job) {
  job.number = ++jobs_;
  job_.store(&job);
  wake();
  job.work();
  // Every part is taken; those of the helpers are done once no helper is busy.
  job_.store(nullptr);
  // A helper is at most one part from done, unless the system took its core: then this thread
  // yields its own.
  for (int i = 0; busy_.load() != 0; ++i) i < 1024 ? pause() : std::this_thread::yield();
  taken_.store(false, std::memory_order_release);
  if (job.error) std::rethrow_exception(job.error);
}

void Workers::serve() {
  uint64_t done = 0;  // the number of the last job joined
  // Joins the job there is, if it is a new one; false when there is none.
  auto join = [&] {
    if (!job_.load(std::memory_order_relaxed)) return false;
    busy_.fetch_add(1);
    const Job* job = job_.load();
    const bool fresh = job && job->number != done;
    if (fresh) {
      done = job->number;
      job->work();
    }
    busy_.fetch_sub(1);
    return fresh;
  };
  for (;;) {
    auto until = std::chrono::steady_clock::now() + spin_;
    for (int i = 0; !stopping_.load(std::memory_order_relaxed); ++i) {
      if (join()) {
        until = std::chrono::steady_clock::now() + spin_;
        continue;
      }
      pause();
      if (i % 64 == 0 && std::chrono::steady_clock::now() > until) break;
    }
    rest_->lock();
    const uint64_t wakes = wakes_;
    ++sleeping_;
    // A job that came before this helper counted as sleeping woke nobody: it is seen here.
    if (!job_.load())
      while (!stop_ && wakes_ == wakes) rest_->wait();
    --sleeping_;
    const bool stop = stop_;
    rest_->unlock();
    if (stop) return;
  }
}

int available_cores() {
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    int n = 0;
    for (; process; process &= process - 1) ++n;
    return n;
  }
#elif defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, int(std::thread::hardware_concurrency()));
}

int default_workers() {
  if (const char* forced = std::getenv("GAUGEBENCH_THREADS"); forced && *forced) {
    const long n = std::strtol(forced, nullptr, 10);
    if (n >= 1) return int(std::min<long>(n, 64));
  }
  return std::min(available_cores(), kMostWorkers);
}

Workers& workers() {
  static Workers pool(default_workers() - 1);
  return pool;
}

namespace {
std::atomic<bool> g_share{true};
}  // namespace

void share_large_jobs(bool share) { g_share = share; }

int sharing_threads() { return g_share ? workers().size() : 1; }

}  // namespace core
