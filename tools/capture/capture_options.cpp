// Parsing of brennmoor-capture's command line (see capture_options.h).
#include "tools/capture/capture_options.h"

#include <stdlib.h>
#include <string.h>

namespace {

// 64 bits wide on every target (long is 32 bits on Windows), so the whole unsigned range fits.
bool ParseInteger(const char* text, long long low, long long high, long long* out) {
  char* end = nullptr;
  long long value = strtoll(text, &end, 10);
  // No digits leave end at text, trailing characters as in "12x" leave it before the terminator,
  // and both are refused. A number too long for strtoll comes back clamped to the type's limit,
  // which the callers' much narrower ranges reject.
  if (end == text || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

bool ParseDouble(const char* text, double low, double high, double* out) {
  char* end = nullptr;
  double value = strtod(text, &end);
  // The range test is negated as a whole because strtod accepts "nan", which compares false with
  // everything and would slip past value < low || value > high.
  if (end == text || *end != '\0' || !(value >= low && value <= high)) return false;
  *out = value;
  return true;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const char* text) {
  std::vector<std::string> args;
  const char* p = text;
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    std::string arg;
    bool quoted = false;
    // A quote only switches the mode and is dropped, so "my frames" in quotes stays one argument.
    // There is no escape for a literal quote.
    for (; *p != '\0' && (quoted || (*p != ' ' && *p != '\t')); ++p) {
      if (*p == '"') {
        quoted = !quoted;
      } else {
        arg += *p;
      }
    }
    // Pushed even when empty, so that a pair of quotes with nothing between them still counts as
    // an argument.
    args.push_back(arg);
  }
  return args;
}

// Fields are written as they are parsed, so after a failure the options may be partly filled and
// should be discarded.
bool ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--benchmark") {
      o->benchmark = true;
      continue;
    }
    // From here on each option takes the next word as its value, whatever that word looks like.
    if (i + 1 >= argc) {
      *error = arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unknown argument " + arg;
      return false;
    }
    const char* value = argv[++i];
    long long n = 0;
    bool ok = true;
    if (arg == "--size") {
      long long w = 0, h = 0;
      const char* x = strchr(value, 'x');
      // ParseInteger insists on reaching the end of its text, so the width needs a copy that stops
      // before the x: "1280x720" gives "1280" and "720".
      std::string left = x != nullptr ? std::string(value, x) : std::string();
      ok = x != nullptr && ParseInteger(left.c_str(), 16, 8192, &w) && ParseInteger(x + 1, 16, 8192, &h);
      o->width = static_cast<int>(w);
      o->height = static_cast<int>(h);
    } else if (arg == "--frames") {
      ok = ParseInteger(value, 0, 10000000, &n);
      o->frames = static_cast<int>(n);
    } else if (arg == "--step-ms") {
      ok = ParseDouble(value, 0, 100000, &o->stepMs);
    } else if (arg == "--seed") {
      ok = ParseInteger(value, 0, 0xFFFFFFFFLL, &n);
      o->seed = static_cast<unsigned>(n);
    } else if (arg == "--start-ms") {
      ok = ParseDouble(value, 0, 1e9, &o->startMs);
    } else if (arg == "--out") {
      o->outDir = value;
      ok = !o->outDir.empty();
    } else if (arg == "--every") {
      ok = ParseInteger(value, 1, 10000000, &n);
      o->every = static_cast<int>(n);
    } else if (arg == "--progress") {
      ok = ParseInteger(value, 1, 10000000, &n);
      o->progress = static_cast<int>(n);
    } else if (arg == "--set") {
      const char* eq = strchr(value, '=');
      // The first equals sign splits the pair, and the bounds let the value fit a 32-bit long.
      ok = eq != nullptr && eq != value && ParseInteger(eq + 1, -2147483647L, 2147483647L, &n);
      if (ok) o->settings.emplace_back(std::string(value, eq), static_cast<long>(n));
    } else if (arg == "--leave-out") {
      o->leftOut.emplace_back(value);
      ok = !o->leftOut.back().empty();
    } else {
      *error = "unknown argument " + arg;
      return false;
    }
    if (!ok) {
      *error = "bad value for " + arg + ": " + value;
      return false;
    }
  }
  // Checked after the loop, so --benchmark and --out may come in any order.
  if (!o->benchmark && o->outDir.empty()) {
    *error = "--out DIR is required unless --benchmark is given";
    return false;
  }
  return true;
}
