// A small pool of threads, started once and kept, that share the parts of a large drawing job
// with the thread that asks for it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace core {

class Workers {
 public:
  // `threads` helpers beside the calling thread; 0 starts none, and every job then runs on the
  // caller.
  explicit Workers(int threads);
  ~Workers();  // the helpers are told to stop and joined
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // The threads a job may run on: the helpers and the caller.
  int size() const { return int(threads_.size()) + 1; }

  // Calls part(k) once for every k in [0, parts), on the caller and the helpers, each taking the
  // next part not yet taken, and returns when all are done. A job asked for while another runs
  // (from a part, or from a second thread) runs on its caller alone. A part's exception
  // reaches the caller (from the pool, once the other parts have run).
  template <typename Part>
  void run(int parts, const Part& part) {
    if (parts <= 0) return;
    if (parts == 1 || threads_.empty() || !begin()) {
      for (int k = 0; k < parts; ++k) part(k);
      return;
    }
    Job job{parts, [](const void* f, int k) { (*static_cast<const Part*>(f))(k); }, &part};
    share(job);
  }

  // Helpers that sleep start looking for jobs again, ahead of a burst of them (waking takes
  // longer than a small job).
  void wake();

 private:
  struct Job {
    int parts;
    void (*call)(const void*, int);
    const void* part;
    uint64_t number = 0;  // counts the jobs, so that a helper joins each once
    mutable std::atomic<int> next{0};
    mutable std::atomic<bool> failed{false};
    mutable std::exception_ptr error;  // the first exception, set by whoever set `failed`
    void work() const {
      for (int k; (k = next.fetch_add(1, std::memory_order_relaxed)) < parts;) {
        try {
          call(part, k);
        } catch (...) {
          if (!failed.exchange(true)) error = std::current_exception();
        }
      }
    }
  };
  bool begin();  // takes the pool for a job, false when another job holds it
  void share(Job& job);
  void serve();

  // A helper joins a job only while it counts itself in `busy_`, so the caller, who clears
  // `job_` and then waits for no helper to be busy, knows that none touches the job after.
  std::atomic<const Job*> job_{nullptr};
  std::atomic<int> busy_{0};
  uint64_t jobs_ = 0;  // of the thread that holds the pool
  std::atomic<bool> taken_{false};
  // Helpers spin a while after a job, for the next one comes soon when frames are drawn; then
  // they sleep until a job wakes them.
  struct Rest;
  std::unique_ptr<Rest> rest_;
  std::atomic<int> sleeping_{0};
  uint64_t wakes_ = 0;  // under the rest's lock, as is stop_
  bool stop_ = false;
  std::atomic<bool> stopping_{false};
  std::chrono::microseconds spin_{};  // how long a helper looks for jobs before it sleeps
  std::vector<std::thread> threads_;
};

// The threads this process may run on: those of its CPU affinity where the system tells it, else
// the machine's cores.
int available_cores();

// The most threads the pool takes by itself, the caller's included. A panel draws its changed
// gauges side by side, and a large one (eight windows, 200 gauges) still gains up to eight; a
// single gauge's bands gain less, but lose nothing.
inline constexpr int kMostWorkers = 8;

// The size the shared pool takes: the available cores, at most kMostWorkers, or the number given by the
// environment variable GAUGEBENCH_THREADS (1: no helper threads at all, for debugging).
int default_workers();

// The process's pool, started at its first use with default_workers() threads in all.
Workers& workers();

// About the pixels of a job below which sharing it costs more than it gains.
constexpr int64_t kWorthSharing = 16384;

// Whether large jobs are shared out on the pool (the default), or each done whole on the thread
// that asks for it as with GAUGEBENCH_THREADS=1; the output is the same either way.
void share_large_jobs(bool share);
// The threads a large job is shared out on: 1 when it is not shared.
int sharing_threads();

// Calls rows(y0, y1) for bands of rows that together make [begin, end), on the shared pool when
// the job's `pixels` are worth it, else for the whole range at once on the calling thread.
template <typename Rows>
void in_bands(int begin, int end, int64_t pixels, const Rows& rows) {
  constexpr int kBandsPerThread = 3, kLeastRows = 8;
  const int n = end - begin;
  if (n <= 0) return;
  const int threads = sharing_threads();
  if (pixels < kWorthSharing || n < 2 * kLeastRows || threads == 1) return rows(begin, end);
  const int bands = std::min(threads * kBandsPerThread, n / kLeastRows);
  workers().run(bands, [&](int k) {
    rows(begin + int(int64_t(n) * k / bands), begin + int(int64_t(n) * (k + 1) / bands));
  });
}

}  // namespace core
