// Takes the single-instance guard in a folder: prints "acquired" and holds it for the given
// milliseconds, or prints "busy" and exits 3 when another process holds it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/instance_guard.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    nv::InstanceGuard guard(argv[1]);
    if (!guard.tryAcquire()) {
        std::puts("busy");
        return 3;
    }
    std::puts("acquired");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
}
