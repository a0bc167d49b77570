#include "base/instance_guard.h"

#include <QLockFile>
#include <QString>

#include "base/app_paths.h"

namespace nv {

InstanceGuard::InstanceGuard(const std::string& folder)
    : path_(WithTrailingSlash(folder) + kInstanceGuardName + ".lock"),
      lock_(std::make_unique<QLockFile>(QString::fromStdString(path_))) {
    // Never stale by age: only a lock whose process is gone is taken over.
    lock_->setStaleLockTime(0);
}

InstanceGuard::~InstanceGuard() {
    if (held_) lock_->unlock();
}

bool InstanceGuard::tryAcquire() {
    if (!held_) held_ = lock_->tryLock(0);
    return held_;
}

}  // namespace nv
