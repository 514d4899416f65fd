#include "app/fastlic/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace fastlic {

namespace {

constexpr int kBarWidth = 40;

// A progress bar is no part of the result: a failed write to the terminal is not reported.
void writeToTerminal(const char* text, int length) {
  while (length > 0) {
    const ssize_t written = write(STDERR_FILENO, text, static_cast<std::size_t>(length));
    if (written <= 0) return;
    text += written;
    length -= static_cast<int>(written);
  }
}

// The columns of the terminal on standard error, 0 when it does not say.
int terminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// Writes into line the carriage return and the bar for percent, at most columns - 1 characters
// wide so that the terminal never wraps it: the full bar when the terminal is wide enough or
// does not say, a shorter bar, the percentage alone, or nothing. Returns its length.
int progressLine(int percent, int columns, char* line) {
  constexpr int kFrame = 16;  // "fastlic: [", "] 100%"
  constexpr int kShortestBar = 10;
  const int room = columns > 0 ? columns - 1 : kFrame + kBarWidth;
  const int width = std::min(kBarWidth, room - kFrame);
  int length = 0;
  line[length++] = '\r';
  if (width >= kShortestBar) {
    const int filled = percent * width / 100;
    length += std::snprintf(line + length, 16, "fastlic: [");
    for (int k = 0; k < width; ++k) line[length++] = k < filled ? '#' : '.';
    length += std::snprintf(line + length, 16, "] %3d%%", percent);
  } else if (room >= 13) {
    length += std::snprintf(line + length, 16, "fastlic: %3d%%", percent);
  } else if (room >= 4) {
    length += std::snprintf(line + length, 16, "%3d%%", percent);
  }
  return length;
}

}  // namespace

bool wantsProgressBar(long long rows, long long cols) {
  return rows * cols >= kProgressBarCells && isatty(STDERR_FILENO) == 1;
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(double fraction) {
  if (finished_) return;
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
  // Asked at every change, so that a resized terminal gets a bar of its new width.
  const int columns = terminalColumns();
  if (percent == shown_ && columns == columns_) return;
  const bool narrower = columns != columns_ && shown_ >= 0;
  shown_ = percent;
  columns_ = columns;
  char line[kBarWidth + 32];
  int length = progressLine(percent, columns, line);
  // What is left of a wider line from before the terminal shrank is erased.
  if (narrower) {
    for (const char c : {'\033', '[', 'K'}) line[length++] = c;
  }
  writeToTerminal(line, length);
}

void ProgressBar::finish() {
  if (finished_) return;
  finished_ = true;
  if (shown_ >= 0) writeToTerminal("\n", 1);
}

}  // namespace fastlic
