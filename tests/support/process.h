#pragma once
// Running real processes from tests: the viewer, the command-line tool, small probes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace nv::test {

struct Child {
    pid_t pid = -1;
    int out = -1;  // read end of the child's stdout
};

// Starts argv[0] with the given arguments and extra "NAME=VALUE" environment entries.
inline Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    int pipeFds[2];
    if (argv.empty() || ::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    return {pid, pipeFds[0]};
}

inline std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

inline std::string ReadAll(int fd) {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

// Exit status (128 + signal when killed), or -1 when still running after the timeout.
inline int WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct RunResult {
    int status = -1;
    std::string out;
};

// Runs a command to its end and collects its stdout.
inline RunResult Run(const std::vector<std::string>& argv,
                     const std::vector<std::string>& env = {}) {
    Child child = Spawn(argv, env);
    if (child.pid < 0) return {};
    RunResult result;
    result.out = ReadAll(child.out);
    ::close(child.out);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace nv::test
