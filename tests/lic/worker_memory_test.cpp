// A program of its own, since it replaces the global allocation functions: they fail on demand
// for every thread but the test's, which is how a worker of a threaded pass meets a full memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

#include "app/sample/sample_fields.h"
#include "fastlic/lic/compute_lic.h"
#include "support/pass_result.h"

namespace {

std::atomic<bool> failOtherThreads{false};
std::atomic<int> refused{0};
std::thread::id testThread;  // set before any other thread starts

}  // namespace

void* operator new(std::size_t size) {
  if (failOtherThreads.load(std::memory_order_relaxed) &&
      std::this_thread::get_id() != testThread) {
    refused.fetch_add(1, std::memory_order_relaxed);
    throw std::bad_alloc();
  }
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): the allocation function itself
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

// Out of line, or the compiler, seeing free() where it inlines a delete of something new made,
// warns of a mismatch that is not one.
// NOLINTNEXTLINE(cppcoreguidelines-no-malloc): the deallocation function itself
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
// NOLINTNEXTLINE(cppcoreguidelines-no-malloc): the deallocation function itself
[[gnu::noinline]] void operator delete(void* memory, std::size_t /*size*/) noexcept {
  std::free(memory);
}

namespace fastlic {
namespace {

std::unique_ptr<RegGrid> mixGrid() {
  auto grid = std::make_unique<RegGrid>(96, 96);
  fillSampleField(*grid, SampleFlow::kMix, 7);
  return grid;
}

// Without the worker's failure reaching the caller, the process would end, or the caller would
// take a pass cut short for a finished one.
TEST(ComputeLicThreadsTest, AWorkerOutOfMemoryFailsThePassInTheCallersThread) {
  testThread = std::this_thread::get_id();
  const auto reference = mixGrid();
  computeLIC(*reference, LicOptions{});
  const support::PassResult expected = support::resultOf(*reference);
  for (const int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    LicOptions options;
    options.threads = threads;
    const auto grid = mixGrid();
    refused = 0;
    failOtherThreads = true;
    EXPECT_THROW(computeLIC(*grid, options), std::bad_alloc);
    failOtherThreads = false;
    EXPECT_GT(refused.load(), 0) << "no worker asked for memory";
    // Nothing is left behind that spoils the next pass.
    const auto again = mixGrid();
    computeLIC(*again, options);
    EXPECT_TRUE(support::resultOf(*again) == expected);
  }
}

}  // namespace
}  // namespace fastlic
