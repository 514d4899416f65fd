#include "app/fastlic/progress_bar.h"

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

}  // namespace

bool wantsProgressBar(long long rows, long long cols) {
  return rows * cols >= kProgressBarCells && isatty(STDERR_FILENO) == 1;
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(double fraction) {
  if (finished_) return;
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
  if (percent == shown_) return;
  shown_ = percent;
  char line[kBarWidth + 32];
  const int filled = percent * kBarWidth / 100;
  int length = std::snprintf(line, sizeof line, "\rfastlic: [");
  for (int k = 0; k < kBarWidth; ++k) line[length++] = k < filled ? '#' : '.';
  length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), "] %3d%%",
                          percent);
  writeToTerminal(line, length);
}

void ProgressBar::finish() {
  if (finished_) return;
  finished_ = true;
  if (shown_ >= 0) writeToTerminal("\n", 1);
}

}  // namespace fastlic
