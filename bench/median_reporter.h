#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace fastlic::bench {

/// The console report, keeping each benchmark's median wall and processor times (or its single
/// figures when run without repetitions) in milliseconds, so that a program can print ratios of
/// figures measured in the same run. On a shared machine the processor time is the steadier.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && !figures_.count(name)))
        figures_[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
  }

  /// The wall time of the benchmark named name, or 0 when it did not run.
  double milliseconds(const std::string& name) const {
    const auto found = figures_.find(name);
    return found == figures_.end() ? 0.0 : found->second.wall;
  }

  /// The processor time of the benchmark named name, or 0 when it did not run.
  double processorMilliseconds(const std::string& name) const {
    const auto found = figures_.find(name);
    return found == figures_.end() ? 0.0 : found->second.processor;
  }

 private:
  struct Figures {
    double wall;
    double processor;
  };
  std::map<std::string, Figures> figures_;
};

/// Runs the benchmarks the command line selects, reporting through a MedianReporter, then prints
/// the ratios printRatios computes from its figures. The body of every main that prints ratios.
inline int runWithRatios(int& argc, char** argv, void (*printRatios)(const MedianReporter&)) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatios(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace fastlic::bench
