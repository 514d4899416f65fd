// The runner and the sample generator where the process's surroundings are hostile or careless:
// signals ignored by the caller, closed standard descriptors, links planted in shared folders,
// the longest file names, .npy data through pipes, narrow terminals. Each case runs the real
// binaries and checks the picture against a plain run of the same options.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/sample/sample_fields.h"
#include "support/npy_file.h"
#include "support/process.h"

namespace fastlic {
namespace {

namespace fs = std::filesystem;
const std::string kFastlic = FASTLIC_EXE;
const std::string kSample = FASTLIC_SAMPLE_EXE;
const std::string kEarlierPicture = "an earlier picture\n";
// The first 1000 pairs of the sample generator's field, which earn a warning.
const std::string kRun = " --vectors short.txt --noise 3 --size 256x256";
const std::string kShortWarning =
    "warning: short.txt: 1000 of 65536 vector pairs read; the remaining cells repeat the last "
    "values read (0 where none was)\n";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The inputs, made once, and the pictures a plain run makes of them, each made when a case first
// asks for it: CTest runs every case in a process of its own, and most need one picture or none.
struct Inputs {
  support::TempDir dir;
  mutable std::map<std::string, std::string> pictures;  // by the runner's arguments
  std::string sampleVectors;
  std::string sampleNoise;

  Inputs() {
    if (support::runIn(dir.path(), quoted(kSample) + " . mix 4").exitStatus != 0) {
      throw std::runtime_error("fastlic-sample failed");
    }
    sampleVectors = support::readFile(dir / "ps.vec.256.256.3");
    sampleNoise = support::readFile(dir / "noise.256.256");
    std::size_t end = 0;
    for (int k = 0; k < 1000; ++k) end = sampleVectors.find('\n', end) + 1;
    support::writeFile(dir / "short.txt", sampleVectors.substr(0, end));
    // 300 x 300 float64 pairs: 1.44 MB of data, more than one piece of a piped read.
    constexpr int kSide = 300;
    std::vector<double> pairs;
    for (int i = 0; i < kSide; ++i) {
      for (int j = 0; j < kSide; ++j) {
        const Vector3D v = sampleFlowVector(SampleFlow::kMix, i, j, kSide, kSide);
        pairs.push_back(v.x);
        pairs.push_back(v.y);
      }
    }
    support::writeFile(dir / "field.npy",
                       support::npyFloatFile("<f8", false, {kSide, kSide, 2}, pairs));
    support::writeFile(dir / "fortran.npy",
                       support::npyFloatFile(">f4", true, {kSide, kSide, 2}, pairs));
  }

  const std::string& png() const { return picture(kRun + " -o x.png", "x.png"); }
  const std::string& ppm() const { return picture(kRun, ""); }
  // The whole sample field.
  const std::string& whole() const {
    return picture(" --vectors ps.vec.256.256.3 --noise 3 --size 256x256 -o x.png", "x.png");
  }
  const std::string& npyPng() const {
    return picture(" --vectors field.npy --noise 5 -o x.png", "x.png");
  }

 private:
  const std::string& picture(const std::string& args, const std::string& output) const {
    if (const auto found = pictures.find(args); found != pictures.end()) return found->second;
    const support::ProcessResult run = support::runIn(dir.path(), quoted(kFastlic) + args);
    if (run.exitStatus != 0) throw std::runtime_error("a plain run failed: " + run.err);
    if (output.empty()) return pictures[args] = run.out;
    std::string bytes = support::readFile(dir / output);
    fs::remove(dir / output);
    return pictures[args] = bytes;
  }
};

const Inputs& inputs() {
  static const Inputs* shared = new Inputs();  // kept to the end: tests run in any order
  return *shared;
}

// A fresh folder with a copy of the inputs and an earlier picture.
struct RunFolder {
  support::TempDir dir;
  std::set<std::string> before;
  RunFolder() {
    fs::copy(inputs().dir.path(), dir.path(), fs::copy_options::recursive);
    support::writeFile(dir / "old.png", kEarlierPicture);
    before = namesIn(dir.path());
  }
};

// --- Signals ---------------------------------------------------------------------------------

struct SignalCase {
  std::string name;
  int signal;
  bool ignoredAtStart;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

// The runner reads its vectors from a FIFO, so the signal arrives at a known point: the picture's
// temporary file made, its handlers set, the read waiting for the rest of the field.
TEST_P(SignalTest, IgnoredAtStartStaysIgnoredOtherwiseTheRunEndsCleanly) {
  const SignalCase& c = GetParam();
  RunFolder folder;
  // The run goes on once the clean-up handler for the signal is set; an ignored signal gets none,
  // so then SIGTERM's (SIGHUP's when SIGTERM is the one ignored) tells that the handlers are set.
  const int watched = !c.ignoredAtStart ? c.signal : (c.signal == SIGTERM ? SIGHUP : SIGTERM);
  const std::string script =
      "ulimit -c 0\n"
      "mkfifo v.fifo\n"
      "( " +
      std::string(c.ignoredAtStart ? "trap '' " + std::to_string(c.signal) + "; exec "
                                   : "exec env --default-signal ") +
      quoted(kFastlic) +
      " --vectors v.fifo --noise 3 --size 256x256 -o old.png ) & pid=$!\n"
      "exec 3> v.fifo\n"
      "head -n 1 ps.vec.256.256.3 >&3\n"
      "i=0\n"
      "until ls -A | grep -q '^\\.old\\.png\\..*\\.tmp$' &&"
      " [ $(( 0x$(awk '/^SigCgt:/ { print $2 }' /proc/$pid/status) >> " +
      std::to_string(watched - 1) +
      " & 1 )) = 1 ]; do\n"
      "  i=$((i + 1)); [ $i -gt 600 ] && break; sleep 0.05\n"
      "done\n"
      "kill -" +
      std::to_string(c.signal) +
      " $pid\n"
      "tail -n +2 ps.vec.256.256.3 >&3 2> /dev/null\n"
      "exec 3>&-\n"
      "wait $pid; s=$?; rm v.fifo; exit $s";
  const support::ProcessResult run = support::runIn(folder.dir.path(), script);
  if (c.ignoredAtStart) {
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(support::readFile(folder.dir / "old.png") == inputs().whole())
        << "the picture differs from an undisturbed run's";
  } else {
    EXPECT_EQ(run.exitStatus, 128 + c.signal) << run.err;
    EXPECT_EQ(support::readFile(folder.dir / "old.png"), kEarlierPicture);
  }
  EXPECT_EQ(namesIn(folder.dir.path()), folder.before) << "a file was left behind";
}

// A background job of a script has SIGINT and SIGQUIT ignored by the shell, as a caller's own
// would be; the runner is started with every signal at its default unless the case ignores it.
// The signals are every kind whose default action ends the process: plain, dumping core, a
// timer's, a fault's sent from outside, a real-time one.
std::string signalCaseName(const ::testing::TestParamInfo<SignalCase>& info) {
  return info.param.name;
}

// Each of these cases runs the runner on a 256 x 256 field or larger: one signal ignored and one
// caught in the everyday loop, the others in the full suite.
INSTANTIATE_TEST_SUITE_P(Cases, SignalTest,
                         ::testing::Values(SignalCase{"hangup_ignored_as_by_nohup", SIGHUP, true},
                                           SignalCase{"terminate", SIGTERM, false}),
                         signalCaseName);
INSTANTIATE_TEST_SUITE_P(
    SlowCases, SignalTest,
    ::testing::Values(
        SignalCase{"interrupt_ignored", SIGINT, true},
        SignalCase{"terminate_ignored", SIGTERM, true}, SignalCase{"quit_ignored", SIGQUIT, true},
        SignalCase{"user1_ignored", SIGUSR1, true}, SignalCase{"hangup", SIGHUP, false},
        SignalCase{"interrupt", SIGINT, false}, SignalCase{"quit", SIGQUIT, false},
        SignalCase{"user1", SIGUSR1, false}, SignalCase{"user2", SIGUSR2, false},
        SignalCase{"alarm", SIGALRM, false}, SignalCase{"virtual_alarm", SIGVTALRM, false},
        SignalCase{"profiling", SIGPROF, false}, SignalCase{"cpu_limit", SIGXCPU, false},
        SignalCase{"abort", SIGABRT, false}, SignalCase{"trap_sent", SIGTRAP, false},
        SignalCase{"real_time", SIGRTMIN + 3, false}),
    signalCaseName);

// --- Closed standard descriptors -------------------------------------------------------------

class ClosedDescriptorsTest : public ::testing::TestWithParam<int> {};

std::string closedName(int closed) {
  std::string name = "closed";
  for (int fd = 0; fd <= 2; ++fd) {
    if ((closed & (1 << fd)) != 0) {
      name += '_';
      name += std::to_string(fd);
    }
  }
  return name;
}

std::string closing(int closed) {
  std::string redirections;
  for (int fd = 0; fd <= 2; ++fd) {
    if ((closed & (1 << fd)) != 0) {
      redirections += ' ';
      redirections += std::to_string(fd);
      redirections += ">&-";
    }
  }
  return redirections;
}

// No file a program opens may take a closed descriptor's number: the warning and the "wrote"
// line must not land in a picture or a sample file.
TEST_P(ClosedDescriptorsTest, EveryProgramWritesItsFilesWhole) {
  const int closed = GetParam();
  const bool errOpen = (closed & 4) == 0;
  const bool outOpen = (closed & 2) == 0;
  RunFolder folder;

  const support::ProcessResult toFile =
      support::runIn(folder.dir.path(), quoted(kFastlic) + kRun + " -o pic.png" + closing(closed));
  EXPECT_EQ(toFile.exitStatus, 0) << toFile.err;
  EXPECT_EQ(toFile.err, errOpen ? kShortWarning : "");
  EXPECT_TRUE(support::readFile(folder.dir / "pic.png") == inputs().png())
      << "the picture differs from a run with every descriptor open";
  fs::remove(folder.dir / "pic.png");

  // A closed standard output is still reported as a failed write, as before.
  const support::ProcessResult toOutput =
      support::runIn(folder.dir.path(), quoted(kFastlic) + kRun + closing(closed));
  if (outOpen) {
    EXPECT_EQ(toOutput.exitStatus, 0) << toOutput.err;
    EXPECT_TRUE(toOutput.out == inputs().ppm()) << "the picture differs";
  } else {
    EXPECT_EQ(toOutput.exitStatus, 1);
    if (errOpen) {
      EXPECT_EQ(toOutput.err,
                kShortWarning +
                    "fastlic: could not write the picture to standard output: Bad file "
                    "descriptor\n");
    }
  }

  fs::create_directory(folder.dir / "sample");
  const support::ProcessResult sample =
      support::runIn(folder.dir.path(), quoted(kSample) + " sample mix 4" + closing(closed));
  EXPECT_EQ(sample.exitStatus, 0) << sample.err;
  EXPECT_TRUE(support::readFile(folder.dir / "sample/ps.vec.256.256.3") == inputs().sampleVectors);
  EXPECT_TRUE(support::readFile(folder.dir / "sample/noise.256.256") == inputs().sampleNoise);
  fs::remove_all(folder.dir / "sample");

  EXPECT_EQ(namesIn(folder.dir.path()), folder.before) << "a file was left behind";
}

std::string closedCaseName(const ::testing::TestParamInfo<int>& info) {
  return closedName(info.param);
}

// Standard output closed in the everyday loop; every other combination in the full suite.
INSTANTIATE_TEST_SUITE_P(OneClosed, ClosedDescriptorsTest, ::testing::Values(2), closedCaseName);
INSTANTIATE_TEST_SUITE_P(SlowOtherClosed, ClosedDescriptorsTest,
                         ::testing::Values(1, 3, 4, 5, 6, 7), closedCaseName);

// --- Links in shared folders -----------------------------------------------------------------

constexpr uid_t kOtherUser = 65534;  // nobody

struct LinkCase {
  std::string name;
  mode_t folderMode;
  bool folderOwnedByOther;
  bool linkOwnedByOther;
  bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class PlantedLinkTest : public ::testing::TestWithParam<LinkCase> {};

// The picture goes to shared/pic.png, a link to victim.png outside the folder. As the kernel's
// protection against planted links would, the runner follows it unless the folder is sticky and
// world-writable and the link belongs to neither the caller nor the folder's owner.
TEST_P(PlantedLinkTest, FollowedOnlyWhereTheKernelWouldFollowIt) {
  const LinkCase& c = GetParam();
  if (geteuid() != 0) {
    GTEST_SKIP() << "giving a link and a folder to another user takes root";
  }
  RunFolder folder;
  const fs::path shared = folder.dir / "shared";
  const fs::path victim = folder.dir / "victim.png";
  support::writeFile(victim, kEarlierPicture);
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
  if (c.folderOwnedByOther) {
    ASSERT_EQ(chown(shared.c_str(), kOtherUser, kOtherUser), 0);
  }
  fs::create_symlink(victim, shared / "pic.png");
  if (c.linkOwnedByOther) {
    ASSERT_EQ(lchown((shared / "pic.png").c_str(), kOtherUser, kOtherUser), 0);
  }

  const support::ProcessResult run = support::runIn(
      folder.dir.path(), quoted(kFastlic) + " --vectors field.npy --noise 5 -o shared/pic.png");
  if (c.followed) {
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(support::readFile(victim) == inputs().npyPng()) << "the link was not followed";
  } else {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err,
              "fastlic: shared/pic.png: a symbolic link owned by another user in the shared "
              "folder shared: not followed, as anyone may have planted it there\n");
    EXPECT_EQ(support::readFile(victim), kEarlierPicture);
  }
  EXPECT_TRUE(fs::is_symlink(shared / "pic.png")) << "the link itself was replaced";
  EXPECT_EQ(namesIn(shared), std::set<std::string>{"pic.png"}) << "a file was left behind";
}

std::string linkCaseName(const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; }

// The refused link and one followed in the everyday loop, the other rules in the full suite.
INSTANTIATE_TEST_SUITE_P(Cases, PlantedLinkTest,
                         ::testing::Values(LinkCase{"another_users_link_in_a_sticky_shared_folder",
                                                    01777, false, true, false},
                                           LinkCase{"own_link_in_a_sticky_shared_folder", 01777,
                                                    false, false, true}),
                         linkCaseName);
INSTANTIATE_TEST_SUITE_P(
    SlowCases, PlantedLinkTest,
    ::testing::Values(LinkCase{"link_of_the_folders_owner", 01777, true, true, true},
                      LinkCase{"another_users_link_in_a_folder_without_sticky_bit", 0777, false,
                               true, true},
                      LinkCase{"another_users_link_in_a_sticky_folder_only_its_owner_writes", 01755,
                               false, true, true}),
    linkCaseName);

// A link of the caller's that leads to another user's link in a shared folder: each link on the
// way is judged.
TEST(PlantedLinkChainTest, EveryLinkOnTheWayIsJudged) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "giving a link to another user takes root";
  }
  RunFolder folder;
  const fs::path shared = folder.dir / "shared";
  support::writeFile(folder.dir / "victim.png", kEarlierPicture);
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  fs::create_symlink(folder.dir / "victim.png", shared / "planted.png");
  ASSERT_EQ(lchown((shared / "planted.png").c_str(), kOtherUser, kOtherUser), 0);
  fs::create_symlink("shared/planted.png", folder.dir / "mine.png");

  const support::ProcessResult run = support::runIn(
      folder.dir.path(), quoted(kFastlic) + " --vectors field.npy --noise 5 -o mine.png");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err,
            "fastlic: mine.png: the symbolic link ./shared/planted.png owned by another "
            "user in the shared folder ./shared: not followed, as anyone may have "
            "planted it there\n");
  EXPECT_EQ(support::readFile(folder.dir / "victim.png"), kEarlierPicture);
}

// --- Long names ------------------------------------------------------------------------------

struct NameCase {
  std::string name;
  std::string file;
  bool accepted;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class LongNameTest : public ::testing::TestWithParam<NameCase> {};

// The temporary file beside the picture must itself be a name the folder takes.
TEST_P(LongNameTest, EveryNameTheFolderTakesWorks) {
  const NameCase& c = GetParam();
  RunFolder folder;
  const support::ProcessResult run = support::runIn(
      folder.dir.path(), quoted(kFastlic) + " --vectors field.npy --noise 5 -o " + c.file);
  std::set<std::string> expected = folder.before;
  if (c.accepted) {
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(support::readFile(folder.dir / c.file) == inputs().npyPng());
    expected.insert(c.file);
  } else {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "fastlic: " + c.file + ": cannot create: File name too long\n");
  }
  EXPECT_EQ(namesIn(folder.dir.path()), expected) << "a file was left behind";
}

// first, then part times times, then last.
std::string fileName(const std::string& first, const std::string& part, int times,
                     const std::string& last) {
  std::string name = first;
  for (int k = 0; k < times; ++k) name += part;
  name += last;
  return name;
}

std::string nameCaseName(const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; }

// The longest name and one beyond it in the everyday loop, the others in the full suite.
INSTANTIATE_TEST_SUITE_P(Cases, LongNameTest,
                         ::testing::Values(NameCase{"bytes_255", fileName("", "c", 251, ".png"),
                                                    true},
                                           NameCase{"bytes_256_beyond_the_limit",
                                                    fileName("", "e", 252, ".png"), false}),
                         nameCaseName);
INSTANTIATE_TEST_SUITE_P(
    SlowCases, LongNameTest,
    ::testing::Values(NameCase{"bytes_243", fileName("", "a", 239, ".png"), true},
                      NameCase{"bytes_250", fileName("", "b", 246, ".png"), true},
                      // Two-byte characters: the temporary name is cut between characters.
                      NameCase{"bytes_255_in_two_byte_characters",
                               fileName("d", "\xc3\xa9", 125, ".png"), true}),
    nameCaseName);

// --- .npy data through pipes and FIFOs ---------------------------------------------------------

struct PipeCase {
  std::string name;
  std::string command;  // {} is the runner
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class NpyPipeTest : public ::testing::TestWithParam<PipeCase> {};

// Data that cannot be measured ahead is read before the grid, piece by piece: the picture is
// the one the regular file gives.
TEST_P(NpyPipeTest, RendersWhatTheRegularFileRenders) {
  const PipeCase& c = GetParam();
  RunFolder folder;
  std::string command = c.command;
  command.replace(command.find("{}"), 2, quoted(kFastlic));
  const support::ProcessResult run = support::runIn(folder.dir.path(), command);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(support::readFile(folder.dir / "x.png") == inputs().npyPng());
  std::set<std::string> expected = folder.before;
  expected.insert("x.png");
  EXPECT_EQ(namesIn(folder.dir.path()), expected) << "a file was left behind";
}

std::string pipeCaseName(const ::testing::TestParamInfo<PipeCase>& info) { return info.param.name; }

// A pipe in the everyday loop; a FIFO and a regular file as standard input in the full suite.
INSTANTIATE_TEST_SUITE_P(Cases, NpyPipeTest,
                         ::testing::Values(PipeCase{
                             "pipe", "cat field.npy | {} --vectors /dev/stdin --noise 5 -o x.png"}),
                         pipeCaseName);
INSTANTIATE_TEST_SUITE_P(
    SlowCases, NpyPipeTest,
    ::testing::Values(
        PipeCase{"fifo",
                 "mkfifo f.npy; cat field.npy > f.npy & {} --vectors f.npy --noise 5 -o x.png; "
                 "s=$?; rm f.npy; exit $s"},
        PipeCase{"regular_file_as_standard_input",
                 "{} --vectors /dev/stdin --noise 5 -o x.png "
                 "< field.npy"}),
    pipeCaseName);

// --- Progress bar on narrow terminals ----------------------------------------------------------

class ProgressWidthTest : public ::testing::TestWithParam<int> {};

// On a terminal of the given width every redraw of the bar fits on one line, so the terminal
// never wraps it into a new line per update.
TEST_P(ProgressWidthTest, EveryRedrawFitsTheTerminal) {
  const int columns = GetParam();
  if (support::runIn(".", "command -v script").exitStatus != 0) {
    GTEST_SKIP() << "script (util-linux) is needed to give the runner a terminal";
  }
  RunFolder folder;
  support::writeFile(folder.dir / "one.txt", "1 0\n");
  const std::string run = "stty cols " + std::to_string(columns) + " rows 24; " + quoted(kFastlic) +
                          " --vectors one.txt --noise 1 --size 2048x2048 -o large.png";
  const support::ProcessResult shown =
      support::runIn(folder.dir.path(), "script -qec \"" + run + "\" /dev/null");
  ASSERT_EQ(shown.exitStatus, 0) << shown.out << shown.err;
  // After the warning's line, the bar: redraws separated by carriage returns.
  const std::string bar = shown.out.substr(shown.out.find('\n') + 1);
  std::vector<std::string> redraws;
  const std::regex separator("[\r\n]+");
  for (std::sregex_token_iterator part(bar.begin(), bar.end(), separator, -1), end; part != end;
       ++part) {
    if (part->length() > 0) redraws.push_back(part->str());
  }
  ASSERT_FALSE(redraws.empty());
  for (const std::string& redraw : redraws) {
    EXPECT_LT(redraw.size(), static_cast<std::size_t>(columns)) << "'" << redraw << "'";
  }
  EXPECT_NE(redraws.back().find("100%"), std::string::npos) << redraws.back();
  EXPECT_LE(redraws.size(), 101u);
  EXPECT_TRUE(bar.ends_with("100%\r\n")) << bar;
}

INSTANTIATE_TEST_SUITE_P(SlowColumns, ProgressWidthTest, ::testing::Values(40, 24, 12, 80),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "columns_" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace fastlic
