#pragma once

namespace fastlic {

/// Cells from which a run takes about a second or more and earns a progress bar.
inline constexpr long long kProgressBarCells = 2048LL * 2048LL;

/// Whether a run over rows x cols cells shows a progress bar: a large grid, and standard error
/// a terminal.
bool wantsProgressBar(long long rows, long long cols);

/// A one-line bar on standard error, redrawn in place when the shown percentage or the
/// terminal's width changes, never wider than the terminal, and ended with a newline by finish()
/// or the destructor.
class ProgressBar {
 public:
  ProgressBar() = default;
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  /// Shows fraction (0 to 1) of the work done.
  void update(double fraction);

  /// Ends the line, wherever the bar stands; later calls do nothing.
  void finish();

 private:
  int shown_ = -1;    // the percentage on screen, -1 before the first draw
  int columns_ = -1;  // the terminal's width it was drawn for, 0 when unknown
  bool finished_ = false;
};

}  // namespace fastlic
