#pragma once
// Stand-alone benchmark cases of nuvoviewer-bench that run on a given file
// ("nuvoviewer-bench decode FILE"); everything else runs through Google Benchmark.

#include <string>
#include <vector>

namespace nv::bench {

using CaseFn = int (*)(const std::vector<std::string>& args);

struct Case {
    const char* name;
    const char* usage;
    CaseFn run;
};

void registerCase(const Case& c);
const std::vector<Case>& cases();

struct CaseRegistrar {
    explicit CaseRegistrar(const Case& c) { registerCase(c); }
};

}  // namespace nv::bench

#define NV_BENCH_CONCAT2(a, b) a##b
#define NV_BENCH_CONCAT(a, b) NV_BENCH_CONCAT2(a, b)
#define NV_BENCH_CASE(name, usage, fn)                                      \
    static const ::nv::bench::CaseRegistrar NV_BENCH_CONCAT(nvBenchCase_, __LINE__)( \
        ::nv::bench::Case{name, usage, fn})
