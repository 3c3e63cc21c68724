// XScreenSaver's own daemon runs the installed hack: the program component is installed into a
// scratch prefix, the installed script lists it in a test ~/.xscreensaver, and the daemon, run
// as an ordinary user (it starts no hack as root), blanks the screen with it and ends it again.
#include "e2e_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using e2e::SleepMs;
using Clock = std::chrono::steady_clock;

// Start-up of a sanitized build on a software renderer, three at once on the monitor server.
constexpr int kStartMs = 120000;
constexpr const char* kAccountName = "brennmoor-e2e";

int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// ---- The user the daemon runs as ---------------------------------------------------------------

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
};

// As root, a system user of its own (made once, kept); otherwise the user running the tests.
Account TestAccount() {
  if (geteuid() != 0) return {getuid(), getgid()};
  if (getpwnam(kAccountName) == nullptr) {
    const std::string add = std::string("useradd --system --user-group --no-create-home --home-dir /nonexistent "
                                        "--shell /usr/sbin/nologin ") + kAccountName;
    if (std::system(add.c_str()) != 0) return {};
  }
  const passwd* user = getpwnam(kAccountName);
  return user != nullptr ? Account{user->pw_uid, user->pw_gid} : Account{};
}

// Starts argv as the account with exactly the environment env, output to logPath.
pid_t StartAs(const Account& account, std::vector<std::string> argv, std::vector<std::string> env,
              const std::string& logPath) {
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (log >= 0) {
    dup2(log, 1);
    dup2(log, 2);
  }
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)) _exit(126);
  execvpe(args[0], args.data(), envp.data());
  _exit(127);
}

int RunAs(const Account& account, std::vector<std::string> argv, std::vector<std::string> env,
          const std::string& logPath) {
  const pid_t pid = StartAs(account, std::move(argv), std::move(env), logPath);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- Processes of the hack ---------------------------------------------------------------------

// Live processes (zombies left out) whose executable is the file at path, but not their own
// children: a library's fork on its way to running a helper (D-Bus starting its session bus)
// shows the parent's executable until it calls exec.
std::vector<pid_t> ProcessesRunning(const std::string& path) {
  std::vector<pid_t> found;
  std::vector<pid_t> parents;
  char wanted[PATH_MAX];
  if (realpath(path.c_str(), wanted) == nullptr) return found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string base = std::string("/proc/") + entry->d_name;
    char exe[PATH_MAX];
    const ssize_t length = readlink((base + "/exe").c_str(), exe, sizeof exe - 1);
    if (length <= 0) continue;
    exe[length] = '\0';
    if (std::string(exe) != wanted) continue;
    std::ifstream stat(base + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...", where the name may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z') continue;
    found.push_back(pid);
    parents.push_back(static_cast<pid_t>(std::atoi(line.c_str() + close + 4)));
  }
  closedir(proc);
  std::vector<pid_t> hacks;
  for (size_t i = 0; i < found.size(); ++i) {
    if (std::find(found.begin(), found.end(), parents[i]) == found.end()) hacks.push_back(found[i]);
  }
  return hacks;
}

// ---- What the screen shows -------------------------------------------------------------------

struct Head {
  int x, y, width, height;
};

struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb Mean(const std::vector<uint32_t>& pixels) {
  Rgb mean;
  for (uint32_t p : pixels) {
    mean.r += (p >> 16) & 0xFF;
    mean.g += (p >> 8) & 0xFF;
    mean.b += p & 0xFF;
  }
  const double n = pixels.empty() ? 1.0 : static_cast<double>(pixels.size());
  return {mean.r / n, mean.g / n, mean.b / n};
}

// The live landscape inside a monitor's rectangle, seen over a while (the camera does not
// always look at the sky): the clock's glyphs at the bottom right with their seconds moving on
// (the loading screen's still picture has sky, ground and a caption there too), and, while it
// runs, a blue sky along the top and lit ground that is not sky below it.
struct Landscape {
  bool sky = false, ground = false, clock = false, moving = false;
  Rgb top, bottom;
  std::vector<uint32_t> clockPixels;
  bool all() const { return sky && ground && clock && moving; }
};

void Look(e2e::Display& display, const Head& head, Landscape& seen) {
  std::vector<uint32_t> clock = display.Capture(0, head.x + head.width - 200, head.y + head.height - 40, 200, 40);
  const bool glyphs = e2e::CountGlyphEdges(clock, 200) > 20;
  seen.clock = seen.clock || glyphs;
  if (glyphs && !seen.clockPixels.empty() && clock != seen.clockPixels) seen.moving = true;
  if (glyphs) seen.clockPixels = std::move(clock);
  if (!seen.moving) return;
  seen.top = Mean(display.Capture(0, head.x, head.y, head.width, head.height / 8));
  seen.sky = seen.sky || (seen.top.b > 90 && seen.top.b > seen.top.r + 15);
  seen.bottom = Mean(display.Capture(0, head.x, head.y + head.height * 2 / 3, head.width, head.height / 4));
  seen.ground = seen.ground || (seen.bottom.r + seen.bottom.g + seen.bottom.b > 60 && seen.bottom.g >= seen.bottom.b);
}

std::string Describe(const Landscape& seen) {
  auto yes = [](bool b) { return b ? "yes" : "no"; };
  auto rgb = [](const Rgb& c) {
    return " (" + std::to_string(int(c.r)) + "," + std::to_string(int(c.g)) + "," + std::to_string(int(c.b)) + ")";
  };
  return std::string("sky ") + yes(seen.sky) + rgb(seen.top) + ", ground " + yes(seen.ground) + rgb(seen.bottom) +
         ", clock " + yes(seen.clock) + ", moving " + yes(seen.moving);
}

// ---- The daemon with its user, home and installed hack ----------------------------------------

class XScreenSaverRun {
 public:
  XScreenSaverRun() {
    account_ = TestAccount();
    // Not the tests' private scratch folder: the daemon's user must reach into this one.
    const char* base = getenv("TMPDIR");
    std::string folder = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/brennmoor-xss-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return;
    dir_ = folder;
    chmod(dir_.c_str(), 0755);
    for (const char* sub : {"/home", "/tmp"}) {
      mkdir((dir_ + sub).c_str(), 0700);
      if (chown((dir_ + sub).c_str(), account_.uid, account_.gid) != 0) return;
    }
    const std::string install = std::string("'") + BRENNMOOR_CMAKE_COMMAND + "' --install '" + BRENNMOOR_BINARY_DIR +
                                "' --component program --prefix '" + prefix() + "' >'" + dir_ + "/install.log'";
    if (std::system(install.c_str()) != 0) return;
    ready_ = true;
  }

  ~XScreenSaverRun() {
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      waitpid(daemon_, nullptr, 0);
    }
    for (pid_t pid : ProcessesRunning(program())) kill(pid, SIGKILL);
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  bool ready() const { return ready_; }
  std::string prefix() const { return dir_ + "/prefix"; }
  std::string program() const { return prefix() + "/bin/brennmoor"; }
  std::string home() const { return dir_ + "/home"; }
  std::string tmp() const { return dir_ + "/tmp"; }
  std::string log() const { return dir_ + "/xscreensaver.log"; }

  // The environment of the daemon and so of its hacks: no sound device, two raster threads,
  // message boxes on standard error, temporary files in a folder the test can look into.
  std::vector<std::string> Environment() const {
    std::vector<std::string> env = {"HOME=" + home(), "TMPDIR=" + tmp(), "PATH=/usr/local/bin:/usr/bin:/bin",
                                    "LP_NUM_THREADS=2", "ALSOFT_DRIVERS=null", "BRENNMOOR_UNATTENDED=1",
                                    "ASAN_OPTIONS=detect_leaks=0", "USER=" + std::string(kAccountName)};
    if (const char* display = getenv("DISPLAY")) env.push_back(std::string("DISPLAY=") + display);
    return env;
  }

  // The installed script lists the hack; the daemon then runs it alone, at once, unlocked.
  bool ListHack() {
    if (RunAs(account_, {prefix() + "/bin/brennmoor-xscreensaver", "add"}, Environment(), log()) != 0) return false;
    std::ofstream(home() + "/.xscreensaver", std::ios::app)
        << "mode:\t\tone\nselected:\t0\nlock:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\nsplash:\t\tFalse\n"
           "dpmsEnabled:\tFalse\ntimeout:\t1:00:00\ncycle:\t\t0\n";
    std::ifstream list(home() + "/.xscreensaver");
    std::stringstream text;
    text << list.rdbuf();
    return text.str().find("\"3D Brennmoor\" " + prefix()) != std::string::npos;
  }

  bool StartDaemon() {
    daemon_ = StartAs(account_, {"xscreensaver", "-no-splash", "-verbose"}, Environment(), log());
    const auto start = Clock::now();
    while (ElapsedMs(start) < 30000) {
      if (Command("-version") == 0) return true;
      SleepMs(200);
    }
    return false;
  }

  int Command(const char* what) {
    return RunAs(account_, {"xscreensaver-command", what}, Environment(), dir_ + "/command.log");
  }

  std::vector<pid_t> Hacks() const { return ProcessesRunning(program()); }

  std::vector<pid_t> WaitForHacks(size_t count) const {
    const auto start = Clock::now();
    std::vector<pid_t> hacks = Hacks();
    while (hacks.size() < count && ElapsedMs(start) < kStartMs) {
      SleepMs(100);
      hacks = Hacks();
    }
    return hacks;
  }

  // Milliseconds until no hack runs any more; -1 when some still run after the timeout.
  int WaitForNoHacks(int timeoutMs) const {
    const auto start = Clock::now();
    while (!Hacks().empty()) {
      if (ElapsedMs(start) > timeoutMs) return -1;
      SleepMs(10);
    }
    return ElapsedMs(start);
  }

  std::vector<std::string> LeftInTmp() const {
    std::vector<std::string> left;
    if (DIR* folder = opendir(tmp().c_str())) {
      while (const dirent* entry = readdir(folder)) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") left.push_back(entry->d_name);
      }
      closedir(folder);
    }
    return left;
  }

  std::string Log() const {
    std::ifstream in(log());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  Account account_;
  std::string dir_;
  bool ready_ = false;
  pid_t daemon_ = -1;
};

// Blanks the screen through the daemon, waits for one hack per head and the landscape on each,
// then unblanks and checks that the hacks end in time and leave no file.
void BlankAndUnblank(const std::vector<Head>& heads) {
  e2e::Display display;
  ASSERT_NE(display.get(), nullptr) << "no X display";
  XScreenSaverRun run;
  ASSERT_TRUE(run.ready()) << "could not prepare the user, folder or install";
  ASSERT_TRUE(run.ListHack()) << run.Log();
  ASSERT_TRUE(run.StartDaemon()) << run.Log();

  ASSERT_EQ(run.Command("-activate"), 0);
  const std::vector<pid_t> hacks = run.WaitForHacks(heads.size());
  ASSERT_EQ(hacks.size(), heads.size()) << run.Log();

  std::vector<Landscape> seen(heads.size());
  const auto start = Clock::now();
  bool all = false;
  while (!all && ElapsedMs(start) < kStartMs) {
    all = true;
    for (size_t i = 0; i < heads.size(); ++i) {
      Look(display, heads[i], seen[i]);
      all = all && seen[i].all();
    }
    if (!all) SleepMs(250);
  }
  for (size_t i = 0; i < heads.size(); ++i) {
    EXPECT_TRUE(seen[i].all()) << "head " << i << ": " << Describe(seen[i]) << "\n"
                               << run.Log();
  }
  EXPECT_EQ(run.Hacks().size(), heads.size()) << "a hack ended while the screen was blanked";
  // The hack draws into the daemon's windows, not into windows of its own above them.
  EXPECT_TRUE(display.FindWindows("Brennmoor SS").empty());

  const auto unblank = Clock::now();
  ASSERT_EQ(run.Command("-deactivate"), 0);
  const int endedMs = run.WaitForNoHacks(kStartMs);
  const int sinceCommandMs = endedMs < 0 ? -1 : ElapsedMs(unblank);
  ASSERT_GE(endedMs, 0) << "the hack still runs after -deactivate\n" << run.Log();
  // How soon is a figure, not a verdict: a busy machine ends a sanitized build slowly.
  std::printf("hacks ended %d ms after -deactivate\n", sinceCommandMs);
  const std::vector<std::string> left = run.LeftInTmp();
  EXPECT_TRUE(left.empty()) << "left in TMPDIR: " << left.front();
}

TEST(XScreenSaverDaemon, BlanksWithTheHackAndEndsIt) {
  e2e::Display display;
  ASSERT_NE(display.get(), nullptr);
  const Screen* screen = DefaultScreenOfDisplay(display.get());
  BlankAndUnblank({{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)}});
}

// Run under tests/shell/with_xorg_dummy: three 640x480 monitors side by side.
TEST(XScreenSaverMonitors, OneHackDrawsOnEachMonitor) {
  BlankAndUnblank({{0, 0, 640, 480}, {640, 0, 640, 480}, {1280, 0, 640, 480}});
}

}  // namespace
