#include "fastlic/lic/compute_lic.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "fastlic/lic/batch_kernel.h"
#include "fastlic/lic/flow_table.h"

namespace fastlic {

namespace {

// One streamline of points located by the grid's own lookup, as the box filter reads it.
struct GridPoints {
  using Real = double;
  using Count = int;
  double sample(int k) const { return grid.sampleTexture(pointAt(s, k)); }
  bool inside(int k) const { return grid.contains(pointAt(s, k)); }
  double reciprocal(int count) const { return 1.0 / count; }
  void record(int k, double value, bool where) const {
    if (!where) return;
    const CellLocation at = grid.locate(pointAt(s, k));
    grid.accum[at.i][at.j] += value;
    ++grid.hits[at.i][at.j];
  }
  RegGrid& grid;
  const Streamline& s;
};

}  // namespace

double seedConvolve(RegGrid& grid, const Streamline& s, int& count) {
  return seedFilter(GridPoints{grid, s}, FixedReach{}, count);
}

void advanceForward(RegGrid& grid, const Streamline& s, double& value, int m, int& count) {
  FASTLIC_DCHECK(m >= 1 && m <= kCentresPerDirection);
  advanceFilter(GridPoints{grid, s}, FixedReach{}, m, value, count);
}

void advanceBackward(RegGrid& grid, const Streamline& s, double& value, int m, int& count) {
  FASTLIC_DCHECK(m <= -1 && m >= -kCentresPerDirection);
  advanceFilter(GridPoints{grid, s}, FixedReach{}, m, value, count);
}

void normalizeAccumulators(RegGrid& grid) {
  for (int i = 0; i < grid.rows; ++i) {
    double* accum = grid.accum[i];
    const int* hits = grid.hits[i];
    for (int j = 0; j < grid.cols; ++j) accum[j] = accum[j] / static_cast<double>(hits[j]);
  }
}

namespace {

using Progress = std::function<void(double)>;

// How many cells the clock may go unread for: a few thousand at the default reach, down to
// every cell where one streamline's trace and filter are millions of operations (K and C near
// 1000 with a weighted kernel), so that even then a report is never more than one seed late.
int cellsPerClockCheck(int steps, int halfLength, int centres, BatchFilter filter) {
  constexpr long long kWorkPerClockCheck = 1 << 18;
  constexpr int kMostCellsPerClockCheck = 4096;
  const long long perResult = filter == BatchFilter::kWeighted ? 2LL * halfLength + 1 : 1;
  const long long work = steps + (2LL * centres + 1) * perResult;
  return static_cast<int>(
      std::clamp<long long>(kWorkPerClockCheck / std::max(1LL, work), 1, kMostCellsPerClockCheck));
}

// About a hundred reports per pass, none on small grids, and besides at least one every tenth
// of a second on a slow pass of any size, so that a caller can stop it promptly from the
// callback. The clock is read only every cellsPerCheck cells.
class ProgressReport {
 public:
  ProgressReport(const Progress& progress, int cells, int cellsPerCheck)
      : progress_(progress),
        cells_(cells),
        every_(progress && cells >= (1 << 18) ? cells / 100 : INT_MAX),
        next_(every_),
        checkEvery_(progress ? std::min(every_, cellsPerCheck) : INT_MAX),
        nextCheck_(checkEvery_),
        last_(std::chrono::steady_clock::now()) {}
  void at(int done) {
    if (done < nextCheck_) return;
    nextCheck_ = static_cast<long long>(done) + checkEvery_;
    const auto now = std::chrono::steady_clock::now();
    if (done < next_ && now - last_ < kLongestSilence) return;
    progress_(static_cast<double>(done) / cells_);
    next_ = static_cast<long long>(done) + every_;
    last_ = now;
  }

 private:
  static constexpr std::chrono::milliseconds kLongestSilence{100};

  const Progress& progress_;
  int cells_;
  int every_;
  long long next_;  // wide, since every_ may be INT_MAX
  int checkEvery_;
  long long nextCheck_;
  std::chrono::steady_clock::time_point last_;
};

// Everything one pass needs besides the grid, worked out once from the parameters.
struct PassSetup {
  int steps;  // S = K + C
  int halfLength;
  int centres;
  int threshold;
  double step;
  BatchFilter filter;
  std::vector<double> weights;
  bool closedRows;
  bool closedCols;
  const std::uint8_t* mask;  // null: none
  bool headless;
  // The texture of this pass: realTexture where set, else texture.
  const int* texture;
  const double* realTexture;

  int results() const { return 2 * centres + 1; }
};

// Whether some cell's hit count could pass the largest int: only when more seeds than that over
// 2C + 1 can reach one cell. A result lies at most C steps of at most h (a direction is at most 1
// long, up to rounding) from its seed's centre, so only the seeds of a square of 2 (Ch + 2) + 1
// cells a side reach a cell, and never more seeds than there are cells.
bool hitCountsMayOverflow(int rows, int cols, int centres, double step) {
  const double reach = std::floor(centres * step) + 2.0;
  const double square = (2.0 * reach + 1.0) * (2.0 * reach + 1.0);
  const double seeds = std::min(static_cast<double>(rows) * cols, square);
  return seeds * (2.0 * centres + 1.0) > static_cast<double>(std::numeric_limits<int>::max());
}

[[noreturn]] void throwHitCountOverflow() {
  throw std::overflow_error("computeLIC: more than " +
                            std::to_string(std::numeric_limits<int>::max()) +
                            " results fall in one cell, more than its hit count can hold; use "
                            "fewer centres or a shorter step");
}

// The points of one streamline of any reach located by the parameters' rules, as the filters read
// them one cell at a time.
struct LookupPoints {
  using Real = double;
  using Count = int;
  double sample(int k) const {
    const CellLocation at = locator.locate(pointAt(s, k));
    if (!at.inside) return 0.0;
    const std::size_t cell = static_cast<std::size_t>(at.i) * locator.grid.cols + at.j;
    return setup.realTexture != nullptr ? setup.realTexture[cell]
                                        : static_cast<double>(setup.texture[cell]);
  }
  bool inside(int k) const { return locator.contains(pointAt(s, k)); }
  double reciprocal(int count) const { return 1.0 / count; }
  double inverse(double x) const { return 1.0 / x; }
  void record(int k, double value, bool where) const {
    if (!where) return;
    const CellLocation at = locator.locate(pointAt(s, k));
    if (grid.hits[at.i][at.j] == std::numeric_limits<int>::max()) throwHitCountOverflow();
    grid.accum[at.i][at.j] += value;
    ++grid.hits[at.i][at.j];
  }
  RegGrid& grid;
  const CellLocator& locator;
  const StreamlinePoints& s;
  const PassSetup& setup;
};

// The straightforward pass, one cell at a time: traceStreamline, then the filter on the grid's
// own lookups under the parameters' boundaries and mask.
void computeLicByLookup(RegGrid& grid, const PassSetup& setup, const Progress& progress) {
  ProgressReport report(
      progress, grid.rows * grid.cols,
      cellsPerClockCheck(setup.steps, setup.halfLength, setup.centres, setup.filter));
  const CellLocator locator{grid, setup.closedRows, setup.closedCols, setup.mask};
  const RuntimeReach reach{setup.halfLength, setup.centres};
  StreamlinePoints s(setup.steps);
  for (int i = 0; i < grid.rows; ++i) {
    for (int j = 0; j < grid.cols; ++j) {
      report.at(i * grid.cols + j);
      if (grid.hits[i][j] >= setup.threshold) continue;
      traceStreamline(locator, s, i, j, setup.step, setup.headless);
      const LookupPoints points{grid, locator, s, setup};
      applyFilter(setup.filter, points, reach, setup.weights.data());
    }
  }
}

struct KernelEntry {
  LicKernel kernel;
  const char* name;
  bool (*available)();
  BatchKernel batch;  // null for kLookup
};

bool always() { return true; }

#if defined(__x86_64__)
bool hasAvx2() { return __builtin_cpu_supports("avx2"); }
bool hasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}
const KernelEntry kKernels[] = {
    {LicKernel::kAvx512, "avx512", hasAvx512, targets::avx512Batch},
    {LicKernel::kAvx2, "avx2", hasAvx2, targets::avx2Batch},
    {LicKernel::kSse2, "sse2", always, targets::sse2Batch},
    {LicKernel::kPortable, "portable", always, targets::portableBatch},
    {LicKernel::kLookup, "lookup", always, nullptr},
};
#else
bool never() { return false; }
const KernelEntry kKernels[] = {
    {LicKernel::kAvx512, "avx512", never, nullptr},
    {LicKernel::kAvx2, "avx2", never, nullptr},
    {LicKernel::kSse2, "sse2", never, nullptr},
    {LicKernel::kPortable, "portable", always, targets::portableBatch},
    {LicKernel::kLookup, "lookup", always, nullptr},
};
#endif

// The kernel a pass runs, chosen once per pass.
const KernelEntry& chosenKernel(LicKernel kernel) {
  for (const KernelEntry& entry : kKernels) {
    if (kernel != LicKernel::kAuto && entry.kernel != kernel) continue;
    if (entry.available()) return entry;
    if (kernel != LicKernel::kAuto) {
      throw std::invalid_argument(std::string("computeLIC: the ") + entry.name +
                                  " kernel cannot run on this processor");
    }
  }
  throw std::invalid_argument("computeLIC: unknown kernel");
}

// Hit counts as the thread that commits results uses them. With workers reading them to guess
// which cells will seed, every access is atomic; relaxed suffices, since a stale count is only
// ever lower and a guess from it only traces a cell that turns out covered.
template <bool kShared>
struct HitCounts {
  int load(int cell) const {
    if constexpr (kShared) {
      return std::atomic_ref<int>(hits[cell]).load(std::memory_order_relaxed);
    } else {
      return hits[cell];
    }
  }
  void increment(int cell) const {
    if constexpr (kShared) {
      std::atomic_ref<int> count(hits[cell]);
      count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    } else {
      ++hits[cell];
    }
  }
  int* hits;
};

// The memory of one batch's results, 2C + 1 per seed.
class ResultStore {
 public:
  explicit ResultStore(int results)
      : value_(static_cast<std::size_t>(results) * kMaxSeedsPerBatch),
        cell_(static_cast<std::size_t>(results) * kMaxSeedsPerBatch) {}
  BatchResults view() { return {value_.data(), cell_.data()}; }

 private:
  std::vector<double> value_;
  std::vector<int> cell_;
};

// Scratch memory of one thread for batches of any reach.
class ScratchStore {
 public:
  explicit ScratchStore(int steps)
      : keys_(static_cast<std::size_t>(steps + 1) * 2 * kMaxSeedsPerBatch),
        cells_(static_cast<std::size_t>(2 * steps + 1) * kMostLanes),
        samples_(static_cast<std::size_t>(2 * steps + 1) * kMostLanes) {}
  BatchScratch view() { return {keys_.data(), cells_.data(), samples_.data()}; }

 private:
  static constexpr int kMostLanes = 8;  // streamlines per register of the widest target
  std::vector<int> keys_;
  std::vector<int> cells_;
  std::vector<double> samples_;
};

// Records the results of the seeds that still have fewer hits than the threshold, in seed order;
// a seed traced ahead of its turn may have been covered by earlier streamlines since. With
// kChecked, a count about to pass the largest int stops the pass instead.
template <bool kShared, bool kChecked>
void commit(HitCounts<kShared> hits, double* accum, const int* seeds, int count,
            const BatchResults& results, int resultCount, int threshold) {
  for (int s = 0; s < count; ++s) {
    if (hits.load(seeds[s]) >= threshold) continue;
    for (int r = 0; r < resultCount; ++r) {
      const std::size_t at = static_cast<std::size_t>(r) * kMaxSeedsPerBatch + s;
      const int cell = results.cell[at];
      if (cell < 0) continue;
      if constexpr (kChecked) {
        if (hits.load(cell) == std::numeric_limits<int>::max()) throwHitCountOverflow();
      }
      accum[cell] += results.value[at];
      hits.increment(cell);
    }
  }
}

// commit, checked where setup may overflow a hit count.
template <bool kShared>
void commitChecked(bool checked, HitCounts<kShared> hits, double* accum, const int* seeds,
                   int count, const BatchResults& results, int resultCount, int threshold) {
  if (checked) {
    commit<kShared, true>(hits, accum, seeds, count, results, resultCount, threshold);
  } else {
    commit<kShared, false>(hits, accum, seeds, count, results, resultCount, threshold);
  }
}

// The pass on the calling thread: the next batch of cells that may seed is traced and filtered,
// then committed in order.
void runInOrder(RegGrid& grid, const BatchSetup& setup, int threshold, bool checkHits,
                BatchKernel kernel, const Progress& progress) {
  const HitCounts<false> hits{grid.hits.data()};
  double* accum = grid.accum.data();
  const int cells = grid.rows * grid.cols;
  const int resultCount = 2 * setup.centres + 1;
  ProgressReport report(
      progress, cells,
      cellsPerClockCheck(setup.steps, setup.halfLength, setup.centres, setup.filter));
  int seeds[kMaxSeedsPerBatch];
  ResultStore store(resultCount);
  const BatchResults results = store.view();
  ScratchStore scratchStore(setup.steps);
  const BatchScratch scratch = scratchStore.view();
  int next = 0;
  while (next < cells) {
    report.at(next);
    // A cell passed over here already has enough hits, and hits only grow.
    int count = 0;
    for (; next < cells && count < kMaxSeedsPerBatch; ++next)
      if (hits.load(next) < threshold) seeds[count++] = next;
    if (count == 0) break;
    kernel(setup, seeds, count, results, scratch);
    commitChecked(checkHits, hits, accum, seeds, count, results, resultCount, threshold);
  }
}

// The pass on several threads. The cells are cut into chunks and each chunk belongs to one
// thread, the calling one included, which traces and filters its likely seeds (the cells whose
// hit count is still below the threshold when it starts, a superset of those that will seed,
// since counts only grow) and later commits them, once every chunk before it in row-major order
// is committed, checking each seed's count at its turn. What a streamline records depends only on
// the field and its seed, so the result is the one-thread result bit for bit.
//
// The commit is the serial part, and what makes it slow on several threads is memory moving
// between caches; so a chunk is committed by the thread that traced it, whose cache still holds
// its results, and on grids wide enough each row is cut into one band of columns per thread, so
// that the hit counts and sums a thread commits to lie mostly in lines its own cache holds.
class ThreadedPass {
 public:
  ThreadedPass(RegGrid& grid, const BatchSetup& setup, int threshold, bool checkHits,
               BatchKernel kernel, int threads)
      : grid_(grid),
        setup_(setup),
        kernel_(kernel),
        threshold_(threshold),
        checkHits_(checkHits),
        resultCount_(2 * setup.centres + 1),
        cells_(grid.rows * grid.cols),
        threads_(threads) {}

  void run(const Progress& progress) {
    // Without reports nothing holds the workers back.
    reporting_ = static_cast<bool>(progress);
    if (!reporting_) seen_.store(INT_MAX / 2, std::memory_order_relaxed);
    {
      std::vector<std::jthread> workers;
      try {
        // Fewer threads than asked for, when the system refuses more, only cost time; the
        // chunks are shared out among those that run.
        try {
          for (int w = 1; w < threads_ && w < cells_; ++w)
            workers.emplace_back([this, w] { work(w); });
        } catch (const std::system_error&) {
        }
        layOut(static_cast<int>(workers.size()) + 1);
        ProgressReport report(
            progress, cells_,
            cellsPerClockCheck(setup_.steps, setup_.halfLength, setup_.centres, setup_.filter));
        take(&report, 0);
      } catch (...) {
        stop();
        throw;
      }
    }
    // The workers are joined: a failure of one (out of memory for its chunks) stopped the pass,
    // which the caller must not take for a finished one.
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // Chunks of 512 cells for the fixed picture's 19 results per seed; fewer cells for more
  // results, so that a chunk's results take about as much memory, but whole batches.
  static int chunkCellsFor(int resultCount) {
    const int cells = 512 * kResultsPerStreamline / resultCount;
    return std::clamp(cells / kMaxSeedsPerBatch * kMaxSeedsPerBatch, kMaxSeedsPerBatch, 512);
  }

  // How the cells are cut for this many threads: into rows of segmentsPerRow_ segments, each
  // thread owning a band of them, or, on grids too narrow for a band per thread, into runs of
  // chunkCells_ cells owned by turns. Published to the workers through participants_.
  void layOut(int participants) {
    const int target = chunkCellsFor(resultCount_);
    if (grid_.cols >= participants * kMaxSeedsPerBatch) {
      bandsPerThread_ =
          std::max(1, (grid_.cols + participants * target / 2) / (participants * target));
      segmentsPerRow_ = participants * bandsPerThread_;
      chunks_ = grid_.rows * segmentsPerRow_;
      largestChunk_ = (grid_.cols + segmentsPerRow_ - 1) / segmentsPerRow_;
    } else {
      chunkCells_ = target;
      chunks_ = (cells_ + target - 1) / target;
      largestChunk_ = target;
    }
    window_ = std::max(static_cast<int>(kMostPending) + 1, chunks_ / 8);
    participants_.store(participants, std::memory_order_release);
    participants_.notify_all();
  }

  int firstCell(int chunk) const {
    if (chunk >= chunks_) return cells_;
    if (segmentsPerRow_ == 0) return chunk * chunkCells_;
    const int row = chunk / segmentsPerRow_;
    const int segment = chunk % segmentsPerRow_;
    return row * grid_.cols +
           static_cast<int>(static_cast<long long>(segment) * grid_.cols / segmentsPerRow_);
  }

  int ownerOf(int chunk, int participants) const {
    if (segmentsPerRow_ == 0) return chunk % participants;
    return chunk % segmentsPerRow_ / bandsPerThread_;
  }

  int nextOwned(int from, int self, int participants) const {
    while (from < chunks_ && ownerOf(from, participants) != self) ++from;
    return from;
  }

  struct Chunk {
    int number = -1;  // which chunk the results are of
    int count = 0;
    std::vector<int> seeds;
    std::vector<ResultStore> results;
  };

  void compute(int number, Chunk& into, const BatchScratch& scratch) const {
    if (into.seeds.empty()) {
      into.seeds.resize(static_cast<std::size_t>(largestChunk_));
      for (int b = 0; b < (largestChunk_ + kMaxSeedsPerBatch - 1) / kMaxSeedsPerBatch; ++b)
        into.results.emplace_back(resultCount_);
    }
    into.number = number;
    const HitCounts<true> hits{grid_.hits.data()};
    const int last = firstCell(number + 1);
    int count = 0;
    for (int cell = firstCell(number); cell < last; ++cell)
      if (hits.load(cell) < threshold_) into.seeds[static_cast<std::size_t>(count++)] = cell;
    for (int first = 0; first < count; first += kMaxSeedsPerBatch) {
      kernel_(setup_, into.seeds.data() + first, std::min(kMaxSeedsPerBatch, count - first),
              into.results[static_cast<std::size_t>(first / kMaxSeedsPerBatch)].view(), scratch);
    }
    into.count = count;
  }

  void commitChunk(Chunk& from) const {
    const HitCounts<true> hits{grid_.hits.data()};
    for (int first = 0; first < from.count; first += kMaxSeedsPerBatch) {
      commitChecked(checkHits_, hits, grid_.accum.data(), from.seeds.data() + first,
                    std::min(kMaxSeedsPerBatch, from.count - first),
                    from.results[static_cast<std::size_t>(first / kMaxSeedsPerBatch)].view(),
                    resultCount_, threshold_);
    }
  }

  // One thread's share: commit its oldest chunk when its turn has come, else trace its next
  // chunk while it holds fewer than kMostPending, else wait for a commit. The lowest chunk not
  // committed is always either at the front of its owner's chunks or not yet traced by an owner
  // that holds none, so the pass always moves on. The calling thread (the one with a report)
  // stays until every chunk is committed and reports progress on the way.
  void take(ProgressReport* report, int self) {
    int participants = participants_.load(std::memory_order_acquire);
    while (participants == 0) {
      participants_.wait(0, std::memory_order_acquire);
      participants = participants_.load(std::memory_order_acquire);
    }
    ScratchStore scratchStore(setup_.steps);
    const BatchScratch scratch = scratchStore.view();
    // This thread's traced chunks not yet committed, oldest first, and the memory of those
    // committed, for the next ones.
    std::deque<Chunk> own;
    std::vector<Chunk> spare;
    int mine = nextOwned(0, self, participants);
    for (;;) {
      // The count before the stop flag: a stop after this load changes the count, so the wait
      // below returns at once; one before it is seen by the check.
      const int committed = committed_.load(std::memory_order_acquire);
      if (stopped_.load(std::memory_order_relaxed)) return;
      if (report != nullptr) {
        report->at(firstCell(committed));
        if (reporting_ && seen_.load(std::memory_order_relaxed) != committed) {
          seen_.store(committed, std::memory_order_release);
          seen_.notify_all();
        }
      }
      if (committed == chunks_) return;
      if (!own.empty() && own.front().number == committed) {
        // The commits keep within a window of the count the reporting thread has seen, so that
        // its reports, and the stop one may bring, come all through the pass however the
        // threads are scheduled: workers cannot finish the pass while it is not running.
        if (report == nullptr) {
          const int seen = seen_.load(std::memory_order_acquire);
          if (committed >= seen + window_) {
            seen_.wait(seen, std::memory_order_acquire);
            continue;
          }
        }
        commitChunk(own.front());
        spare.push_back(std::move(own.front()));
        own.pop_front();
        // An increment, not a store of committed + 1: one landing after a stop keeps the count
        // far from every chunk, and whoever reads it sees the stop.
        committed_.fetch_add(1, std::memory_order_release);
        committed_.notify_all();
        continue;
      }
      if (mine < chunks_ && own.size() < kMostPending) {
        if (spare.empty()) {
          own.emplace_back();
        } else {
          own.push_back(std::move(spare.back()));
          spare.pop_back();
        }
        compute(mine, own.back(), scratch);
        mine = nextOwned(mine + 1, self, participants);
        continue;
      }
      // A worker with nothing left to trace or commit is done.
      if (report == nullptr && mine >= chunks_ && own.empty()) return;
      committed_.wait(committed, std::memory_order_acquire);
    }
  }

  // A worker's share; what it throws is kept for the calling thread, since an exception leaving
  // a thread's function would end the process.
  void work(int self) {
    try {
      take(nullptr, self);
    } catch (...) {
      {
        const std::lock_guard lock(failureMutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      stop();
    }
  }

  // Lets every worker finish: none waits any more, and none takes another chunk.
  void stop() {
    stopped_.store(true, std::memory_order_relaxed);
    participants_.store(kMostLicThreads, std::memory_order_release);
    participants_.notify_all();
    committed_.store(INT_MAX / 2, std::memory_order_release);
    committed_.notify_all();
    seen_.store(INT_MAX / 2, std::memory_order_release);
    seen_.notify_all();
  }

  // Chunks a thread holds traced and not yet committed, at most: enough to keep tracing while
  // the other bands of a row are committed.
  static constexpr std::size_t kMostPending = 3;

  RegGrid& grid_;
  const BatchSetup setup_;
  const BatchKernel kernel_;
  const int threshold_;
  const bool checkHits_;
  const int resultCount_;
  const int cells_;
  const int threads_;
  // The layout, set by layOut before participants_ is published.
  int segmentsPerRow_ = 0;  // 0: runs of chunkCells_ cells instead of bands
  int bandsPerThread_ = 1;
  int chunkCells_ = 0;
  int chunks_ = 0;
  int largestChunk_ = 0;
  std::atomic<int> participants_{0};  // threads sharing the chunks, once laid out
  std::atomic<int> committed_{0};     // chunks committed so far
  // The count of committed chunks the reporting thread last saw, and how many chunks past it a
  // worker may commit.
  std::atomic<int> seen_{0};
  int window_ = 1;
  bool reporting_ = false;
  std::atomic<bool> stopped_{false};
  std::mutex failureMutex_;
  std::exception_ptr failure_;  // what the first worker to fail threw
};

// The cells left out: the parameters' own array, or those whose vector is not finite.
std::vector<std::uint8_t> nonFiniteCells(const RegGrid& grid) {
  std::vector<std::uint8_t> mask(grid.vectors.size(), 0);
  const Vector3D* vectors = grid.vectors.data();
  for (std::size_t c = 0; c < mask.size(); ++c) {
    const Vector3D& v = vectors[c];
    mask[c] = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? 0 : 1;
  }
  return mask;
}

BatchFilter filterFor(const LicParameters& p) {
  if (p.kernel != LicKernelShape::kBox) return BatchFilter::kWeighted;
  const bool closed =
      p.rowBoundary == LicBoundary::kClosed || p.colBoundary == LicBoundary::kClosed;
  return closed || p.mask != LicMask::kNone ? BatchFilter::kRunningSum : BatchFilter::kBox;
}

// Every cell's sum becomes a mean; the cells left out get NaN.
void normalizeMasked(RegGrid& grid, const std::uint8_t* mask) {
  normalizeAccumulators(grid);
  if (mask == nullptr) return;
  double* accum = grid.accum.data();
  for (std::size_t c = 0; c < grid.accum.size(); ++c)
    if (mask[c] != 0) accum[c] = std::numeric_limits<double>::quiet_NaN();
}

// Cells left out seed nothing: their hit counts stand at the threshold during a pass, and no
// record reaches them, since they are outside.
void setMaskedHits(RegGrid& grid, const std::uint8_t* mask, int value) {
  if (mask == nullptr) return;
  int* hits = grid.hits.data();
  for (std::size_t c = 0; c < grid.hits.size(); ++c)
    if (mask[c] != 0) hits[c] = value;
}

}  // namespace

int defaultLicThreads() {
  int processors = 0;
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) processors = CPU_COUNT(&allowed);
#endif
  if (processors < 1) processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors, 1, kMostLicThreads);
}

std::vector<LicKernelInfo> licKernels() {
  std::vector<LicKernelInfo> all;
  for (const KernelEntry& entry : kKernels)
    all.push_back({entry.kernel, entry.name, entry.available()});
  return all;
}

std::vector<LicKernelInfo> availableLicKernels() {
  std::vector<LicKernelInfo> available = licKernels();
  std::erase_if(available, [](const LicKernelInfo& k) { return !k.available; });
  return available;
}

std::optional<LicKernel> licKernelNamed(std::string_view name) {
  if (name == "auto") return LicKernel::kAuto;
  for (const KernelEntry& entry : kKernels)
    if (name == entry.name) return entry.kernel;
  return std::nullopt;
}

void computeLIC(RegGrid& grid, const LicParameters& parameters, const LicOptions& options) {
  validateLicParameters(parameters, grid.rows, grid.cols);
  if (options.threads < 1 || options.threads > kMostLicThreads) {
    throw std::invalid_argument("threads must be 1 to " + std::to_string(kMostLicThreads));
  }
  const KernelEntry& kernel = chosenKernel(options.kernel);

  std::vector<std::uint8_t> ownMask;
  const std::uint8_t* mask = nullptr;
  if (parameters.mask == LicMask::kCells) {
    mask = parameters.maskCells.data();
  } else if (parameters.mask == LicMask::kNonFinite) {
    ownMask = nonFiniteCells(grid);
    mask = ownMask.data();
  }
  PassSetup setup{parameters.halfLength + parameters.centres,
                  parameters.halfLength,
                  parameters.centres,
                  parameters.threshold,
                  parameters.step,
                  filterFor(parameters),
                  licKernelWeights(parameters),
                  parameters.rowBoundary == LicBoundary::kClosed,
                  parameters.colBoundary == LicBoundary::kClosed,
                  mask,
                  parameters.headless,
                  grid.texture.data(),
                  grid.hasRealTexture() ? grid.realTexture.data() : nullptr};

  const int threads = options.threads;
  std::unique_ptr<FlowTable> table;
  BatchSetup batch{};
  if (kernel.batch != nullptr) {
    int margin = FlowTable::marginFor(setup.steps, setup.step);
    const bool wide = margin == 0 || !FlowTable::fits(grid.rows, grid.cols, margin);
    if (wide) margin = FlowTable::kMargin;
    FlowTable::Layout layout;
    layout.margin = margin;
    layout.closedRows = setup.closedRows;
    layout.closedCols = setup.closedCols;
    layout.mask = mask;
    layout.zPairs = setup.headless;
    table = options.vectorsDisposable
                ? std::make_unique<FlowTable>(grid, threads, layout, FlowTable::InVectors{})
                : std::make_unique<FlowTable>(grid, threads, layout);
    batch.table = table->view();
    batch.steps = setup.steps;
    batch.halfLength = setup.halfLength;
    batch.centres = setup.centres;
    batch.step = setup.step;
    batch.filter = setup.filter;
    batch.weights = setup.weights.data();
    batch.headless = setup.headless;
    batch.wide = wide;
    batch.fixedReach = setup.halfLength == FixedReach::halfLength &&
                       setup.centres == FixedReach::centres && setup.filter == BatchFilter::kBox &&
                       setup.realTexture == nullptr;
  }

  // Later passes convolve the means of the one before, as doubles.
  std::vector<double> previous;
  const bool checkHits = hitCountsMayOverflow(grid.rows, grid.cols, setup.centres, setup.step);
  const auto pass = [&](const Progress& progress) {
    setMaskedHits(grid, mask, setup.threshold);
    if (kernel.batch == nullptr) {
      computeLicByLookup(grid, setup, progress);
    } else if (threads == 1) {
      runInOrder(grid, batch, setup.threshold, checkHits, kernel.batch, progress);
    } else {
      ThreadedPass(grid, batch, setup.threshold, checkHits, kernel.batch, threads).run(progress);
    }
    setMaskedHits(grid, mask, 0);
    normalizeMasked(grid, mask);
  };
  const int iterations = parameters.iterations;
  for (int n = 0; n < iterations; ++n) {
    if (n > 0) {
      previous.assign(grid.accum.data(), grid.accum.data() + grid.accum.size());
      std::fill(grid.accum.data(), grid.accum.data() + grid.accum.size(), 0.0);
      std::fill(grid.hits.data(), grid.hits.data() + grid.hits.size(), 0);
      setup.realTexture = previous.data();
      batch.table.realTexture = previous.data();
      batch.fixedReach = false;
    }
    if (iterations == 1 || !options.progress) {
      pass(options.progress);
    } else {
      // One report scale across every pass.
      const Progress scaled = [&options, n, iterations](double fraction) {
        options.progress((n + fraction) / iterations);
      };
      pass(scaled);
    }
  }
}

void computeLIC(RegGrid& grid, const LicOptions& options) {
  computeLIC(grid, LicParameters{}, options);
}

void computeLIC() { computeLIC(*CurrentGrid); }

}  // namespace fastlic
