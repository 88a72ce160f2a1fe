// Google Benchmark's console table, then each benchmark's items per second as a ratio to one
// reference benchmark of the same run, so that figures from different machines compare.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  // what: the items, e.g. "hashes"; reference: the benchmark the others are set against.
  ratio_reporter(std::string what, std::string reference) : what_(std::move(what)), reference_(std::move(reference)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end()) rates_[run.benchmark_name()] = rate->second;
    }
  }

  void print_ratios() const {
    auto reference = rates_.find(reference_);
    if (reference == rates_.end()) return;
    std::printf("\n%s per second relative to %s (%.0f M/s), same run:\n", what_.c_str(), reference_.c_str(),
                reference->second / 1e6);
    for (const auto& [name, rate] : rates_) std::printf("  %-24s %.2fx\n", name.c_str(), rate / reference->second);
  }

 private:
  std::string what_, reference_;
  std::map<std::string, double> rates_;
};

// main() of a benchmark program that prints the ratios.
inline int run_with_ratios(int argc, char** argv, const char* what, const char* reference) {
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter(what, reference);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
