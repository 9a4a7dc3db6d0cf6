/*
 * Runs real thread pools and counts the calls, to check that run() does every part once, passes on
 * exceptions, copes with nested and simultaneous jobs, and that a pool can be destroyed with its
 * helpers busy or asleep. The later tests turn to in_bands(), the process-wide sharing switch and
 * the choice of the pool's size. Timing differs between runs, so the checks hold for any split of
 * the work between threads.
 */
#include "host/core/workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace core {
namespace {

// Runs `rounds` jobs of `parts` parts on the pool; each part counts its calls.
void expect_each_part_once(Workers& pool, int parts, int rounds) {
  std::vector<std::atomic<int>> calls(size_t(std::max(parts, 1)));
  for (int r = 0; r < rounds; ++r) pool.run(parts, [&](int k) { ++calls[size_t(k)]; });
  // The counts add up over all rounds, so each must end equal to `rounds`.
  for (int k = 0; k < parts; ++k) ASSERT_EQ(calls[size_t(k)], rounds) << "part " << k;
}

TEST(Workers, EveryPartRunsOnceWhateverThePoolsSize) {
  for (const int threads : {0, 1, 3}) {
    Workers pool(threads);
    EXPECT_EQ(pool.size(), threads + 1);
    for (const int parts : {0, 1, 2, 7, 64}) {
      SCOPED_TRACE(std::to_string(threads) + " helpers, " + std::to_string(parts) + " parts");
      expect_each_part_once(pool, parts, 300);
    }
  }
}

TEST(Workers, JobsFromPartsAndFromASecondThreadRunOnTheirCaller) {
  Workers pool(3);
  // A part asking for a job: the pool is taken, so it runs there, whole.
  std::atomic<int> inner{0};
  // The outer job holds the pool, so begin() fails for the inner ones and each outer part runs its
  // five on its own thread: 8 * 5 = 40.
  pool.run(8, [&](int) {
    const auto self = std::this_thread::get_id();
    pool.run(5, [&](int) {
      EXPECT_EQ(std::this_thread::get_id(), self);
      ++inner;
    });
  });
  EXPECT_EQ(inner, 40);
  // Two threads asking at once: both jobs done, neither waits for the other's.
  std::thread other([&] { expect_each_part_once(pool, 9, 500); });
  expect_each_part_once(pool, 11, 500);
  other.join();
}

TEST(Workers, AThrowingPartReachesTheCallerAfterTheOtherParts) {
  Workers pool(3);
  std::atomic<int> done{0};
  EXPECT_THROW(pool.run(40,
                        [&](int k) {
                          if (k % 7 == 3) throw std::bad_alloc();
                          ++done;
                        }),
               std::bad_alloc);
  // Parts 3, 10, 17, 24, 31 and 38 throw; the other 34 still run, as each part's exception is
  // caught on its own.
  EXPECT_EQ(done, 40 - 6);
  expect_each_part_once(pool, 16, 10);  // and the pool goes on
}

TEST(Workers, PoolsStopCleanlyWhetherIdleBusyOrAsleep) {
  { Workers pool(3); }  // helpers perhaps not started yet
  {
    Workers pool(3);
    expect_each_part_once(pool, 16, 10);  // helpers still looking for work
  }
  {
    Workers pool(3);
    expect_each_part_once(pool, 16, 10);
    // A helper looks for work for about 1 ms at most after its last job, so 20 ms leaves it time
    // to fall asleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // helpers asleep
    pool.wake();
    expect_each_part_once(pool, 16, 10);
    // Asleep again, the helpers must be woken by the destructor, or its joins would never return.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(Workers, BandsCoverTheRowsOnceAndSmallJobsStayOnTheCaller) {
  const auto self = std::this_thread::get_id();
  struct Case {
    int begin, end;
    int64_t pixels;
    bool whole;  // done in one call on the calling thread
  };
  const Case cases[] = {
      {0, 300, kWorthSharing - 1, true},  // too few pixels
      {5, 300, 300 * 300, false},
      {0, 10, 1 << 20, true},  // too few rows
      {7, 7, 1 << 20, true},   // none
      {-3, 61, 1 << 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end));
    std::vector<std::atomic<int>> rows(size_t(c.end - c.begin + 1));
    std::atomic<int> calls{0};
    std::atomic<bool> elsewhere{false};
    in_bands(c.begin, c.end, c.pixels, [&](int y0, int y1) {
      ++calls;
      if (std::this_thread::get_id() != self) elsewhere = true;
      EXPECT_LT(y0, y1);
      for (int y = y0; y < y1; ++y) ++rows[size_t(y - c.begin)];
    });
    for (int y = c.begin; y < c.end; ++y) ASSERT_EQ(rows[size_t(y - c.begin)], 1) << "row " << y;
    if (c.whole || sharing_threads() == 1) {
      EXPECT_EQ(calls, c.end > c.begin ? 1 : 0);
      EXPECT_FALSE(elsewhere);
    } else {
      // Only the number of bands is checked: the calling thread may take them all before a helper
      // joins, so `elsewhere` may stay false.
      EXPECT_GT(calls, 1);
    }
  }
  share_large_jobs(false);
  EXPECT_EQ(sharing_threads(), 1);
  share_large_jobs(true);
  EXPECT_EQ(sharing_threads(), workers().size());
}

TEST(Workers, ThePoolsSizeFollowsTheCoresOrTheEnvironment) {
  const char* before = std::getenv("GAUGEBENCH_THREADS");
  // The text is copied because a later setenv or unsetenv may invalidate the pointer from getenv.
  const std::string saved = before ? before : "";
  unsetenv("GAUGEBENCH_THREADS");
  EXPECT_EQ(default_workers(), std::min(available_cores(), kMostWorkers));
  EXPECT_GE(available_cores(), 1);
  for (const auto& [value, want] :
       {std::pair("1", 1), {"3", 3}, {"", std::min(available_cores(), kMostWorkers)}, {"0", 0}}) {
    setenv("GAUGEBENCH_THREADS", value, 1);
    // A `want` of 0 stands for the default: "0" is below the least count of 1 and is ignored.
    EXPECT_EQ(default_workers(), want ? want : std::min(available_cores(), kMostWorkers)) << value;
  }
  if (before)
    setenv("GAUGEBENCH_THREADS", saved.c_str(), 1);
  else
    unsetenv("GAUGEBENCH_THREADS");
}

}  // namespace
}  // namespace core
