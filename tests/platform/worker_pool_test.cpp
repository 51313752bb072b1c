// The thread budget's rules and the process's worker pool.
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace terra {
namespace {

TEST(ThreadBudgetRules, AffinityQuotaAndVariableGiveTheBudget) {
  struct Case {
    const char* name;
    int affinity;
    const char* cpuMax;  // cgroup v2 text
    const char* env;     // TERRAMOLDER_THREADS, nullptr: unset
    int want;
  };
  const Case cases[] = {
      {"no quota: the affinity mask", 15, "max 100000\n", nullptr, 15},
      {"pinned to one CPU", 1, "max 100000\n", nullptr, 1},
      {"quota of two CPUs", 15, "200000 100000\n", nullptr, 2},
      {"a part CPU rounds up", 15, "150000 100000\n", nullptr, 2},
      {"half a CPU is one", 15, "50000 100000\n", nullptr, 1},
      {"other period lengths", 15, "30000 10000", nullptr, 3},
      {"the affinity is tighter", 4, "1000000 100000\n", nullptr, 4},
      {"quota text that is not one", 15, "lots 100000", nullptr, 15},
      {"no quota file", 15, "", nullptr, 15},
      {"never below one", 0, "", nullptr, 1},
      {"the variable overrides", 15, "200000 100000", "3", 3},
      {"also beyond the CPUs", 2, "", "40", 40},
      {"the largest", 15, "", "256", 256},
      {"spaces around are fine", 15, "", " 5\n", 5},
      {"zero is ignored", 15, "200000 100000", "0", 2},
      {"beyond 256 is ignored", 15, "", "257", 15},
      {"negative is ignored", 15, "", "-2", 15},
      {"a sign is ignored", 15, "", "+3", 15},
      {"not a whole number", 15, "", "3.5", 15},
      {"trailing text", 15, "", "3x", 15},
      {"empty", 15, "", "", 15},
      {"too long for any integer", 15, "", "99999999999999999999999", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BudgetFrom(c.affinity, CpuMaxLimit(c.cpuMax), c.env), c.want);
  }
}

TEST(ThreadBudgetRules, CgroupV1QuotaFiles) {
  struct Case {
    const char* quota;
    const char* period;
    int want;
  };
  const Case cases[] = {{"-1\n", "100000\n", 0},    {"200000\n", "100000\n", 2}, {"250000", "100000", 3},
                        {"100000", "100000", 1},    {"1", "100000", 1},          {"x", "100000", 0},
                        {"100000", "0", 0},         {"", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.quota) + " / " + c.period);
    EXPECT_EQ(CfsQuotaLimit(c.quota, c.period), c.want);
  }
}

TEST(ThreadBudgetRules, CgroupFoldersFromLeafToMount) {
  const char* v2Mount = "35 24 0:30 / /sys/fs/cgroup rw,nosuid,nodev shared:9 - cgroup2 cgroup2 rw,nsdelegate\n";
  const char* hybrid =
      "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
      "30 25 0:26 / /sys/fs/cgroup/unified rw,nosuid shared:10 - cgroup2 cgroup2 rw\n"
      "31 25 0:27 / /sys/fs/cgroup/cpuset rw,nosuid shared:11 - cgroup cgroup rw,cpuset\n"
      "32 25 0:28 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:12 - cgroup cgroup rw,cpu,cpuacct\n";
  struct Case {
    const char* name;
    const char* cgroup;
    const char* mountinfo;
    std::vector<std::pair<std::string, bool>> want;  // folder, v2
  };
  const Case cases[] = {
      {"v2 at the root", "0::/\n", v2Mount, {{"/sys/fs/cgroup", true}}},
      {"v2 nested",
       "0::/user.slice/app.scope\n",
       v2Mount,
       {{"/sys/fs/cgroup/user.slice/app.scope", true}, {"/sys/fs/cgroup/user.slice", true}, {"/sys/fs/cgroup", true}}},
      {"a container sees its own cgroup as the mount",
       "0::/docker/abc\n",
       "35 24 0:30 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n",
       {{"/sys/fs/cgroup", true}}},
      {"a path outside the mounted subtree", "0::/other\n",
       "35 24 0:30 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n", {{"/sys/fs/cgroup", true}}},
      {"hybrid: v2 and v1 cpu, not cpuset",
       "12:cpuset:/\n4:cpu,cpuacct:/batch\n0::/\n",
       hybrid,
       {{"/sys/fs/cgroup/cpu,cpuacct/batch", false}, {"/sys/fs/cgroup/cpu,cpuacct", false},
        {"/sys/fs/cgroup/unified", true}}},
      {"no cgroup mounted", "0::/\n", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n", {}},
      {"nothing to read", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, bool>> got;
    for (const CgroupFolder& f : CgroupCpuFolders(c.cgroup, c.mountinfo)) got.emplace_back(f.path, f.v2);
    EXPECT_EQ(got, c.want);
  }
}

// Tests that change the budget put the default back.
class Pool : public testing::Test {
 protected:
  void TearDown() override { SetThreadBudget(0); }
};

TEST_F(Pool, SetThreadBudgetOverridesAndClamps) {
  const int byDefault = ThreadBudget();
  EXPECT_GE(byDefault, 1);
  EXPECT_LE(byDefault, kMaxThreadBudget);
  SetThreadBudget(3);
  EXPECT_EQ(ThreadBudget(), 3);
  SetThreadBudget(1000);
  EXPECT_EQ(ThreadBudget(), kMaxThreadBudget);
  SetThreadBudget(0);
  EXPECT_EQ(ThreadBudget(), byDefault);
}

// Runs `pieces` pieces and checks that each ran once and that no more threads took part than
// were allowed.
void ExpectEachPieceOnce(int pieces, int maxThreads, int allowedThreads) {
  std::vector<std::atomic<int>> runs(static_cast<size_t>(pieces));
  std::mutex m;
  std::set<std::thread::id> threads;
  ParallelFor(pieces, maxThreads, [&](int i) {
    runs[static_cast<size_t>(i)].fetch_add(1);
    std::lock_guard<std::mutex> lock(m);
    threads.insert(std::this_thread::get_id());
  });
  for (int i = 0; i < pieces; ++i) ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << "piece " << i;
  EXPECT_LE(static_cast<int>(threads.size()), allowedThreads);
  if (allowedThreads == 1 && pieces > 0) {
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);  // the caller's own
  }
}

TEST_F(Pool, EveryPieceRunsOnceWithinTheCapAndTheBudget) {
  struct Case {
    int budget, pieces, maxThreads, allowed;
  };
  const Case cases[] = {
      {4, 0, 0, 0},     {4, 1, 0, 1},       {4, 2, 0, 2},      {4, 7, 3, 3},    {4, 100, 0, 4},
      {8, 1000, 2, 2},  {8, 1000, 100, 8},  {16, 5, 16, 5},    {8, 3, 1, 1},    {1, 500, 0, 1},
      {1, 500, 8, 1},   {3, 10000, 0, 3},   {15, 192, 15, 15}, {2, 64, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "budget " << c.budget << " pieces " << c.pieces << " max " << c.maxThreads);
    SetThreadBudget(c.budget);
    ExpectEachPieceOnce(c.pieces, c.maxThreads, c.allowed);
  }
}

TEST_F(Pool, WorkersStartOnceForTheBudget) {
  SetThreadBudget(4);
  const int before = PoolWorkerCount();
  ExpectEachPieceOnce(64, 0, 4);
  const int after = PoolWorkerCount();
  EXPECT_GE(after, 3);
  EXPECT_EQ(after, std::max(before, 3));
  ExpectEachPieceOnce(64, 0, 4);
  EXPECT_EQ(PoolWorkerCount(), after);  // started once, not per run
}

// Two pieces that each wait for the other to have started can only finish on two threads.
TEST_F(Pool, PiecesRunAtTheSameTimeOnSeveralThreads) {
  SetThreadBudget(2);
  for (int round = 0; round < 20; ++round) {
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    bool bothSeen[2] = {false, false};
    ParallelFor(2, 2, [&](int i) {
      std::unique_lock<std::mutex> lock(m);
      ++started;
      cv.notify_all();
      // Only a guard against hanging the test run if the pool ran the pieces one after another.
      bothSeen[i] = cv.wait_for(lock, std::chrono::seconds(60), [&] { return started == 2; });
    });
    ASSERT_TRUE(bothSeen[0] && bothSeen[1]) << "round " << round;
  }
}

TEST_F(Pool, ARunInsideAPieceRunsOnThatThread) {
  SetThreadBudget(4);
  constexpr int kOuter = 16, kInner = 50;
  std::vector<std::atomic<int>> runs(kOuter * kInner);
  std::atomic<int> elsewhere{0};
  ParallelFor(kOuter, 0, [&](int o) {
    const std::thread::id mine = std::this_thread::get_id();
    ParallelFor(kInner, 0, [&](int i) {
      runs[static_cast<size_t>(o * kInner + i)].fetch_add(1);
      if (std::this_thread::get_id() != mine) elsewhere.fetch_add(1);
    });
  });
  for (size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k].load(), 1) << k;
  EXPECT_EQ(elsewhere.load(), 0);
}

// The editor's window thread drawing frames while a background job builds a texture, and more
// callers than the pool has run slots: each caller gets all of its own pieces, once each.
TEST_F(Pool, ThreadsCallingAtOnceEachGetTheirOwnRun) {
  SetThreadBudget(6);
  for (int callers : {2, 24}) {
    SCOPED_TRACE(testing::Message() << callers << " callers");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < callers; ++t) {
      threads.emplace_back([&, t] {
        // Long runs on the first caller, many short ones on the others, caps of all sizes.
        const int pieces = t == 0 ? 20000 : 37;
        const int rounds = t == 0 ? 5 : 200;
        std::vector<int> runs(static_cast<size_t>(pieces));
        for (int r = 0; r < rounds; ++r) {
          std::fill(runs.begin(), runs.end(), 0);
          // Each piece writes only its own entry: no two threads touch the same int.
          ParallelFor(pieces, 1 + (t + r) % 6, [&](int i) { runs[static_cast<size_t>(i)] += 1 + i % 3; });
          for (int i = 0; i < pieces; ++i)
            if (runs[static_cast<size_t>(i)] != 1 + i % 3) failures.fetch_add(1);
        }
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
  }
}

// The budget bounds every run even when the caller asks for more, and a budget of one keeps
// everything on the calling thread.
TEST_F(Pool, ABudgetOfOneRunsEverythingOnTheCaller) {
  SetThreadBudget(1);
  std::atomic<int> elsewhere{0};
  const std::thread::id caller = std::this_thread::get_id();
  int sum = 0;
  ParallelFor(1000, 64, [&](int i) {
    if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
    sum += i;
  });
  EXPECT_EQ(elsewhere.load(), 0);
  EXPECT_EQ(sum, 999 * 1000 / 2);
}

}  // namespace
}  // namespace terra
