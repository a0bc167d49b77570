// What a whole program costs while it runs: started by the benchmark in a process group of its
// own, its process tree (the program and every process it started, such as the browser engine's)
// is sampled from /proc for CPU time and resident memory, then the group is ended. Used by
// bench/compare_playback.sh to set the viewer beside ffmpeg and mpv in the same run.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_registry.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ProcSample {
    pid_t parent = 0;
    double cpuSeconds = 0;  // user + system, the process's own threads
    double rssMb = 0;
    double pssMb = 0;
    std::string name;
};

// Fields of a /proc stat file (a process's or a thread's) after the command name (which may hold
// spaces and parentheses).
bool ReadStatFile(const std::string& path, ProcSample* out) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return false;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    out->name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    std::vector<std::string> f;
    std::string field;
    while (rest >> field) f.push_back(field);
    // state(0) ppid(1) ... utime(11) stime(12)
    if (f.size() < 13) return false;
    static const double kTicks = static_cast<double>(sysconf(_SC_CLK_TCK));
    out->parent = static_cast<pid_t>(std::atol(f[1].c_str()));
    out->cpuSeconds = (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) / kTicks;
    return true;
}

bool ReadStat(pid_t pid, ProcSample* out) {
    return ReadStatFile("/proc/" + std::to_string(pid) + "/stat", out);
}

// "Key:   1234 kB" lines of a /proc file.
double ReadKb(const std::string& path, const char* key) {
    std::ifstream in(path);
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, n, key) == 0) return std::atof(line.c_str() + n) / 1024.0;
    }
    return 0;
}

std::map<pid_t, ProcSample> Snapshot(pid_t root, bool withPss) {
    std::map<pid_t, ProcSample> all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        ProcSample s;
        if (ReadStat(static_cast<pid_t>(std::atol(name.c_str())), &s)) {
            all[static_cast<pid_t>(std::atol(name.c_str()))] = s;
        }
    }
    std::map<pid_t, ProcSample> tree;
    std::set<pid_t> members{root};
    // Parents come before children in pid order only most of the time: repeat until stable.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, s] : all) {
            if (!members.count(pid) && members.count(s.parent)) {
                members.insert(pid);
                grew = true;
            }
        }
    }
    for (pid_t pid : members) {
        auto it = all.find(pid);
        if (it == all.end()) continue;
        ProcSample s = it->second;
        const std::string dir = "/proc/" + std::to_string(pid);
        s.rssMb = ReadKb(dir + "/status", "VmRSS:");
        if (withPss) s.pssMb = ReadKb(dir + "/smaps_rollup", "Pss:");
        tree[pid] = s;
    }
    return tree;
}

// CPU seconds of each thread of one process, by thread id, with the thread's name.
std::map<pid_t, ProcSample> ThreadCpu(pid_t pid) {
    std::map<pid_t, ProcSample> threads;
    std::error_code ec;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        ProcSample s;
        if (!ReadStatFile(dir + "/" + name + "/stat", &s)) continue;
        threads[static_cast<pid_t>(std::atol(name.c_str()))] = s;
    }
    return threads;
}

double ProcessCpu(pid_t pid) {
    ProcSample s;
    return ReadStat(pid, &s) ? s.cpuSeconds : 0;
}

// tree [--warmup S] [--seconds S] [--server PID] -- COMMAND [ARGS...]
int TreeCase(const std::vector<std::string>& args) {
    double warmup = 5, seconds = 60;
    pid_t server = 0;
    std::size_t i = 0;
    for (; i < args.size() && args[i] != "--"; ++i) {
        if (i + 1 >= args.size()) return 2;
        if (args[i] == "--warmup") {
            warmup = std::atof(args[++i].c_str());
        } else if (args[i] == "--seconds") {
            seconds = std::atof(args[++i].c_str());
        } else if (args[i] == "--server") {
            server = static_cast<pid_t>(std::atol(args[++i].c_str()));
        } else {
            return 2;
        }
    }
    if (i + 1 >= args.size()) return 2;
    std::vector<char*> argv;
    for (std::size_t k = i + 1; k < args.size(); ++k) {
        argv.push_back(const_cast<char*>(args[k].c_str()));
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[0], argv.data());
        std::_Exit(127);
    }
    setpgid(child, child);
    std::this_thread::sleep_for(std::chrono::duration<double>(warmup));

    int status = 0;
    const auto first = Snapshot(child, false);
    if (first.empty() || waitpid(child, &status, WNOHANG) == child) {
        std::fprintf(stderr, "tree: %s ended during the warm-up\n", argv[0]);
        return 1;
    }
    const double server0 = server ? ProcessCpu(server) : 0;
    const auto start = Clock::now();
    double mainRss = 0, treeRss = 0, treePss = 0;
    std::map<pid_t, ProcSample> last = first;
    std::map<pid_t, double> lastCpu;
    for (const auto& [pid, s] : first) lastCpu[pid] = s.cpuSeconds;
    std::size_t processes = first.size();
    // The main process's threads, so that its own work can be told from the libraries' threads.
    const auto firstThreads = ThreadCpu(child);
    auto lastThreads = firstThreads;
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const auto now = Snapshot(child, true);
        if (now.empty()) break;
        double rss = 0, pss = 0;
        for (const auto& [pid, s] : now) {
            rss += s.rssMb;
            pss += s.pssMb;
            lastCpu[pid] = s.cpuSeconds;
            if (!first.count(pid) && !last.count(pid)) ++processes;
        }
        if (now.count(child)) mainRss = std::max(mainRss, now.at(child).rssMb);
        for (const auto& [tid, t] : ThreadCpu(child)) lastThreads[tid] = t;
        treeRss = std::max(treeRss, rss);
        treePss = std::max(treePss, pss);
        last = now;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // Processes that ended during the run keep the time of their last sample.
    double cpu = 0, mainCpu = 0;
    for (const auto& [pid, total] : lastCpu) {
        const auto before = first.find(pid);
        const double spent = total - (before == first.end() ? 0 : before->second.cpuSeconds);
        cpu += spent;
        if (pid == child) mainCpu = spent;
    }
    const double serverCpu = server ? ProcessCpu(server) - server0 : 0;
    // Threads of one name (a decoder's helpers share theirs) added up, the busiest first.
    std::map<std::string, double> byName;
    for (const auto& [tid, t] : lastThreads) {
        const auto before = firstThreads.find(tid);
        byName[t.name] +=
            t.cpuSeconds - (before == firstThreads.end() ? 0 : before->second.cpuSeconds);
    }
    std::vector<std::pair<double, std::string>> busiest;
    for (const auto& [name, spent] : byName) {
        if (spent / wall >= 0.0005) busiest.emplace_back(spent / wall, name);
    }
    std::sort(busiest.rbegin(), busiest.rend());
    std::string threads;
    for (const auto& [cores, name] : busiest) {
        std::string clean = name;
        std::replace(clean.begin(), clean.end(), ' ', '_');
        char part[96];
        std::snprintf(part, sizeof part, "%s%s:%.3f", threads.empty() ? "" : ",", clean.c_str(),
                      cores);
        threads += part;
    }

    kill(-child, SIGTERM);
    for (int k = 0; k < 50 && waitpid(child, nullptr, WNOHANG) == 0; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);

    std::printf(
        "cpu_cores=%.3f main_cpu_cores=%.3f server_cpu_cores=%.3f main_rss_mb=%.0f "
        "tree_rss_mb=%.0f tree_pss_mb=%.0f processes=%zu seconds=%.0f threads=%s\n",
        cpu / wall, mainCpu / wall, serverCpu / wall, mainRss, treeRss, treePss, processes, wall,
        threads.empty() ? "-" : threads.c_str());
    return 0;
}

}  // namespace

NV_BENCH_CASE("tree", "[--warmup S] [--seconds S] [--server PID] -- COMMAND [ARGS...]", TreeCase);
