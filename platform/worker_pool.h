#pragma once
// One pool of worker threads and one thread budget for the whole process. Texture generators,
// filters, the mesh builder and the software device all share them, so that an editor drawing a
// frame while a texture builds in the background never has more threads running than the budget
// (plus the calling threads themselves).
//
// Work is cut into pieces that threads take one at a time from a shared counter, the caller
// first among them. The caller never waits while pieces remain; when they are all handed out it
// waits (asleep, after a short spin) only for pieces still being run. A worker that is woken but
// not scheduled before the pieces run out simply finds none, so on a machine loaded by other
// programs a run with many threads does the work of a run with one at worst, plus the cost of
// the wake-ups.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace terra {

constexpr int kMaxThreadBudget = 256;

// ---- the budget --------------------------------------------------------------------------------

// The number of threads the process may use, callers included: SetThreadBudget's value when set,
// else TERRAMOLDER_THREADS (read once) when it is a whole number 1..256, else the CPUs this
// process may run on (its affinity mask bounded by its cgroup's CPU quota), never below 1.
int ThreadBudget();
// Replaces the budget from now on (clamped to 1..256); 0 or less goes back to the default.
// Runs already going keep the threads they have.
void SetThreadBudget(int threads);

// The rules behind the default, apart from the system calls and files they read.
// A TERRAMOLDER_THREADS value (nullptr: unset): 1..256, or 0 when it is anything else.
int ParseThreadCount(const char* text);
// Whole CPUs allowed by a cgroup v2 cpu.max ("quota period" or "max period"): the quota over the
// period, rounded up; 0 for no limit or a text that is not one.
int CpuMaxLimit(std::string_view cpuMax);
// The same from cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us (a quota of -1: no limit).
int CfsQuotaLimit(std::string_view quotaUs, std::string_view periodUs);
// The budget from the CPUs in the affinity mask, the tightest quota limit (0: none) and the
// TERRAMOLDER_THREADS text (nullptr: unset).
int BudgetFrom(int affinityCpus, int quotaCpus, const char* envText);

// A folder whose CPU quota bounds this process: its own cgroup and each parent up to the root of
// the hierarchy's mount, leaf first.
struct CgroupFolder {
  std::string path;
  bool v2 = false;  // cpu.max; else cpu.cfs_quota_us and cpu.cfs_period_us
};
// From the texts of /proc/self/cgroup and /proc/self/mountinfo.
std::vector<CgroupFolder> CgroupCpuFolders(std::string_view procCgroup, std::string_view mountinfo);

// ---- the pool ----------------------------------------------------------------------------------

using PieceFn = void (*)(void* user, int piece);

// Runs fn(user, piece) exactly once for every piece in 0..pieces-1 and returns when all have run.
// At most maxThreads threads take part (maxThreads <= 0: the budget), never more than the budget:
// the calling thread and pool workers. Pieces go out in increasing order to whichever thread asks
// first, so fn must give the same result whichever thread runs a piece and whatever runs beside
// it; fn must not throw.
//
// A call from inside a piece runs all its pieces on that thread. Calls from several threads at
// once each get their own run: the workers take pieces of whichever is open, and each caller
// works on its own and returns when its own pieces are done (up to 16 runs at once; a caller
// beyond that runs its pieces alone). No allocation per call once the workers have started.
void ParallelFor(int pieces, int maxThreads, PieceFn fn, void* user);

// The same with any callable taking the piece number; it is called through a reference, never
// copied.
template <typename F>
  requires std::is_invocable_v<F&, int>
void ParallelFor(int pieces, int maxThreads, F&& f) {
  using Fn = std::remove_reference_t<F>;
  ParallelFor(
      pieces, maxThreads, [](void* user, int piece) { (*static_cast<Fn*>(user))(piece); },
      const_cast<void*>(static_cast<const void*>(&f)));
}

// Workers started so far (they start on the first run that needs them, up to budget - 1).
int PoolWorkerCount();

}  // namespace terra
