#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace fastlic::bench {

/// The console report, keeping each benchmark's median wall time (or its single figure when run
/// without repetitions) in milliseconds, so that a program can print ratios of figures measured in
/// the same run.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && !milliseconds_.count(name)))
        milliseconds_[name] = run.GetAdjustedRealTime();
    }
  }

  /// The figure of the benchmark named name, or 0 when it did not run.
  double milliseconds(const std::string& name) const {
    const auto found = milliseconds_.find(name);
    return found == milliseconds_.end() ? 0.0 : found->second;
  }

 private:
  std::map<std::string, double> milliseconds_;
};

}  // namespace fastlic::bench
