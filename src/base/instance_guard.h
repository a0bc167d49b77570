#pragma once
// Keeps a second viewer from starting while one runs: a lock file named after the guard's name in
// the user's private work folder. The lock of a process that died is stale and is taken over.

#include <memory>
#include <string>

class QLockFile;

namespace nv {

inline constexpr const char* kInstanceGuardName = "MERIVEX_SOLTIS";

class InstanceGuard {
  public:
    explicit InstanceGuard(const std::string& folder);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when this process now holds the guard; false when another live process holds it.
    bool tryAcquire();
    bool held() const { return held_; }
    const std::string& lockPath() const { return path_; }

  private:
    std::string path_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

}  // namespace nv
