#include "bench_registry.h"

namespace nv::bench {

namespace {
std::vector<Case>& registry() {
    static std::vector<Case> all;
    return all;
}
}  // namespace

void registerCase(const Case& c) { registry().push_back(c); }
const std::vector<Case>& cases() { return registry(); }

}  // namespace nv::bench
