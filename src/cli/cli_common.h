#pragma once
// What the long-running commands share: reading a count of seconds, and Ctrl+C or SIGTERM
// turned into a request to stop, so a job cleans up after itself rather than dying mid-write.

#include <csignal>
#include <optional>
#include <string>

namespace nv::cli {

// A count of seconds, 0 to 10^7, as typed ("12", "2.5"); nothing for anything else.
std::optional<double> ParseSeconds(const std::string& text);

// While one lives, SIGINT and SIGTERM only set Interrupted(); the handlers before come back
// with its end.
class InterruptGuard {
  public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    void (*previousInt_)(int);
    void (*previousTerm_)(int);
};
bool Interrupted();

}  // namespace nv::cli
