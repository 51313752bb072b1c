#include "platform/worker_pool.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TM_CPU_RELAX() _mm_pause()
#else
#define TM_CPU_RELAX() ((void)0)
#endif

namespace terra {

// ---- the budget --------------------------------------------------------------------------------

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A whole decimal number making up all of s (no sign, no spaces inside).
bool WholeNumber(std::string_view s, long long& value) {
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

// quota / period rounded up, as a CPU count that fits an int.
int QuotaCpus(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  const long long cpus = quota / period + (quota % period != 0);
  return static_cast<int>(std::min<long long>(cpus, INT_MAX));
}

std::vector<std::string_view> Split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = s.find(by);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

bool ListHas(std::string_view list, std::string_view item) {
  for (std::string_view part : Split(list, ','))
    if (part == item) return true;
  return false;
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int AffinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  // More CPUs than a cpu_set_t holds, or no answer: the processors there are.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The tightest quota along the process's cgroups, v2 and v1; 0 when none is set.
int CgroupCpuLimit() {
  const std::vector<CgroupFolder> folders =
      CgroupCpuFolders(ReadSmallFile("/proc/self/cgroup"), ReadSmallFile("/proc/self/mountinfo"));
  int limit = 0;
  for (const CgroupFolder& f : folders) {
    const int n = f.v2 ? CpuMaxLimit(ReadSmallFile(f.path + "/cpu.max"))
                       : CfsQuotaLimit(ReadSmallFile(f.path + "/cpu.cfs_quota_us"),
                                       ReadSmallFile(f.path + "/cpu.cfs_period_us"));
    if (n > 0 && (limit == 0 || n < limit)) limit = n;
  }
  return limit;
}

int DefaultBudget() {
  static const int budget = BudgetFrom(AffinityCpus(), CgroupCpuLimit(), std::getenv("TERRAMOLDER_THREADS"));
  return budget;
}

std::atomic<int> budgetOverride{0};

}  // namespace

int ParseThreadCount(const char* text) {
  if (text == nullptr) return 0;
  long long n = 0;
  if (!WholeNumber(Trim(text), n) || n < 1 || n > kMaxThreadBudget) return 0;
  return static_cast<int>(n);
}

int CpuMaxLimit(std::string_view cpuMax) {
  const std::vector<std::string_view> f = Split(Trim(cpuMax), ' ');
  if (f.size() != 2 || f[0] == "max") return 0;
  long long quota = 0, period = 0;
  if (!WholeNumber(f[0], quota) || !WholeNumber(f[1], period)) return 0;
  return QuotaCpus(quota, period);
}

int CfsQuotaLimit(std::string_view quotaUs, std::string_view periodUs) {
  long long quota = 0, period = 0;
  // -1 (no limit) is not a whole number and gives 0 like any other text that is not one.
  if (!WholeNumber(Trim(quotaUs), quota) || !WholeNumber(Trim(periodUs), period)) return 0;
  return QuotaCpus(quota, period);
}

int BudgetFrom(int affinityCpus, int quotaCpus, const char* envText) {
  if (const int n = ParseThreadCount(envText)) return n;
  int n = affinityCpus;
  if (quotaCpus > 0) n = std::min(n, quotaCpus);
  return std::clamp(n, 1, kMaxThreadBudget);
}

std::vector<CgroupFolder> CgroupCpuFolders(std::string_view procCgroup, std::string_view mountinfo) {
  struct Mount {
    std::string_view root, point;
  };
  Mount v2{}, v1{};
  bool haveV2 = false, haveV1 = false;
  for (std::string_view line : Split(mountinfo, '\n')) {
    // id parent major:minor root mount-point options [optional fields] - type source super-options
    const size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) continue;
    const std::vector<std::string_view> head = Split(line.substr(0, dash), ' ');
    const std::vector<std::string_view> tail = Split(line.substr(dash + 3), ' ');
    if (head.size() < 5 || tail.size() < 3) continue;
    if (tail[0] == "cgroup2" && !haveV2) {
      v2 = {head[3], head[4]};
      haveV2 = true;
    } else if (tail[0] == "cgroup" && !haveV1 && ListHas(tail[2], "cpu")) {
      v1 = {head[3], head[4]};
      haveV1 = true;
    }
  }
  std::vector<CgroupFolder> out;
  auto addChain = [&](const Mount& m, std::string_view path, bool isV2) {
    // The cgroup's path is relative to the hierarchy's root; the mount may show a subtree of it
    // (a container's own cgroup at its /sys/fs/cgroup).
    std::string_view rel = path;
    if (m.root != "/") {
      if (rel.substr(0, m.root.size()) == m.root && (rel.size() == m.root.size() || rel[m.root.size()] == '/'))
        rel.remove_prefix(m.root.size());
      else
        rel = "";  // outside the mounted subtree: only the mount's own limits can be read
    }
    std::string folder = std::string(m.point);
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    std::vector<std::string> chain{folder};
    std::string walk = folder;
    for (std::string_view part : Split(rel, '/')) {
      if (part.empty() || part == ".") continue;
      if (part == "..") return;  // not a path under the mount after all
      walk += "/";
      walk += part;
      chain.push_back(walk);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) out.push_back({*it, isV2});
  };
  for (std::string_view line : Split(procCgroup, '\n')) {
    // hierarchy-id:controllers:path; v2 is "0::path"
    const size_t a = line.find(':');
    const size_t b = a == std::string_view::npos ? a : line.find(':', a + 1);
    if (b == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, a), controllers = line.substr(a + 1, b - a - 1);
    const std::string_view path = line.substr(b + 1);
    if (id == "0" && controllers.empty()) {
      if (haveV2) addChain(v2, path, true);
    } else if (ListHas(controllers, "cpu")) {
      if (haveV1) addChain(v1, path, false);
    }
  }
  return out;
}

int ThreadBudget() {
  const int n = budgetOverride.load(std::memory_order_relaxed);
  return n > 0 ? n : DefaultBudget();
}

void SetThreadBudget(int threads) {
  budgetOverride.store(threads <= 0 ? 0 : std::min(threads, kMaxThreadBudget), std::memory_order_relaxed);
}

// ---- the pool ----------------------------------------------------------------------------------

namespace {

void FutexWait(std::atomic<uint32_t>& word, uint32_t expected) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  // Returns at once when the word no longer holds expected; a signal or a spurious wake-up
  // returns too, and every caller looks again.
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& word, int count) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

// How long a thread watches for its condition before it sleeps. A frame is hundreds of runs
// close together: workers that have just finished one catch the next without a wake-up, and a
// caller whose last pieces are still running on other threads sees them end without being
// woken. Short enough that on a busy machine the spinning costs the other programs little; of
// 20, 50 and 100-200 µs tried on the device's frames, 50 was as fast as any both on an idle
// machine and with every core busy.
constexpr std::chrono::microseconds kSpin{50};

// Spins until done() or the spin time is up; returns done().
template <typename Done>
bool SpinFor(Done done) {
  if (done()) return true;
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      TM_CPU_RELAX();
      if (done()) return true;
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

// A slot's state word: whether workers may join, how many more may, how many are inside, and
// whether the caller sleeps waiting for the last of them.
constexpr uint32_t kOpen = 1u << 31;
constexpr uint32_t kCallerAsleep = 1u << 30;
constexpr uint32_t kSeat = 1u << 15;
constexpr uint32_t kSeatMask = 0x7FFFu << 15;
constexpr uint32_t kBusyMask = 0x7FFFu;

struct alignas(64) Slot {
  std::atomic<uint32_t> claimed{0};  // a caller owns the slot
  std::atomic<uint32_t> state{0};
  // The run; written before the state opens and read only by threads that joined.
  PieceFn fn = nullptr;
  void* user = nullptr;
  uint32_t pieces = 0;
  // Every thread of the run takes its pieces here: a line of its own.
  alignas(64) std::atomic<uint32_t> next{0};
};

constexpr int kSlots = 16;

thread_local bool insidePiece = false;  // a worker, or a caller running its own pieces

void TakePieces(Slot& s) {
  const PieceFn fn = s.fn;
  void* const user = s.user;
  const uint32_t pieces = s.pieces;
  // The counter overshoots by at most one per thread: pieces <= INT_MAX keeps it in range.
  for (uint32_t i = s.next.fetch_add(1, std::memory_order_relaxed); i < pieces;
       i = s.next.fetch_add(1, std::memory_order_relaxed))
    fn(user, static_cast<int>(i));
}

class Pool {
 public:
  // Never destroyed: workers sleep in it until the process ends.
  static Pool& Get() {
    static Pool* pool = new Pool;
    return *pool;
  }

  int Workers() const { return started_.load(std::memory_order_acquire); }

  // Makes sure that at least n workers run, as many as can be started: a count that could not
  // be reached is not tried again.
  void EnsureWorkers(int n) {
    if (asked_.load(std::memory_order_acquire) >= n) return;
    std::lock_guard<std::mutex> lock(startMutex_);
    if (asked_.load(std::memory_order_relaxed) >= n) return;
    while (static_cast<int>(workers_.size()) < n) {
      try {
        workers_.emplace_back([this] { WorkerLoop(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones running share the pieces
      }
    }
    started_.store(static_cast<int>(workers_.size()), std::memory_order_release);
    asked_.store(n, std::memory_order_release);
  }

  Slot* Claim() {
    for (Slot& s : slots_) {
      uint32_t free = 0;
      if (s.claimed.load(std::memory_order_relaxed) == 0 &&
          s.claimed.compare_exchange_strong(free, 1, std::memory_order_acquire))
        return &s;
    }
    return nullptr;
  }

  // Opens the slot to `helpers` workers and wakes as many sleeping ones.
  void Open(Slot& s, int helpers) {
    s.next.store(0, std::memory_order_relaxed);
    s.state.store(kOpen | static_cast<uint32_t>(helpers) * kSeat, std::memory_order_release);
    // A worker going to sleep counts itself among the sleepers and then sleeps only while the
    // epoch is the one it last saw; both sides are sequentially consistent, so either it sees
    // this run's epoch or this sees it among the sleepers.
    epoch_.fetch_add(1, std::memory_order_seq_cst);
    const int sleeping = sleepers_.load(std::memory_order_seq_cst);
    if (sleeping > 0) FutexWake(epoch_, std::min(sleeping, helpers));
  }

  // Closes the slot to joining and waits for the workers still inside; the slot is free after.
  static void CloseAndWait(Slot& s) {
    uint32_t st = s.state.fetch_and(~(kOpen | kSeatMask), std::memory_order_acq_rel) & ~(kOpen | kSeatMask);
    if (st & kBusyMask)
      SpinFor([&] { return ((st = s.state.load(std::memory_order_acquire)) & kBusyMask) == 0; });
    while (st & kBusyMask) {
      if (!(st & kCallerAsleep)) {
        if (!s.state.compare_exchange_weak(st, st | kCallerAsleep, std::memory_order_acquire)) continue;
        st |= kCallerAsleep;
      }
      FutexWait(s.state, st);
      st = s.state.load(std::memory_order_acquire);
    }
    s.state.store(0, std::memory_order_relaxed);
    s.claimed.store(0, std::memory_order_release);
  }

 private:
  Pool() = default;

  // Joins an open run with a seat left, takes its pieces until there are none and leaves.
  // False when no run was open.
  bool JoinAny() {
    for (Slot& s : slots_) {
      uint32_t st = s.state.load(std::memory_order_acquire);
      while ((st & kOpen) && (st & kSeatMask)) {
        if (!s.state.compare_exchange_weak(st, st - kSeat + 1, std::memory_order_acquire,
                                           std::memory_order_acquire))
          continue;
        TakePieces(s);
        // After this the slot may be reused at once: only its (never freed) words are touched.
        const uint32_t before = s.state.fetch_sub(1, std::memory_order_acq_rel);
        if ((before & kBusyMask) == 1 && (before & kCallerAsleep)) FutexWake(s.state, 1);
        return true;
      }
    }
    return false;
  }

  void WorkerLoop() {
    insidePiece = true;
    for (;;) {
      const uint32_t seen = epoch_.load(std::memory_order_acquire);
      if (JoinAny()) continue;
      if (SpinFor([&] { return epoch_.load(std::memory_order_relaxed) != seen; })) continue;
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      FutexWait(epoch_, seen);
      sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }
  }

  Slot slots_[kSlots];
  alignas(64) std::atomic<uint32_t> epoch_{0};  // counts runs opened; sleeping workers wait on it
  std::atomic<int> sleepers_{0};
  alignas(64) std::atomic<int> started_{0};
  std::atomic<int> asked_{0};  // the most workers asked for so far
  std::mutex startMutex_;
  std::vector<std::thread> workers_;
};

void RunInline(int pieces, PieceFn fn, void* user) {
  for (int i = 0; i < pieces; ++i) fn(user, i);
}

}  // namespace

void ParallelFor(int pieces, int maxThreads, PieceFn fn, void* user) {
  if (pieces <= 0) return;
  const int budget = ThreadBudget();
  const int threads = std::min({maxThreads > 0 ? maxThreads : budget, budget, pieces});
  if (threads <= 1 || insidePiece) {
    RunInline(pieces, fn, user);
    return;
  }
  Pool& pool = Pool::Get();
  pool.EnsureWorkers(budget - 1);
  const int helpers = std::min(threads - 1, pool.Workers());
  Slot* slot = helpers > 0 ? pool.Claim() : nullptr;
  if (slot == nullptr) {
    RunInline(pieces, fn, user);
    return;
  }
  slot->fn = fn;
  slot->user = user;
  slot->pieces = static_cast<uint32_t>(pieces);
  pool.Open(*slot, helpers);
  insidePiece = true;
  TakePieces(*slot);
  insidePiece = false;
  Pool::CloseAndWait(*slot);
}

int PoolWorkerCount() { return Pool::Get().Workers(); }

}  // namespace terra
