// The quit signals (see win32_quit_signal.h). The handler sets two flags and nothing else, which
// is all a signal handler may safely do.
#include "win32_quit_signal.h"

#include <signal.h>
#include <string.h>

#include <atomic>
#include <chrono>

namespace win32 {
namespace {

std::atomic<bool> g_signalled{false};
std::chrono::steady_clock::time_point g_lastDelivery;

void OnQuitSignal(int number) {
  // A second signal while the first is still being honoured ends the process at once.
  if (g_signalled.exchange(true)) {
    signal(number, SIG_DFL);
    raise(number);
  }
}

}  // namespace

void InstallQuitSignalHandlers() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool QuitSignalled() { return g_signalled.load(); }

bool QuitSignalDue() {
  if (!g_signalled.load()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (g_lastDelivery.time_since_epoch().count() != 0 && now - g_lastDelivery < std::chrono::milliseconds(100)) {
    return false;
  }
  g_lastDelivery = now;
  return true;
}

}  // namespace win32
