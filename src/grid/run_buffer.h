#pragma once

#include <cstddef>

namespace fastlic {

/// One block of memory for the large buffers of a run (the grid's planes, the LIC lookup table),
/// mapped in full when it is made, in huge pages where the system offers them. Fresh memory is
/// otherwise mapped one 4 KiB fault at a time, which on virtual machines costs more than the LIC
/// arithmetic done in those pages. The bytes before lazyFrom start undefined unless zeroed() says
/// otherwise; those from lazyFrom on start zero and are not mapped until first used, so that a
/// part a call may never use costs nothing. A large block freed on a thread is kept for the next
/// block of the same size that thread asks for (a few at most, and none freed while an exception
/// unwinds), so that repeated calls of one size reuse their memory instead of faulting it in
/// again; the thread's end gives them back. Throws std::bad_alloc.
class RunBuffer {
 public:
  explicit RunBuffer(std::size_t bytes, std::size_t lazyFrom = static_cast<std::size_t>(-1));
  ~RunBuffer();
  RunBuffer(RunBuffer&& other) noexcept;
  RunBuffer& operator=(RunBuffer&&) = delete;
  RunBuffer(const RunBuffer&) = delete;
  RunBuffer& operator=(const RunBuffer&) = delete;

  std::byte* data() const { return block_; }
  std::size_t size() const { return bytes_; }
  /// Whether the bytes before lazyFrom are known to be zero (fresh memory from the system).
  bool zeroed() const { return zeroed_; }

 private:
  std::byte* block_;
  std::size_t bytes_;
  std::byte* mapping_ = nullptr;  // the whole mapping, when mapped directly
  std::size_t mapped_;
  bool zeroed_;
};

/// Where the next part of a buffer starts: offset rounded up to a cache line.
inline std::size_t alignedOffset(std::size_t offset) { return (offset + 63) / 64 * 64; }

/// Where a lazy part of a buffer should start so that none of it is mapped with the part before:
/// offset rounded up to a huge page where the buffer uses them, else to a cache line.
std::size_t lazyOffset(std::size_t offset);

}  // namespace fastlic
