// The runner's options through the real binary: every way of giving a field renders the picture
// the plain evaluation gives for the same values, and every bad input ends with one clear line,
// nothing on standard output, its status, and any earlier picture file left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/sample/sample_fields.h"
#include "fastlic/input/field_reader.h"
#include "fastlic/input/uniform_noise.h"
#include "fastlic/lic/compute_lic.h"
#include "fastlic/lic/lic_parameters.h"
#include "fastlic/output/render.h"
#include "reference/reference_lic.h"
#include "support/npy_file.h"
#include "support/pictures.h"
#include "support/process.h"

namespace fastlic {
namespace {

namespace fs = std::filesystem;
// Both paths come from the build as FASTLIC_EXE and FASTLIC_SAMPLE_EXE. Every command wraps them
// in quoted(), so the shell takes each path as a single word.
const std::string kFastlic = FASTLIC_EXE;
const std::string kSample = FASTLIC_SAMPLE_EXE;

// Rows and columns differ, so a swapped shape is visible. The (53, 37) colouring file and the
// --size 53x37 case rely on (37, 53) not matching (53, 37).
constexpr int kRows = 37;
constexpr int kCols = 53;
// 1961 cells. The messages the bad cases expect are counted from it: for example, 1961 x 2 x 8 =
// 31376 bytes of float64 vectors, and 1961 bytes of a uint8 texture.
constexpr int kCells = kRows * kCols;
// These bytes go into old.png and old.ppm in every run folder. A failing run must leave both files
// exactly as they are, and a good run that names one of them must replace it.
const std::string kEarlierPicture = "an earlier picture\n";
// Inputs::writeSample takes this file's presence as a sign that the sample files were already
// written. RunFolder looks for this name in a command to decide whether to copy them.
const std::string kSampleVectors = "ps.vec.256.256.3";

// Single quotes make the shell take the path as one word, with no expansion of spaces or other
// special characters inside it.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// %.17g prints enough significant digits for a double to read back to the same value. The text
// files therefore carry exactly the values the .npy files hold. 32 bytes is more than the longest
// such number, which is about 24 characters.
std::string numberText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// One set of inputs for every case: a 37 x 53 field as text and as .npy files of every kind,
// broken files, and the fixed run's sample files; with the pictures the plain evaluation makes.
// CTest runs each case in a process of its own, so a picture is evaluated only when a case asks
// for it: most cases need none, and the plain evaluation of the sample takes most of a second.
struct Inputs {
  // Where a named picture's two input files lie inside dir, and the grid shape passed with them to
  // the plain evaluation.
  struct Source {
    std::string vectors;
    std::string texture;
    int rows;
    int cols;
  };
  // Holds every input file. Each RunFolder starts as a recursive copy of this folder.
  support::TempDir dir;
  std::map<std::string, Source> sources;                // by the name the cases use
  // mutable so that the const picture() can cache its result. Each name is evaluated at most once
  // in a process.
  mutable std::map<std::string, std::string> pictures;  // those evaluated so far

  // Writes every input file into dir and registers the named pictures without evaluating them. The
  // vector field is sampleFlowVector's kMix flow at each cell.
  Inputs() {
    std::vector<double> pairs;
    std::vector<double> floatPairs;  // the same values as float32 holds them
    std::vector<std::int64_t> texture;
    // A fixed seed gives the same texture, and therefore the same expected pictures, on every run.
    std::mt19937 noise(3);
    std::string vectorText, floatText, textureText;
    // Cells are visited row by row. pairs, texture and the text files therefore hold values in
    // row-major order, as (row, col, component).
    for (int i = 0; i < kRows; ++i) {
      for (int j = 0; j < kCols; ++j) {
        const Vector3D v = sampleFlowVector(SampleFlow::kMix, i, j, kRows, kCols);
        for (double c : {v.x, v.y}) {
          pairs.push_back(c);
          floatPairs.push_back(static_cast<float>(c));
        }
        vectorText += numberText(v.x) + ' ' + numberText(v.y) + '\n';
        // Each component is rounded to float32 and printed back. The "float32" picture is
        // evaluated from this file, and the float32 .npy cases are expected to render that same
        // picture.
        floatText +=
            numberText(static_cast<float>(v.x)) + ' ' + numberText(static_cast<float>(v.y)) + '\n';
        // % 256 keeps every texture value in 0 to 255. The same values then fit the |u1 and >i2
        // files unchanged.
        texture.push_back(static_cast<std::int64_t>(noise() % 256));
        textureText += std::to_string(texture.back()) + '\n';
      }
    }
    write("v.txt", vectorText);
    write("v4.txt", floatText);
    write("t.txt", textureText);
    std::string shortTexture;
    // Only the first 100 of the 1961 values. The runner is expected to warn and repeat them, as
    // shortWarning spells out.
    for (int k = 0; k < 100; ++k) shortTexture += std::to_string(texture[k]) + ' ';
    write("t_short.txt", shortTexture);
    // A single pair (1, 0). kLargeRun spreads it over a 2048 x 2048 grid, where the runner repeats
    // it in every cell.
    write("one.txt", "1 0\n");

    // Vectors are (37, 53, 2) and textures are (37, 53). Several broken files below reuse these
    // shapes with the wrong dtype or wrong size.
    const std::vector<long long> vectorShape{kRows, kCols, 2};
    const std::vector<long long> textureShape{kRows, kCols};
    // The same values are written in every byte order, width and memory layout the good cases
    // read. All of them must render the "text" or "float32" picture, so the reader has to undo
    // each variant.
    write("v8c.npy", support::npyFloatFile("<f8", false, vectorShape, pairs));
    write("v8f.npy", support::npyFloatFile("<f8", true, vectorShape, pairs));
    write("v8cbe.npy", support::npyFloatFile(">f8", false, vectorShape, pairs));
    write("v4c.npy", support::npyFloatFile("<f4", false, vectorShape, pairs));
    write("v4fbe.npy", support::npyFloatFile(">f4", true, vectorShape, pairs));
    // .npy bytes under a .txt name. The npy_told_by_content_not_name case expects the runner to
    // detect the format from the bytes, not from the extension.
    write("field.txt", support::npyFloatFile("<f8", false, vectorShape, pairs));
    write("tu1.npy", support::npyIntFile("|u1", false, textureShape, texture));
    write("ti8f.npy", support::npyIntFile("<i8", true, textureShape, texture));
    write("ti2be.npy", support::npyIntFile(">i2", false, textureShape, texture));

    // Read back so that each broken variant below can be built from the bytes of a valid file.
    const std::string v8c = support::readFile(dir / "v8c.npy");
    const std::string tu1 = support::readFile(dir / "tu1.npy");
    // Keeps everything after the six magic bytes but changes the magic's last letter. Only the
    // magic is wrong.
    write("bad_magic.npy", "\x93NUMPX" + v8c.substr(6));
    std::string version9 = v8c;
    // Byte 6 is the .npy major version. A value of 9 gives "unsupported .npy version 9.0".
    version9[6] = '\x09';
    write("v_version9.npy", version9);
    write("v_bad_header.npy", support::npyHeader("not a dictionary"));
    // Right shape and count, 2 x 1961 integers, but an integer dtype that cannot hold vectors.
    write("v_int.npy",
          support::npyIntFile("<i4", false, vectorShape, std::vector<std::int64_t>(2 * kCells, 1)));
    // A two-dimensional float array, so the trailing axis of 2 is missing.
    write("v_shape.npy",
          support::npyFloatFile("<f8", false, textureShape, std::vector<double>(kCells, 1.0)));
    // Drops the last 100 bytes, so the data needs 31376 bytes and the file holds 31276.
    write("v_trunc.npy", v8c.substr(0, v8c.size() - 100));
    // A header with no data. Its shape gives (100000 + 64) x (100000 + 64), which is about 1.0e10
    // and more than 2147483647. The runner must refuse the size before reading any data.
    write("v_big.npy",
          support::npyHeader(support::npyDictionary("<f8", false, {100000, 100000, 2})));
    // Headers that claim gigabytes over 64 bytes of data.
    write("liar.npy", support::npyHeader(support::npyDictionary("<f8", false, {20000, 20000, 2})) +
                          std::string(64, '\0'));
    // The uint8 texture version claims 20000 x 20000 = 400000000 bytes. liar.npy claims 20000 x
    // 20000 x 2 x 8 = 6400000000.
    write("t_liar.npy", support::npyHeader(support::npyDictionary("|u1", false, {20000, 20000})) +
                            std::string(64, '\0'));
    std::vector<double> floats(kCells, 1.0);
    // In row-major order, index 2 * 53 + 5 is cell [2, 5]. The expected message names that cell.
    floats[2 * kCols + 5] = std::nan("");
    write("t_float.npy", support::npyFloatFile("<f8", false, textureShape, floats));
    // 1961 - 37 = 1924 = 37 x 52 values. The shape is valid, but one column short of the vector
    // field.
    write("t_other_shape.npy", support::npyIntFile("|u1", false, {kRows, kCols - 1},
                                                   std::vector<std::int64_t>(kCells - kRows, 1)));
    // One byte short: the array needs 1961 bytes after the header, and the file holds 1960.
    write("t_trunc.npy", tu1.substr(0, tu1.size() - 1));
    // Colouring inputs that cannot be used.
    write("q_wrong_shape.npy",
          support::npyFloatFile("<f8", false, {kCols, kRows}, std::vector<double>(kCells, 1.0)));
    // Every value is -2. --log then finds no positive value in the colouring scalar.
    write("q_negative.npy",
          support::npyFloatFile("<f4", false, textureShape, std::vector<double>(kCells, -2.0)));
    write("q_short.txt", "1 2 3\n");
    // 16 pairs fill a 4 x 4 grid exactly. Every magnitude is zero, so --log has nothing positive
    // to use.
    std::string zeroPairs;
    for (int k = 0; k < 16; ++k) zeroPairs += "0 0\n";
    write("zero.txt", zeroPairs);
    write("q_word.txt", "1 2 three\n");
    // The comment line is skipped, which leaves a single control point where at least 2 are
    // needed.
    write("map_one_point.txt", "# one\n0 0 0\n");
    // The second line has 256 in its middle channel, one past the largest allowed value.
    write("map_bad_channel.txt", "0 0 0\n255 256 0\n");
    write("map_two_numbers.txt", "0 0 0\n255 255\n");
    // Inputs that are not text, and text with no value in it.
    write("field.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\x01'));
    // The length 8 is given explicitly because the string holds NUL bytes, which would otherwise
    // end it early.
    write("field.nc", std::string("CDF\x01\0\0\0\x02", 8) + "dims");
    // "1 2 3" is five characters, so the NUL byte sits at offset 5, the offset the expected
    // message names. The length 10 keeps the bytes after it.
    write("nul.txt", std::string("1 2 3\0 4 5", 10));
    write("empty.txt", "");
    // The first token is a word, so not even one pair can be read, even though a valid pair
    // follows.
    write("words.txt", "velocity u v\n1 2\n");
    // A folder given as --vectors, and a folder whose name has a picture extension given as
    // --output. Both must be reported as folders.
    fs::create_directory(dir / "adir");
    fs::create_directory(dir / "adir.png");
    // Only the sources are recorded here. Each picture is evaluated by picture() when a case first
    // asks for it.
    addPicture("text", "v.txt", "t.txt", kRows, kCols);
    addPicture("float32", "v4.txt", "t.txt", kRows, kCols);
    addPicture("short texture", "v.txt", "t_short.txt", kRows, kCols);
    // The sample picture reads the sample generator's files. Their presence is checked by
    // writeSample, which picture() calls for this source only.
    addPicture("sample", kSampleVectors, "noise.256.256", 256, 256);
  }

  void write(const std::string& name, const std::string& bytes) {
    support::writeFile(dir / name, bytes);
  }

  void addPicture(const std::string& name, const std::string& vectors, const std::string& texture,
                  int rows, int cols) {
    // Registering a name a second time replaces its earlier source.
    sources[name] = {vectors, texture, rows, cols};
  }

  // The fixed run's sample files take most of the time of making the inputs, and few cases read
  // them: they are written when the first such case asks.
  void writeSample() const {
    // The files are written into the shared dir. Later RunFolders copy them, and a second call
    // does nothing.
    if (fs::exists(dir / kSampleVectors)) return;
    // Runs the generator with "." as its folder and seed 9. The seed matches --noise 9 in the
    // noise_is_the_sample_generators case, which expects this picture.
    if (support::runIn(dir.path(), quoted(kSample) + " . saddle 9").exitStatus != 0) {
      throw std::runtime_error("fastlic-sample failed");
    }
  }

  // Returns the cached picture if there is one. Otherwise it makes sure the sample files exist
  // when needed, then evaluates through reference::run. If that evaluation fails, it throws, so
  // the case ends in error rather than comparing against nothing.
  const std::string& picture(const std::string& name) const {
    if (const auto found = pictures.find(name); found != pictures.end()) return found->second;
    const Source& source = sources.at(name);
    if (source.vectors == kSampleVectors) writeSample();
    reference::Result result;
    if (!reference::run((dir / source.vectors).string(), (dir / source.texture).string(),
                        source.rows, source.cols, result)) {
      throw std::runtime_error("the plain evaluation could not read " + source.vectors);
    }
    // The picture is stored and a reference to the map entry is returned. References into a
    // std::map stay valid when later names are inserted.
    return pictures[name] = result.picture;
  }
};

// The first call writes every input file. Tests that never call it, such as the help and version
// test, write none.
const Inputs& inputs() {
  static const Inputs* shared = new Inputs();  // kept to the end: tests run in any order
  return *shared;
}

// A fresh folder with a copy of the inputs and two earlier pictures; with the sample files when
// the command the case runs names them.
struct RunFolder {
  support::TempDir dir;
  // writeSample must run before the copy; otherwise the folder would lack the sample files the
  // command names.
  explicit RunFolder(const std::string& command = "") {
    if (command.find(kSampleVectors) != std::string::npos) inputs().writeSample();
    // Recursive, so the folders adir and adir.png are copied as well.
    fs::copy(inputs().dir.path(), dir.path(), fs::copy_options::recursive);
    support::writeFile(dir / "old.png", kEarlierPicture);
    support::writeFile(dir / "old.ppm", kEarlierPicture);
  }
  // Relative paths of every file and folder, at any depth. Comparing two such sets shows any file
  // a run created or removed.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      found.insert(fs::relative(entry.path(), dir.path()).string());
    }
    return found;
  }
};

struct GoodCase {
  std::string name;
  std::string args;
  // The name looks up an entry in Inputs::sources; the picture itself comes from Inputs::picture.
  std::string picture;  // the name of the expected picture in Inputs::sources
  std::string output;   // the file the picture goes to, empty for standard output
  std::string err;      // the whole of standard error
};

// gtest calls this to print a parameter, so failure messages show the case's name instead of the
// struct's raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

std::vector<GoodCase> goodCases() {
  // With kCells at 1961, this reads "100 of 1961 texture values read".
  const std::string shortWarning =
      "warning: t_short.txt: 100 of " + std::to_string(kCells) +
      " texture values read; the remaining cells repeat the last values read (0 where none "
      "was)\n";
  // An empty output field means the picture is expected on standard output. An empty err field
  // means standard error must stay empty.
  return {
      {"text_with_size", "--vectors v.txt --texture t.txt --size 37x53", "text", "", ""},
      {"equals_signs", "--vectors=v.txt --texture=t.txt --size=37x53", "text", "", ""},
      {"dash_is_standard_output", "--vectors v.txt --texture t.txt --size 37x53 -o -", "text", "",
       ""},
      {"ppm_file", "--vectors v.txt --texture t.txt --size 37x53 -o out.ppm", "text", "out.ppm",
       ""},
      {"ppm_file_replaces_an_earlier_one",
       "--vectors v.txt --texture t.txt --size 37x53 --output old.ppm", "text", "old.ppm", ""},
      {"npy_float64_c_with_text_texture", "--vectors v8c.npy --texture t.txt", "text", "", ""},
      {"npy_float64_fortran_with_npy_uint8", "--vectors v8f.npy --texture tu1.npy", "text", "", ""},
      {"npy_float64_big_endian_with_int64_fortran_and_size",
       "--vectors v8cbe.npy --texture ti8f.npy --size 37x53", "text", "", ""},
      {"text_vectors_take_the_npy_texture_shape", "--vectors v.txt --texture ti2be.npy", "text", "",
       ""},
      {"npy_float32_c", "--vectors v4c.npy --texture t.txt", "float32", "", ""},
      {"npy_float32_fortran_big_endian", "--vectors v4fbe.npy --texture ti2be.npy", "float32", "",
       ""},
      {"npy_told_by_content_not_name", "--vectors field.txt --texture t.txt", "text", "", ""},
      {"png_file", "--vectors v8c.npy --texture tu1.npy -o out.png", "text", "out.png", ""},
      {"png_file_replaces_an_earlier_one", "--vectors v8f.npy --texture t.txt -o old.png", "text",
       "old.png", ""},
      {"two_threads", "--vectors v8c.npy --texture t.txt --threads 2", "text", "", ""},
      {"most_threads", "--vectors v8c.npy --texture t.txt --threads 1024", "text", "", ""},
      {"isa_lookup", "--vectors v8c.npy --texture t.txt --isa lookup", "text", "", ""},
      {"isa_portable_three_threads", "--vectors v8c.npy --texture t.txt --isa portable --threads 3",
       "text", "", ""},
      {"isa_auto", "--vectors v8c.npy --texture t.txt --isa=auto", "text", "", ""},
      {"short_text_texture_repeats_with_a_warning",
       "--vectors v.txt --texture t_short.txt --size 37x53", "short texture", "", shortWarning},
      {"noise_is_the_sample_generators",
       "--vectors ps.vec.256.256.3 --noise 9 --size 256x256 -o noise.png", "sample", "noise.png",
       ""},
  };
}

class GoodOptionsTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodOptionsTest, RenderThePlainEvaluationsPicture) {
  const GoodCase& c = GetParam();
  // The expected picture is evaluated in this process before the runner starts.
  const std::string& expected = inputs().picture(c.picture);
  // The arguments are passed so that the sample files are copied for the one case that names them.
  RunFolder folder(c.args);
  const support::ProcessResult run =
      support::runIn(folder.dir.path(), quoted(kFastlic) + " " + c.args);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, c.err);
  // Standard output must match the plain evaluation's bytes exactly. EXPECT_TRUE on == keeps gtest
  // from printing both whole pictures when they differ.
  if (c.output.empty()) {
    EXPECT_TRUE(run.out == expected) << "the picture differs from the plain evaluation";
    return;
  }
  // Once a file is named, nothing may go to standard output.
  EXPECT_EQ(run.out, "");
  const std::string written = support::readFile(folder.dir / c.output);
  // A PPM file must match byte for byte. A PNG is compared after decoding, pixel by pixel, against
  // the parsed expected PPM, because the same pixels can be compressed into different bytes.
  if (c.output.ends_with(".ppm")) {
    EXPECT_TRUE(written == expected) << "the picture differs from the plain evaluation";
  } else {
    support::Picture decoded;
    support::Picture wanted;
    std::string message;
    ASSERT_TRUE(support::decodePng(written, decoded, message)) << message;
    ASSERT_TRUE(support::parsePlainPpm(expected, wanted));
    EXPECT_TRUE(decoded == wanted) << "the decoded PNG differs from the plain evaluation";
  }
  // A new picture gets the usual mode of a new file; a replaced one keeps its own.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(folder.dir / c.output).permissions()) & 0777,
            0666 & ~mask);
  // Nothing else is left in the folder.
  std::set<std::string> expectedNames = RunFolder(c.args).names();
  expectedNames.insert(c.output);
  EXPECT_EQ(folder.names(), expectedNames);
}

// Each case is named by its name field. These names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GoodOptionsTest, ::testing::ValuesIn(goodCases()),
                         [](const ::testing::TestParamInfo<GoodCase>& info) {
                           return info.param.name;
                         });

struct BadCase {
  std::string name;
  // In a whole shell command, {} marks where the quoted path of the runner goes.
  std::string command;  // after the program's path; may be a whole shell command with {}
  // 2 marks a usage error, which must also point to --help. 1 marks bad input or a failed write,
  // which must be exactly one line.
  int status;
  std::string message;  // what follows "fastlic: " at the start of standard error
};

// As for GoodCase, gtest prints the case's name instead of the struct's bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// For 100000 x 100000, (100064) x (100064) is about 1.0e10, which is more than 2147483647.
const std::string kTooLarge = " is too large: (rows + 64) x (cols + 64) must not exceed 2147483647";

// Every option that takes a value, given an empty one (an unset shell variable), and the
// options that do nothing in the combination given: each would otherwise render as if left out.
std::vector<BadCase> emptyAndIdleCases() {
  // A valid command that writes old.png. The option under test is then its only fault, and a run
  // that ignored it would overwrite old.png.
  const std::string base = "--vectors v8c.npy --noise 1 -o old.png ";
  std::vector<BadCase> cases;
  for (const char* option :
       {"--mask", "--half-length", "--centres", "--threshold", "--step", "--iterations",
        "--boundary", "--boundary-rows", "--boundary-cols", "--kernel", "--vmin", "--vmax",
        "--floor", "--background", "--color", "--cmap", "--contrast"}) {
    // option + 2 skips the leading "--". After the replacement, "--half-length" becomes
    // "empty_half_length".
    std::string name = std::string("empty_") + (option + 2);
    std::replace(name.begin(), name.end(), '-', '_');
    // The shell turns '' into an empty argument, the same thing an unset variable in quotes gives.
    cases.push_back({name, base + option + " ''", 2,
                     std::string(option) + ": the value is empty (an unset shell variable?)"});
  }
  // This is outside the loop because base already has --noise, and --texture excludes --noise.
  cases.push_back({"empty_texture", "--vectors v8c.npy --texture '' -o old.png", 2,
                   "--texture: the value is empty (an unset shell variable?)"});
  for (const auto& [flag, name] : {std::pair{"--cmap viridis", "colormap"},
                                   {"--vmin 0.5", "vmin"},
                                   {"--vmax 2", "vmax"},
                                   {"--log", "log"},
                                   {"--centered", "centered"}}) {
    // The option is the text before the first space. For example, "--vmin 0.5" gives "--vmin".
    // When there is no space, as in "--log", find returns npos and the whole flag is kept.
    const std::string option = std::string(flag).substr(0, std::string(flag).find(' '));
    cases.push_back({"idle_" + std::string(name) + "_with_color_none",
                     base + "--color none " + flag, 2,
                     option + ": has no effect with color none, which maps no values to colours"});
  }
  // v8c.npy is a single field, so --range has nothing to choose between.
  cases.push_back({"idle_range_on_one_field", base + "--range frame", 2,
                   "--range: has no effect on v8c.npy, one field, whose pictures share its one "
                   "range"});
  // Both per-axis options are given, which leaves nothing for --boundary to set.
  cases.push_back(
      {"idle_boundary", base + "--boundary closed --boundary-rows closed --boundary-cols periodic",
       2,
       "--boundary: has no effect with both --boundary-rows and --boundary-cols, which set each "
       "axis"});
  return cases;
}

std::vector<BadCase> badCases() {
  const std::string picture = " -o old.png";
  // The empty-value and no-effect cases come first, and the rest are appended after them.
  std::vector<BadCase> cases = emptyAndIdleCases();
  // Where the address space or file size is limited, the runner is started through {} inside a
  // subshell, so the ulimit applies to it alone. For 46000 x 46000, (46064)^2 = 2121892096 is
  // under 2147483647, so the index check passes and the allocation itself is what fails. The pipe
  // and fifo cases check that a stream claiming 6400000000 bytes is refused from its header.
  std::vector<BadCase> others = {
      {"unknown_option", "--bogus", 2, "The following argument was not expected: --bogus"},
      {"stray_argument", "v.txt", 2, "The following argument was not expected: v.txt"},
      {"no_vectors", "--noise 1" + picture, 2,
       "--vectors FILE is required (without any argument, fastlic renders the fixed 256 x 256 "
       "run)"},
      {"no_texture_nor_noise", "--vectors v8c.npy" + picture, 2,
       "one of --texture FILE and --noise SEED is required"},
      {"texture_and_noise", "--vectors v8c.npy --texture t.txt --noise 1" + picture, 2,
       "--texture excludes --noise"},
      {"unknown_preset", "--vectors v8c.npy --noise 1 --preset slow" + picture, 2,
       "--preset: slow not in {fast}"},
      {"malformed_size", "--vectors v.txt --noise 1 --size 37by53" + picture, 2,
       "--size: '37by53' is not ROWSxCOLS, such as 512x768"},
      {"size_of_one_number", "--vectors v.txt --noise 1 --size 512" + picture, 2,
       "--size: '512' is not ROWSxCOLS, such as 512x768"},
      {"zero_size", "--vectors v.txt --noise 1 --size 0x53" + picture, 2,
       "--size: '0x53': rows and columns must be at least 1"},
      {"text_without_size", "--vectors v.txt --texture t.txt" + picture, 2,
       "--size ROWSxCOLS is required: a text input does not carry its shape"},
      {"zero_threads", "--vectors v8c.npy --noise 1 --threads 0" + picture, 2,
       "--threads: '0': threads must be 1 to 1024"},
      {"too_many_threads", "--vectors v8c.npy --noise 1 --threads 1025" + picture, 2,
       "--threads: '1025': threads must be 1 to 1024"},
      {"unknown_isa", "--vectors v8c.npy --noise 1 --isa avx9" + picture, 2,
       "--isa: 'avx9' is not an instruction set: auto, avx512, avx2, sse2, portable, lookup "
       "(--isa list shows which run here)"},
      {"negative_seed", "--vectors v8c.npy --noise -1" + picture, 2,
       "--noise: '-1' is not a whole number from 0 to 4294967295"},
      {"seed_with_letters", "--vectors v8c.npy --noise 12abc" + picture, 2,
       "--noise: '12abc' is not a whole number from 0 to 4294967295"},
      {"seed_beyond_32_bits", "--vectors v8c.npy --noise 4294967296" + picture, 2,
       "--noise: '4294967296' is not a whole number from 0 to 4294967295"},
      {"other_picture_format", "--vectors v8c.npy --noise 1 -o old.gif", 2,
       "--output: 'old.gif': the picture's format follows the extension, .ppm, .png or .npy (or - "
       "for "
       "standard output)"},
      {"size_too_large_to_index", "--vectors v.txt --noise 1 --size 100000x100000" + picture, 1,
       "--size 100000x100000: the grid" + kTooLarge},
      {"size_beyond_64_bits", "--vectors v.txt --noise 1 --size 3x99999999999999999999" + picture,
       1, "--size 3x99999999999999999999: the grid" + kTooLarge},
      {"npy_too_large_to_index", "--vectors v_big.npy --noise 1" + picture, 1,
       "v_big.npy: shape (100000, 100000, 2)" + kTooLarge},
      // The address space is limited so that the allocation fails on any machine.
      {"memory_not_available",
       "(ulimit -v 1000000; exec {} --vectors v.txt --noise 1 --size 46000x46000" + picture + ")",
       1, "not enough memory for a grid of 46000 x 46000 cells (84.6 GB)"},
      {"missing_vectors", "--vectors nothing.npy --noise 1" + picture, 1,
       "nothing.npy: cannot open: No such file or directory"},
      {"vectors_is_a_folder", "--vectors adir --noise 1" + picture, 1, "adir: is a folder"},
      {"missing_texture", "--vectors v8c.npy --texture nothing.txt" + picture, 1,
       "nothing.txt: cannot open: No such file or directory"},
      {"npy_bad_magic", "--vectors bad_magic.npy --noise 1" + picture, 1,
       "bad_magic.npy: bad magic: not a .npy file"},
      {"npy_unsupported_version", "--vectors v_version9.npy --noise 1" + picture, 1,
       "v_version9.npy: unsupported .npy version 9.0"},
      {"npy_bad_header", "--vectors v_bad_header.npy --noise 1" + picture, 1,
       "v_bad_header.npy: bad header: expected '{'"},
      {"npy_integer_vectors", "--vectors v_int.npy --noise 1" + picture, 1,
       "v_int.npy: dtype '<i4' cannot hold vectors: they must be float32 or float64"},
      {"npy_float_texture_not_finite", "--vectors v8c.npy --texture t_float.npy" + picture, 1,
       "t_float.npy: texture value [2, 5] is nan: a texture's values must be finite"},
      {"npy_vectors_of_wrong_shape", "--vectors v_shape.npy --noise 1" + picture, 1,
       "v_shape.npy: shape (37, 53) is not (rows, cols, 2)"},
      {"npy_truncated_vectors", "--vectors v_trunc.npy --noise 1" + picture, 1,
       "v_trunc.npy: truncated data: the array needs 31376 bytes after the header, the file "
       "holds 31276"},
      {"npy_truncated_texture", "--vectors v8c.npy --texture t_trunc.npy" + picture, 1,
       "t_trunc.npy: truncated data: the array needs 1961 bytes after the header, the file holds "
       "1960"},
      // The address space is limited so that allocating the grid before the check fails fast.
      {"npy_claiming_gigabytes",
       "(ulimit -v 4000000; exec {} --vectors liar.npy --noise 1" + picture + ")", 1,
       "liar.npy: truncated data: the array needs 6400000000 bytes after the header, the file "
       "holds 64"},
      {"npy_texture_claiming_gigabytes",
       "(ulimit -v 4000000; exec {} --vectors v.txt --texture t_liar.npy --size 20000x20000" +
           picture + ")",
       1,
       "t_liar.npy: truncated data: the array needs 400000000 bytes after the header, the file "
       "holds 64"},
      {"npy_claiming_gigabytes_through_a_pipe",
       "cat liar.npy | (ulimit -v 4000000; exec {} --vectors /dev/stdin --noise 1" + picture + ")",
       1,
       "/dev/stdin: truncated data: the array needs 6400000000 bytes after the header, the file "
       "holds 64"},
      {"npy_claiming_gigabytes_through_a_fifo",
       "mkfifo f.npy; cat liar.npy > f.npy & "
       "(ulimit -v 4000000; exec {} --vectors f.npy --noise 1 -o old.png); s=$?; rm f.npy; exit $s",
       1,
       "f.npy: truncated data: the array needs 6400000000 bytes after the header, the file holds "
       "64"},
      {"shapes_differ", "--vectors v8c.npy --texture t_other_shape.npy" + picture, 1,
       "t_other_shape.npy: shape (37, 52) differs from the vector field's (37, 53, 2) in v8c.npy"},
      {"npy_shape_differs_from_size", "--vectors v8c.npy --texture t.txt --size 53x37" + picture, 1,
       "v8c.npy: shape (37, 53, 2) differs from --size 53x37"},
      {"output_folder_missing", "--vectors v8c.npy --noise 1 -o missing/out.png", 1,
       "missing/out.png: cannot create a file in missing: No such file or directory"},
      {"output_is_a_folder", "--vectors v8c.npy --noise 1 -o adir.png", 1, "adir.png: is a folder"},
      // A file size limit of 4 KiB fails the write partway through each picture.
      {"png_write_fails",
       "(ulimit -f 4; exec {} --vectors ps.vec.256.256.3 --noise 1 --size 256x256 -o old.png)", 1,
       "old.png: cannot write: File too large"},
      {"ppm_write_fails",
       "(ulimit -f 4; exec {} --vectors ps.vec.256.256.3 --noise 1 --size 256x256 -o old.ppm)", 1,
       "old.ppm: cannot write: File too large"},
      {"standard_output_fails", "--vectors v8c.npy --noise 1 > /dev/full", 1,
       "could not write the picture to standard output"},

      // Colouring: values the engine refuses are usage errors, files that cannot be used are
      // bad input; either way before anything is written.
      {"unknown_colour_map", "--vectors v8c.npy --noise 1 --cmap viridian" + picture, 2,
       "--cmap: 'viridian' is neither a colour map (classic, gray, viridis"},
      {"reversed_classic", "--vectors v8c.npy --noise 1 --cmap classic_r" + picture, 2,
       "--cmap: 'classic_r' is neither a colour map"},
      {"vmin_not_below_vmax", "--vectors v8c.npy --noise 1 --vmin 2 --vmax 2" + picture, 2,
       "--vmin: 2 must be below vmax 2"},
      {"vmin_not_a_number", "--vectors v8c.npy --noise 1 --vmin 1,5" + picture, 2,
       "--vmin: '1,5' is not a number"},
      {"vmax_not_finite", "--vectors v8c.npy --noise 1 --vmax inf" + picture, 2,
       "--vmax: inf is not a finite number"},
      {"log_with_no_positive_value",
       "--vectors v8c.npy --noise 1 --color q_negative.npy --log" + picture, 2,
       "--log: the scalar holds no positive finite value"},
      {"log_of_an_all_zero_field_to_standard_output",
       "--vectors zero.txt --noise 1 --size 4x4 --log", 2,
       "--log: the magnitudes hold no positive finite value"},
      {"log_centered", "--vectors v8c.npy --noise 1 --log --centered" + picture, 2,
       "--centered: a log scale cannot be centred on 0"},
      {"stretch_above_50", "--vectors v8c.npy --noise 1 --contrast stretch:50.5" + picture, 2,
       "--contrast: the stretch percentile 50.5 is outside 0 to 50"},
      {"stretch_below_0", "--vectors v8c.npy --noise 1 --contrast stretch:-1" + picture, 2,
       "--contrast: the stretch percentile -1 is outside 0 to 50"},
      {"contrast_unknown", "--vectors v8c.npy --noise 1 --contrast gamma" + picture, 2,
       "--contrast: 'gamma' is not none, stretch, stretch:P or equalize"},
      {"floor_above_1", "--vectors v8c.npy --noise 1 --floor 1.5" + picture, 2,
       "--floor: 1.5 is outside 0 to 1"},
      {"floor_below_0", "--vectors v8c.npy --noise 1 --floor -0.5" + picture, 2,
       "--floor: -0.5 is outside 0 to 1"},
      {"alpha_in_a_ppm_file", "--vectors v8c.npy --noise 1 --alpha -o old.ppm", 2,
       "--alpha: a PPM picture has no alpha channel"},
      {"alpha_on_standard_output", "--vectors v8c.npy --noise 1 --alpha intensity", 2,
       "--alpha: a PPM picture has no alpha channel"},
      {"alpha_unknown", "--vectors v8c.npy --noise 1 --alpha=opaque" + picture, 2,
       "--alpha: 'opaque' is not intensity"},
      {"background_out_of_range", "--vectors v8c.npy --noise 1 --background 0,256,0" + picture, 2,
       "--background: '0,256,0' is not R,G,B, three integers 0 to 255"},
      {"background_two_channels", "--vectors v8c.npy --noise 1 --background 0,0" + picture, 2,
       "--background: '0,0' is not R,G,B"},
      {"gray16_in_a_ppm_file", "--vectors v8c.npy --noise 1 --gray16 -o old.ppm", 2,
       "--gray16: the 16-bit grey picture is a PNG"},
      {"colours_for_a_gray16_picture", "--vectors v8c.npy --noise 1 --gray16 --cmap gray" + picture,
       2, "--cmap: a 16-bit grey PNG has no colours"},
      {"colours_for_npy_intensities", "--vectors v8c.npy --noise 1 --floor 0.5 -o new.npy", 2,
       "--floor: a .npy file of the intensities has no colours"},
      {"texture_a_png_image", "--vectors v8c.npy --texture field.png" + picture, 1,
       "field.png: looks like a PNG image, not text or a .npy array"},
      {"vectors_a_png_image", "--vectors field.png --noise 1 --size 37x53" + picture, 1,
       "field.png: looks like a PNG image, not text or a .npy array"},
      {"vectors_a_netcdf_file", "--vectors field.nc --noise 1 --size 37x53" + picture, 1,
       "field.nc: looks like a NetCDF file, not text or a .npy array"},
      {"texture_with_a_nul_byte", "--vectors v8c.npy --texture nul.txt" + picture, 1,
       "nul.txt: looks like a binary file (a NUL byte at offset 5), not text or a .npy array"},
      {"texture_empty", "--vectors v8c.npy --texture empty.txt" + picture, 1,
       "empty.txt: no texture values could be read: it is empty or does not start with decimal "
       "numbers separated by white space"},
      {"vectors_without_a_number", "--vectors words.txt --noise 1 --size 37x53" + picture, 1,
       "words.txt: no vector pairs could be read: it is empty or does not start with decimal "
       "numbers separated by white space"},
      {"float_texture_empty", "--vectors v8c.npy --texture empty.txt --float-texture" + picture, 1,
       "empty.txt: no texture values could be read"},
      {"scalar_of_the_wrong_shape",
       "--vectors v8c.npy --noise 1 --color q_wrong_shape.npy" + picture, 1,
       "--color q_wrong_shape.npy: shape (53, 37) differs from the grid's 37 x 53"},
      {"scalar_text_too_short", "--vectors v8c.npy --noise 1 --color q_short.txt" + picture, 1,
       "--color q_short.txt: holds 3 values; the 37 x 53 grid needs one per cell, 1961"},
      {"scalar_text_not_a_number", "--vectors v8c.npy --noise 1 --color q_word.txt" + picture, 1,
       "--color q_word.txt: value 3, 'three', is not a number"},
      {"scalar_file_missing", "--vectors v8c.npy --noise 1 --color nothing.npy" + picture, 1,
       "--color nothing.npy: cannot open: No such file or directory"},
      {"scalar_not_numbers", "--vectors v8c.npy --noise 1 --color bad_magic.npy" + picture, 1,
       "--color bad_magic.npy: bad magic: not a .npy file"},
      {"colour_map_of_one_point", "--vectors v8c.npy --noise 1 --cmap map_one_point.txt" + picture,
       1, "--cmap map_one_point.txt: holds 1 control points; a colour map needs at least 2"},
      {"colour_map_channel_above_255",
       "--vectors v8c.npy --noise 1 --cmap map_bad_channel.txt" + picture, 1,
       "--cmap map_bad_channel.txt: line 2: '255 256 0' has a channel outside 0 to 255"},
      {"colour_map_line_of_two_numbers",
       "--vectors v8c.npy --noise 1 --cmap map_two_numbers.txt" + picture, 1,
       "--cmap map_two_numbers.txt: line 2: '255 255' is not three numbers \"r g b\" on 0 to 255"},
  };
  // Names in both lists share one suite, so every name must be unique across the two.
  cases.insert(cases.end(), others.begin(), others.end());
  return cases;
}

class BadOptionsTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptionsTest, EndWithOneClearLineAndLeaveEarlierPicturesAlone) {
  const BadCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  // Cases that limit the address space are skipped in builds with AddressSanitizer, because its
  // own reserved address space exceeds the limit.
  if (c.command.find("ulimit -v") != std::string::npos) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
  }
#endif
  // Sample files are copied only when the command names them, as the two failing-write cases do.
  RunFolder folder(c.command);
  // Taken before the run, so any file the runner leaves behind, or removes, shows in the
  // comparison below.
  const std::set<std::string> before = folder.names();
  std::string command = c.command;
  // Without {} the command is only arguments, and the quoted runner is put in front of them. With
  // {} the runner replaces the mark inside the shell command.
  const std::size_t at = command.find("{}");
  command = at == std::string::npos ? quoted(kFastlic) + " " + command
                                    : command.replace(at, 2, quoted(kFastlic));
  const support::ProcessResult run = support::runIn(folder.dir.path(), command);

  EXPECT_EQ(run.exitStatus, c.status) << run.err;
  if (c.name != "standard_output_fails") {
    EXPECT_EQ(run.out, "");
  }
  // The first line includes its newline. If standard error has no newline, find returns npos, npos
  // + 1 wraps to 0, the line is empty, and the prefix check below fails.
  const std::string firstLine = run.err.substr(0, run.err.find('\n') + 1);
  // rfind at position 0 tests that the line starts with the message. Some expected messages are
  // only the start of a longer line, as in unknown_colour_map.
  EXPECT_EQ(firstLine.rfind("fastlic: " + c.message, 0), 0u) << run.err;
  // A usage error may run over several lines, but it must mention --help somewhere. Any other
  // failure must be exactly one line.
  if (c.status == 2) {
    EXPECT_NE(run.err.find("Run 'fastlic --help' for the options."), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.err, firstLine) << "more than one line";
  }
  // Both earlier pictures are checked in every case, even when the case names only one of them or
  // neither.
  EXPECT_EQ(support::readFile(folder.dir / "old.png"), kEarlierPicture);
  EXPECT_EQ(support::readFile(folder.dir / "old.ppm"), kEarlierPicture);
  // The fifo case removes f.npy itself before exiting, so the folder matches what it was before
  // the run.
  EXPECT_EQ(folder.names(), before) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadOptionsTest, ::testing::ValuesIn(badCases()),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           return info.param.name;
                         });

// Every instruction set of the build is listed, and each one this processor runs draws the same
// picture as the straightforward evaluation; one it cannot run is refused before anything is read.
TEST(CliOptionsTest, EveryListedInstructionSetRunsOrIsRefused) {
  // No command is given, so no sample files are copied. Only the 37 x 53 inputs are used.
  RunFolder folder;
  const support::ProcessResult list =
      support::runIn(folder.dir.path(), quoted(kFastlic) + " --isa list");
  ASSERT_EQ(list.exitStatus, 0) << list.err;
  const std::string& expected = inputs().picture("text");
  for (const char* name : {"avx512", "avx2", "sse2", "portable", "lookup"}) {
    // Each name must start a line that comes after the first line of the listing.
    const std::size_t at = list.out.find(std::string("\n") + name);
    ASSERT_NE(at, std::string::npos) << name << " is not listed:\n" << list.out;
    // A name followed directly by a newline runs on this processor. Anything after it on the same
    // line marks it as unavailable.
    const bool available =
        list.out.compare(at + 1 + std::strlen(name), 1, "\n") == 0;  // no "(not on ...)"
    // Every listed instruction set runs the same input with two threads. Whether each run must
    // succeed or be refused depends on the listing above.
    const support::ProcessResult run = support::runIn(
        folder.dir.path(),
        quoted(kFastlic) + " --vectors v8c.npy --texture t.txt --threads 2 --isa " + name);
    if (available) {
      EXPECT_EQ(run.exitStatus, 0) << name << ": " << run.err;
      EXPECT_TRUE(run.out == expected) << name << " draws another picture";
    } else {
      // A refused instruction set is a usage error. Nothing reaches standard output, because the
      // refusal happens before anything is read.
      EXPECT_EQ(run.exitStatus, 2) << name;
      EXPECT_NE(run.err.find(std::string("isa ") + name + " cannot run on this processor"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
}

// --preset fast renders the library's fast preset: the picture of those parameters, which is not
// the default's.
TEST(CliOptionsTest, TheFastPresetRendersTheFastPresetsPicture) {
  // The arguments start with a space so that they can follow the quoted runner path directly.
  const std::string args = " --vectors ps.vec.256.256.3 --noise 9 --size 256x256";
  RunFolder folder(args);
  const support::ProcessResult fast =
      support::runIn(folder.dir.path(), quoted(kFastlic) + args + " --preset fast");
  ASSERT_EQ(fast.exitStatus, 0) << fast.err;
  // The expected picture is rebuilt in this process. It reads the sample vectors, fills the grid
  // with noise from seed 9, runs computeLIC with fastPreset, and colours the result to RGB.
  RegGrid grid(256, 256);
  std::ifstream vectors(folder.dir / "ps.vec.256.256.3");
  double maxMagnitude = 0.0;
  // Every one of the 256 x 256 = 65536 pairs must be read. A short read would leave the grid
  // partly filled.
  ASSERT_EQ(readVectorStream(vectors, grid, maxMagnitude), 256 * 256);
  fillUniformNoise(grid, 9);
  computeLIC(grid, fastPreset());
  // Three bytes per pixel, one each for red, green and blue.
  support::Picture expected{256, 256, std::vector<std::uint8_t>(3 * 256 * 256)};
  colorPicture(grid, expected.rgb.data());
  support::Picture got;
  ASSERT_TRUE(support::parsePlainPpm(fast.out, got));
  EXPECT_TRUE(got == expected) << "the picture differs from the fast preset's";
  support::Picture standard;
  // The same run without --preset. If both pictures were equal, the preset would have changed
  // nothing.
  ASSERT_TRUE(support::parsePlainPpm(support::runIn(folder.dir.path(), quoted(kFastlic) + args).out,
                                     standard));
  EXPECT_FALSE(got == standard) << "the fast preset drew the default picture";
}

TEST(CliOptionsTest, HelpExplainsEveryOptionAndVersionNamesTheRelease) {
  support::TempDir dir;
  // Both spellings must print the same full help, with nothing on standard error.
  for (const char* flag : {"--help", "-h"}) {
    const support::ProcessResult help = support::runIn(dir.path(), quoted(kFastlic) + " " + flag);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.err, "");
    // Each snippet only has to appear somewhere in the help text. Neither the order nor the
    // surrounding wording is checked.
    for (const char* option : {"--vectors FILE",
                               "--texture FILE",
                               "--noise SEED",
                               "--size ROWSxCOLS",
                               "-o, --output FILE",
                               "--threads N",
                               "--isa NAME",
                               "--preset fast",
                               "--version",
                               "Example:",
                               "fastlic --vectors vortex.npy",
                               "--color WHAT",
                               "--cmap MAP",
                               "--vmin X",
                               "--vmax X",
                               "--log",
                               "--centered",
                               "--contrast HOW",
                               "--floor F",
                               "--alpha [intensity]",
                               "--background R,G,B",
                               "--gray16",
                               "FILE.npy"}) {
      EXPECT_NE(help.out.find(option), std::string::npos) << flag << " lacks " << option;
    }
  }
  const support::ProcessResult version =
      support::runIn(dir.path(), quoted(kFastlic) + " --version");
  EXPECT_EQ(version.exitStatus, 0);
  // The whole of standard output must be "fastlic ", then the build's version, then a single
  // newline.
  EXPECT_EQ(version.out, std::string("fastlic ") + FASTLIC_VERSION + "\n");
}

// A 2048 x 2048 grid from a one-line text file: every cell repeats the vector (1, 0).
const std::string kLargeRun = " --vectors one.txt --noise 1 --size 2048x2048 -o large.png";
// 2048 x 2048 = 4194304 pairs are needed and only 1 is read, so the runner warns and repeats it in
// every cell.
const std::string kLargeWarning =
    "warning: one.txt: 1 of 4194304 vector pairs read; the remaining cells repeat the last "
    "values read (0 where none was)\n";

// Standard error is captured here, not a terminal, so the run must write the warning and no
// progress bar.
TEST(SlowProgressBarTest, NothingButTheWarningWhenStandardErrorIsNotATerminal) {
  RunFolder folder;
  const support::ProcessResult run =
      support::runIn(folder.dir.path(), quoted(kFastlic) + kLargeRun);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, kLargeWarning);
}

TEST(SlowProgressBarTest, DrawnOnATerminalAndEndedWithANewline) {
  // command -v fails when script is not on the path, and the test is then skipped instead of
  // failed.
  if (support::runIn(".", "command -v script").exitStatus != 0) {
    GTEST_SKIP() << "script (util-linux) is needed to give the runner a terminal";
  }
  RunFolder folder;
  // script runs the command on a pseudo-terminal and copies what it shows to standard output.
  const support::ProcessResult run = support::runIn(
      folder.dir.path(), "script -qec \"" + quoted(kFastlic) + kLargeRun + "\" /dev/null");
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const std::string& shown = run.out;
  // The terminal turns each newline into a carriage return and a newline.
  const std::string warning = kLargeWarning.substr(0, kLargeWarning.size() - 1) + "\r\n";
  // The warning must come first, before any frame of the progress bar.
  EXPECT_EQ(shown.rfind(warning, 0), 0u) << shown;
  // The first frame: forty empty places at 0%, drawn after a carriage return so that each frame
  // overwrites the last.
  EXPECT_NE(shown.find("\rfastlic: [........................................]   0%"),
            std::string::npos)
      << shown;
  // The last frame is full at 100% and is the only one followed by a newline, so the terminal's
  // next output starts on a fresh line.
  const std::string last = "\rfastlic: [########################################] 100%\r\n";
  EXPECT_TRUE(shown.ends_with(last)) << shown;
  // Drawing the bar must not keep the picture from being written.
  EXPECT_TRUE(fs::exists(folder.dir / "large.png"));
}

}  // namespace
}  // namespace fastlic
