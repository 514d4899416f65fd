#include "lic/compute_lic.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lic/batch_kernel.h"
#include "lic/flow_table.h"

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
  return seedFilter(GridPoints{grid, s}, count);
}

void advanceForward(RegGrid& grid, const Streamline& s, double& value, int m, int& count) {
  FASTLIC_DCHECK(m >= 1 && m <= kCentresPerDirection);
  advanceFilter(GridPoints{grid, s}, m, value, count);
}

void advanceBackward(RegGrid& grid, const Streamline& s, double& value, int m, int& count) {
  FASTLIC_DCHECK(m <= -1 && m >= -kCentresPerDirection);
  advanceFilter(GridPoints{grid, s}, m, value, count);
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

// About a hundred reports per pass, none on small grids, and besides at least one every tenth
// of a second on a slow pass of any size, so that a caller can stop it promptly from the
// callback. The clock is read only every few thousand cells.
class ProgressReport {
 public:
  ProgressReport(const Progress& progress, int cells)
      : progress_(progress),
        cells_(cells),
        every_(progress && cells >= (1 << 18) ? cells / 100 : INT_MAX),
        next_(every_),
        checkEvery_(progress ? std::min(every_, kCellsPerClockCheck) : INT_MAX),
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
  static constexpr int kCellsPerClockCheck = 4096;
  static constexpr std::chrono::milliseconds kLongestSilence{100};

  const Progress& progress_;
  int cells_;
  int every_;
  long long next_;  // wide, since every_ may be INT_MAX
  int checkEvery_;
  long long nextCheck_;
  std::chrono::steady_clock::time_point last_;
};

// The straightforward pass, one cell at a time: traceStreamline, then the filter steps of
// seedConvolve, advanceForward and advanceBackward on the grid's own lookups.
void computeLicByLookup(RegGrid& grid, const Progress& progress) {
  ProgressReport report(progress, grid.rows * grid.cols);
  Streamline s;
  for (int i = 0; i < grid.rows; ++i) {
    for (int j = 0; j < grid.cols; ++j) {
      report.at(i * grid.cols + j);
      if (grid.hits[i][j] >= kHitThreshold) continue;
      traceStreamline(grid, s, i, j);
      convolveStreamline(GridPoints{grid, s});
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

// Records the results of the seeds that still have fewer than 12 hits, in seed order; a seed
// traced ahead of its turn may have been covered by earlier streamlines since.
template <bool kShared>
void commit(HitCounts<kShared> hits, double* accum, const int* seeds, int count,
            const BatchResults& results) {
  for (int s = 0; s < count; ++s) {
    if (hits.load(seeds[s]) >= kHitThreshold) continue;
    for (int r = 0; r < kResultsPerStreamline; ++r) {
      const int cell = results.cell[r][s];
      if (cell < 0) continue;
      accum[cell] += results.value[r][s];
      hits.increment(cell);
    }
  }
}

// The pass on the calling thread: the next batch of cells that may seed is traced and filtered,
// then committed in order.
void runInOrder(RegGrid& grid, const FlowTable::View& table, BatchKernel kernel,
                const Progress& progress) {
  const HitCounts<false> hits{grid.hits.data()};
  double* accum = grid.accum.data();
  const int cells = grid.rows * grid.cols;
  ProgressReport report(progress, cells);
  int seeds[kMaxSeedsPerBatch];
  BatchResults results;
  int next = 0;
  while (next < cells) {
    report.at(next);
    // A cell passed over here already has enough hits, and hits only grow.
    int count = 0;
    for (; next < cells && count < kMaxSeedsPerBatch; ++next)
      if (hits.load(next) < kHitThreshold) seeds[count++] = next;
    if (count == 0) break;
    kernel(table, seeds, count, results);
    commit(hits, accum, seeds, count, results);
  }
}

// The pass on several threads. The cells are cut into chunks; any thread traces and filters a
// chunk's likely seeds (the cells whose hit count is still below 12 when it starts, a superset of
// those that will seed, since counts only grow), and the calling thread alone commits chunk after
// chunk in row-major order, checking each seed's count at its turn. What a streamline records
// depends only on the field and its seed, so the result is the one-thread result bit for bit.
class ThreadedPass {
 public:
  ThreadedPass(RegGrid& grid, const FlowTable::View& table, BatchKernel kernel, int threads)
      : grid_(grid),
        table_(table),
        kernel_(kernel),
        cells_(grid.rows * grid.cols),
        chunks_((cells_ + kChunkCells - 1) / kChunkCells),
        window_(2 * threads + 2),
        slots_(std::make_unique<Chunk[]>(static_cast<std::size_t>(window_))),
        workers_(std::min(threads - 1, chunks_ - 1)) {}

  void run(const Progress& progress) {
    std::vector<std::jthread> workers;
    try {
      // Fewer threads than asked for, when the system refuses more, only cost time.
      try {
        for (int w = 0; w < workers_; ++w) workers.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
      }
      commitAll(progress);
    } catch (...) {
      stop();
      throw;
    }
  }

 private:
  static constexpr int kChunkCells = 512;
  static constexpr int kBatchesPerChunk = kChunkCells / kMaxSeedsPerBatch;

  struct Chunk {
    std::atomic<int> ready{-1};  // the chunk whose results the slot holds
    int count = 0;
    int seeds[kChunkCells];
    BatchResults results[kBatchesPerChunk];
  };

  Chunk& slot(int chunk) { return slots_[static_cast<std::size_t>(chunk % window_)]; }

  void compute(int chunk) {
    Chunk& into = slot(chunk);
    const HitCounts<true> hits{grid_.hits.data()};
    const int last = std::min(cells_, (chunk + 1) * kChunkCells);
    int count = 0;
    for (int cell = chunk * kChunkCells; cell < last; ++cell)
      if (hits.load(cell) < kHitThreshold) into.seeds[count++] = cell;
    for (int first = 0; first < count; first += kMaxSeedsPerBatch) {
      kernel_(table_, into.seeds + first, std::min(kMaxSeedsPerBatch, count - first),
              into.results[first / kMaxSeedsPerBatch]);
    }
    into.count = count;
    into.ready.store(chunk, std::memory_order_release);
    into.ready.notify_all();
  }

  void work() {
    for (;;) {
      const int chunk = next_.fetch_add(1, std::memory_order_relaxed);
      if (chunk >= chunks_) return;
      // The slot is free once the chunk a window before has been committed.
      int done = committed_.load(std::memory_order_acquire);
      while (chunk >= done + window_) {
        committed_.wait(done, std::memory_order_acquire);
        done = committed_.load(std::memory_order_acquire);
      }
      if (stopped_.load(std::memory_order_relaxed)) return;
      compute(chunk);
    }
  }

  void commitAll(const Progress& progress) {
    const HitCounts<true> hits{grid_.hits.data()};
    double* accum = grid_.accum.data();
    ProgressReport report(progress, cells_);
    for (int chunk = 0; chunk < chunks_; ++chunk) {
      Chunk& from = slot(chunk);
      for (;;) {
        const int ready = from.ready.load(std::memory_order_acquire);
        if (ready == chunk) break;
        // Rather than wait, trace the next chunk nobody has taken, when its slot is free.
        int claim = next_.load(std::memory_order_relaxed);
        if (claim < chunks_ && claim < chunk + window_) {
          if (next_.compare_exchange_weak(claim, claim + 1, std::memory_order_relaxed))
            compute(claim);
          continue;
        }
        from.ready.wait(ready, std::memory_order_acquire);
      }
      for (int first = 0; first < from.count; first += kMaxSeedsPerBatch) {
        commit(hits, accum, from.seeds + first, std::min(kMaxSeedsPerBatch, from.count - first),
               from.results[first / kMaxSeedsPerBatch]);
      }
      committed_.store(chunk + 1, std::memory_order_release);
      committed_.notify_all();
      report.at(std::min(cells_, (chunk + 1) * kChunkCells));
    }
  }

  // Lets every worker finish: none waits for a commit any more, and none takes another chunk.
  void stop() {
    stopped_.store(true, std::memory_order_relaxed);
    committed_.store(INT_MAX / 2, std::memory_order_release);
    committed_.notify_all();
  }

  RegGrid& grid_;
  const FlowTable::View table_;
  const BatchKernel kernel_;
  const int cells_;
  const int chunks_;
  const int window_;  // chunks in flight at most
  std::unique_ptr<Chunk[]> slots_;
  const int workers_;
  std::atomic<int> next_{0};       // the next chunk nobody has taken
  std::atomic<int> committed_{0};  // chunks committed so far
  std::atomic<bool> stopped_{false};
};

constexpr int kMostThreads = 64;

}  // namespace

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

void computeLIC(RegGrid& grid, const LicOptions& options) {
  if (options.threads < 1) throw std::invalid_argument("computeLIC: threads must be at least 1");
  const KernelEntry& kernel = chosenKernel(options.kernel);
  if (kernel.batch == nullptr) {
    computeLicByLookup(grid, options.progress);
  } else {
    const int threads = std::min(options.threads, kMostThreads);
    const FlowTable table(grid, threads);
    if (threads == 1) {
      runInOrder(grid, table.view(), kernel.batch, options.progress);
    } else {
      ThreadedPass(grid, table.view(), kernel.batch, threads).run(options.progress);
    }
  }
  normalizeAccumulators(grid);
}

void computeLIC() { computeLIC(*CurrentGrid); }

}  // namespace fastlic
