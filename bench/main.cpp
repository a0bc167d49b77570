// nuvoviewer-bench: "nuvoviewer-bench CASE FILE..." runs one stand-alone case on a given file;
// any other arguments go to Google Benchmark.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_registry.h"

int main(int argc, char** argv) {
    if (argc >= 2 && argv[1][0] != '-') {
        for (const auto& c : nv::bench::cases()) {
            if (std::strcmp(c.name, argv[1]) == 0) {
                return c.run(std::vector<std::string>(argv + 2, argv + argc));
            }
        }
        std::fprintf(stderr, "nuvoviewer-bench: unknown case '%s'\n", argv[1]);
        return 2;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--cases") == 0) {
        for (const auto& c : nv::bench::cases()) std::printf("%s %s\n", c.name, c.usage);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
