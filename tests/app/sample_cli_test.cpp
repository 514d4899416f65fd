// The sample generator's arguments: the seed is read by the same rule as the runner's --noise, and
// anything else is refused with status 2 before a file is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"

namespace fastlic {
namespace {

namespace fs = std::filesystem;
const std::string kSample = FASTLIC_SAMPLE_EXE;

// One run of the sample generator; the arguments reach the shell unquoted, so '' there passes an
// empty seed and the empty string passes no argument at all.
struct SampleCase {
  const char* arguments;
  int status;
  const char* err;  // a part of standard error
};

// Each case gets a fresh folder holding an empty out, so a noise file there can only come from
// that case's run.
TEST(SampleCliTest, SeedsAndFlowsAreCheckedBeforeAnythingIsWritten) {
  const SampleCase cases[] = {
      {"out mix 0", 0, ""},
      {"out mix 4294967295", 0, ""},
      {"out mix -1", 2, "the seed '-1' is not a whole number from 0 to 4294967295"},
      {"out mix 12abc", 2, "the seed '12abc' is not a whole number from 0 to 4294967295"},
      {"out mix 4294967296", 2, "the seed '4294967296' is not a whole number from 0 to 4294967295"},
      {"out mix ''", 2, "the seed '' is not a whole number from 0 to 4294967295"},
      {"out swirl", 2, "unknown flow 'swirl'"},
      {"out mix 1 extra", 2, "not expected: extra"},
      {"", 2, "FOLDER is required"},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    support::TempDir dir;
    fs::create_directory(dir / "out");
    // The executable's path is quoted so a path with spaces stays one word.
    const support::ProcessResult run =
        support::runIn(dir.path(), "'" + kSample + "' " + c.arguments);
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    // An empty expected part is found in any standard error, so the accepted cases check only the
    // status.
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // A refused case must leave out without its noise file: refusal comes before writing.
    EXPECT_EQ(fs::exists(dir / "out" / "noise.256.256"), c.status == 0);
  }
}

TEST(SampleCliTest, TheSeedChoosesTheNoise) {
  support::TempDir dir;
  // Each value is both the folder and the seed: 0007 must read as 7 and give the same noise, while
  // 8 must differ.
  for (const char* seed : {"7", "0007", "8"}) {
    fs::create_directory(dir / seed);
    ASSERT_EQ(support::runIn(dir.path(), "'" + kSample + "' " + seed + " mix " + seed).exitStatus,
              0);
  }
  const std::string seven = support::readFile(dir / "7" / "noise.256.256");
  EXPECT_EQ(seven, support::readFile(dir / "0007" / "noise.256.256"));
  EXPECT_NE(seven, support::readFile(dir / "8" / "noise.256.256"));
}

}  // namespace
}  // namespace fastlic
