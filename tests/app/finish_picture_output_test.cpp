// A picture that cannot be written is reported with the reason the system gave, wherever the
// write failed: in the middle of the picture or at the last flush.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/common/fixed_run.h"
#include "support/process.h"

namespace {

using fastlic::support::TempDir;

struct Outcome {
  bool written;
  std::string err;
};

// Writes bytes to std::cout with descriptor 1 open on device with flags, then finishes the
// picture; standard output and standard error are put back before anything is checked.
Outcome finishAfterWriting(const char* device, int flags, std::size_t bytes) {
  TempDir dir;
  const std::string errFile = (dir / "err").string();
  std::cout.flush();
  std::fflush(stdout);
  const int savedOut = dup(STDOUT_FILENO);
  const int savedErr = dup(STDERR_FILENO);
  const int out = open(device, flags);
  const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (savedOut < 0 || savedErr < 0 || out < 0 || err < 0) return {true, "the test cannot redirect"};
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  close(out);
  close(err);

  std::cout << std::string(bytes, '7');
  const bool written = fastlic::finishPictureOutput("fastlic");

  dup2(savedOut, STDOUT_FILENO);
  dup2(savedErr, STDERR_FILENO);
  close(savedOut);
  close(savedErr);
  std::cout.clear();
  std::clearerr(stdout);
  return {written, fastlic::support::readFile(errFile)};
}

struct WriteCase {
  const char* name;
  const char* device;
  int flags;
  std::size_t bytes;
  const char* reason;  // nullptr: the picture is written
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class FinishPictureOutputTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FinishPictureOutputTest, ReportsAFailureWithTheSystemsReason) {
  const WriteCase& c = GetParam();
  const Outcome outcome = finishAfterWriting(c.device, c.flags, c.bytes);
  if (c.reason == nullptr) {
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(
        outcome.err,
        std::string("fastlic: could not write the picture to standard output: ") + c.reason + "\n");
  }
}

// A megabyte is far beyond the stream's buffer, so it fails on its way out; a hundred bytes wait
// in the buffer until the last flush.
INSTANTIATE_TEST_SUITE_P(
    Devices, FinishPictureOutputTest,
    ::testing::Values(
        WriteCase{"FullDiskMidPicture", "/dev/full", O_WRONLY, 1 << 20, "No space left on device"},
        WriteCase{"FullDiskAtLastFlush", "/dev/full", O_WRONLY, 100, "No space left on device"},
        WriteCase{"NotOpenForWriting", "/dev/null", O_RDONLY, 1 << 20, "Bad file descriptor"},
        WriteCase{"Written", "/dev/null", O_WRONLY, 1 << 20, nullptr}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(HeadlessRunnerTest, FullDiskMessageCarriesTheReason) {
  TempDir dir;
  const auto quoted = [](const char* path) { return std::string("'") + path + "'"; };
  ASSERT_EQ(
      fastlic::support::runIn(dir.path(), quoted(FASTLIC_SAMPLE_EXE) + " . saddle").exitStatus, 0);
  const auto run = fastlic::support::runIn(dir.path(), quoted(FASTLIC_EXE) + " > /dev/full");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err,
            "fastlic: could not write the picture to standard output: No space left on device\n");
}

}  // namespace
