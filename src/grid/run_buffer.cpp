#include "fastlic/grid/run_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace fastlic {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a huge page would be mostly waste, and page-by-page faults cost little.
constexpr std::size_t kHugeEnough = std::size_t{1} << 20;

std::size_t hugePages(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

#if defined(__linux__)
// The mappings freed on this thread, kept for the next block of the same size: a grid and a table
// of the last call. Unmapped when the thread ends.
class MappingCache {
 public:
  MappingCache() = default;
  MappingCache(const MappingCache&) = delete;
  MappingCache& operator=(const MappingCache&) = delete;
  ~MappingCache() {
    for (const Entry& entry : entries_)
      if (entry.mapping != nullptr) munmap(entry.mapping, entry.mapped);
  }
  std::byte* take(std::size_t mapped) {
    for (Entry& entry : entries_) {
      if (entry.mapping != nullptr && entry.mapped == mapped) {
        return std::exchange(entry.mapping, nullptr);
      }
    }
    return nullptr;
  }
  void keep(std::byte* mapping, std::size_t mapped) {
    Entry* slot = &entries_[0];
    for (Entry& entry : entries_) {
      if (entry.mapping == nullptr) {
        slot = &entry;
        break;
      }
      if (entry.age < slot->age) slot = &entry;
    }
    if (slot->mapping != nullptr) munmap(slot->mapping, slot->mapped);
    *slot = {mapping, mapped, ++age_};
  }

 private:
  struct Entry {
    std::byte* mapping = nullptr;
    std::size_t mapped = 0;
    unsigned long long age = 0;
  };
  Entry entries_[2];
  unsigned long long age_ = 0;
};

MappingCache& mappingCache() {
  thread_local MappingCache cache;
  return cache;
}
#endif

}  // namespace

std::size_t lazyOffset(std::size_t offset) {
  return offset >= kHugeEnough ? hugePages(offset) : alignedOffset(offset);
}

RunBuffer::RunBuffer(std::size_t bytes, std::size_t lazyFrom)
    : block_(nullptr), bytes_(bytes), mapped_(0), zeroed_(false) {
  lazyFrom = std::min(lazyFrom, bytes_);
#if defined(__linux__)
  if (bytes_ >= kHugeEnough) {
    // Mapped directly rather than through malloc, so that it is aligned to huge pages, starts
    // zeroed, and goes back to the system whole when the run ends.
    mapped_ = hugePages(bytes_) + kHugePage;
    mapping_ = mappingCache().take(mapped_);
    const bool reused = mapping_ != nullptr;
    if (!reused) {
      void* mapping =
          mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (mapping == MAP_FAILED) throw std::bad_alloc();
      mapping_ = static_cast<std::byte*>(mapping);
    }
    const auto address = reinterpret_cast<std::uintptr_t>(mapping_);
    block_ = mapping_ + ((kHugePage - address % kHugePage) % kHugePage);
    const std::size_t used = hugePages(bytes_);
    // The lazy part starts at a huge page, so that mapping the rest does not map it too.
    const std::size_t eager = std::min(used, hugePages(lazyFrom));
    if (reused) {
      // What the last user left in the lazy part goes back to the system, to come back zeroed
      // when it is used again.
      if (eager < used) madvise(block_ + eager, used - eager, MADV_DONTNEED);
      // The lazy bytes that share a huge page with the rest are cleared by hand.
      const std::size_t cleared = std::min(eager, bytes_);
      if (lazyFrom < cleared) std::memset(block_ + lazyFrom, 0, cleared - lazyFrom);
      return;
    }
    // Either advice may be refused (huge pages switched off, an older kernel); the memory then
    // behaves as ordinary memory.
#if defined(MADV_HUGEPAGE)
    madvise(block_, used, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
    if (eager > 0) madvise(block_, eager, MADV_POPULATE_WRITE);
#endif
    zeroed_ = true;
    return;
  }
#endif
  block_ = static_cast<std::byte*>(::operator new (bytes_ == 0 ? 1 : bytes_, std::align_val_t{64}));
  std::memset(block_ + lazyFrom, 0, bytes_ - lazyFrom);
}

RunBuffer::~RunBuffer() {
  if (block_ == nullptr) return;
#if defined(__linux__)
  if (mapped_ != 0) {
    // A call that fails (a stopped pass, say) gives its memory back: only successful calls are
    // worth repeating.
    if (std::uncaught_exceptions() == 0) {
      mappingCache().keep(mapping_, mapped_);
    } else {
      munmap(mapping_, mapped_);
    }
    return;
  }
#endif
  ::operator delete (block_, std::align_val_t{64});
}

RunBuffer::RunBuffer(RunBuffer&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      bytes_(other.bytes_),
      mapping_(other.mapping_),
      mapped_(std::exchange(other.mapped_, 0)),
      zeroed_(other.zeroed_) {}

}  // namespace fastlic
