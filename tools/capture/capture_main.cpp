// brennmoor-capture: runs the screensaver's own start-up hooks and frame loop on a headless
// Direct3D device, with the platform clock and the scene's seed fixed, and writes the frames
// as PNG files (or, with --benchmark, only times them and prints start-up time and peak memory).
#include <d3d8.h>
#include <mmsystem.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "platform/win32/win32_clock.h"
#include "scene/scene_saver.h"
#include "shell/saver_shell.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/png_file.h"

namespace {

unsigned fixedSeed = 0;
unsigned FixedSeed() { return fixedSeed; }

bool ApplySetting(SceneSaver* app, const std::string& name, long value) {
  SaverSettings& s = app->settings;
  struct Field { const char* name; int32_t* field; } fields[] = {
      {"ShowFPS", &s.ShowFPS}, {"ExitOnMouseMove", &s.ExitOnMouseMove}, {"ShowTime", &s.ShowTime},
      {"Music", &s.Music},     {"SFX", &s.SFX},                         {"MusicVolume", &s.MusicVolume},
      {"Width", &s.Width},     {"Height", &s.Height},                   {"BitCount", &s.BitCount},
      {"FSAA", &s.FSAA},       {"UseDesktopSettings", &s.UseDesktopSettings},
  };
  for (const Field& f : fields) {
    if (name == f.name) {
      *f.field = static_cast<int32_t>(value);
      return true;
    }
  }
  if (name == "DigClock_24H") {
    s.DigClock_24H = value != 0;
  } else if (name == "GammControl") {
    s.GammControl = static_cast<uint8_t>(value);
  } else if (name == "UseMoreGrass") {
    app->useMoreGrass = value != 0;
  } else {
    return false;
  }
  return true;
}

// The names --leave-out takes.
bool LeaveOut(SceneSaver* app, const std::string& name) {
  static const struct { const char* name; uint32_t bit; } kObjects[] = {
      {"sky", kSkyBoxDraws},     {"sun", kSunDraws},     {"trees", kTreeDraws},
      {"models", kModelDraws},   {"terrain", kTerrainDraws}, {"river", kRiverDraws},
      {"spray", kSprayDraws},    {"grass", kGrassDraws}, {"flare", kFlareDraws},
  };
  for (const auto& object : kObjects) {
    if (name == object.name) {
      app->leftOutDraws |= object.bit;
      return true;
    }
  }
  return false;
}

// A memory figure of the kernel's process status in MiB (VmHWM: the peak resident memory so far,
// VmRSS: resident now, RssFile: the resident part that maps files, the libraries' code most of
// all); -1 where there is none.
double ProcessStatusMiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;  // kB
  return -1;
}

// Direct3D 8 wants a window for every device; this one is never shown.
HWND CreateHiddenWindow(int width, int height) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "BrennmoorCapture";
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, windowClass.lpszClassName, "brennmoor-capture", WS_POPUP, 0, 0, width, height, nullptr,
                         nullptr, windowClass.hInstance, nullptr);
}

// A device of the requested size whose back buffer can be read after Present: windowless where
// the platform allows it (the Linux stand-in renders headless), else on a hidden window. Its
// depth format is the one the shell picks for the adapter.
IDirect3DDevice8* CreateCaptureDevice(SceneSaver* app, int width, int height) {
  D3DPRESENT_PARAMETERS& pp = app->presentParameters;
  pp = {};
  pp.BackBufferWidth = static_cast<UINT>(width);
  pp.BackBufferHeight = static_cast<UINT>(height);
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = app->devices.adapters[app->devices.currentAdapter].depthFormat;
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  IDirect3DDevice8* device = nullptr;
  if (FAILED(app->devices.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device))) {
    HWND window = CreateHiddenWindow(width, height);
    pp.hDeviceWindow = window;
    if (window == nullptr || FAILED(app->devices.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                                                   D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device))) {
      return nullptr;
    }
  }
  app->devices.choice.width = width;
  app->devices.choice.height = height;
  app->devices.choice.format = pp.BackBufferFormat;
  app->devices.choice.depthFormat = pp.AutoDepthStencilFormat;
  app->devices.choice.multisampleType = D3DMULTISAMPLE_NONE;
  return device;
}

bool ReadBackBuffer(IDirect3DDevice8* device, int width, int height, std::vector<uint8_t>* rgb) {
  IDirect3DSurface8* surface = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface))) return false;
  D3DLOCKED_RECT locked = {};
  bool ok = SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
  if (ok) {
    rgb->resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      uint8_t* out = rgb->data() + static_cast<size_t>(y) * width * 3;
      for (int x = 0; x < width; ++x) {
        // X8R8G8B8 is stored blue, green, red, unused.
        out[3 * x + 0] = row[4 * x + 2];
        out[3 * x + 1] = row[4 * x + 1];
        out[3 * x + 2] = row[4 * x + 0];
      }
    }
    surface->UnlockRect();
  }
  surface->Release();
  return ok;
}

// What the frame-counter timer (timer 7, every second) does in the window procedure.
void TickFrameCounter(SceneSaver* app, double* sinceTick, double stepMs) {
  *sinceTick += stepMs;
  while (*sinceTick >= 1000) {
    *sinceTick -= 1000;
    app->framesPerSecond = app->frameCounter;
    app->frameCounter = 0;
  }
}

}  // namespace

// Entered through the platform's own entry point, like the screensaver itself.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
  const auto started = std::chrono::steady_clock::now();
  auto sinceStart = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  };
  std::vector<std::string> words = SplitCommandLine(commandLine);
  std::vector<const char*> argv = {"brennmoor-capture"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  CaptureOptions options;
  std::string error;
  if (!ParseCaptureOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) {
    fprintf(stderr,
            "brennmoor-capture: %s\n"
            "usage: brennmoor-capture --size WxH --frames N --step-ms MS --seed S --start-ms MS --out DIR\n"
            "                         [--every N] [--set NAME=VALUE ...] [--leave-out OBJECT ...] [--benchmark]\n"
            "                         [--progress N]\n"
            "objects: sky sun trees models terrain river spray grass flare\n",
            error.c_str());
    return 2;
  }
  win32::ManualClock clock(0);
  win32::SetClock(&clock);
  fixedSeed = options.seed;
  SceneSeed = FixedSeed;

  SceneSaver* app = static_cast<SceneSaver*>(TheApp);
  app->SetSceneDefaults();
  for (const auto& [name, value] : options.settings) {
    if (!ApplySetting(app, name, value)) {
      fprintf(stderr, "brennmoor-capture: unknown setting %s\n", name.c_str());
      return 2;
    }
  }
  for (const std::string& name : options.leftOut) {
    if (!LeaveOut(app, name)) {
      fprintf(stderr, "brennmoor-capture: unknown object %s\n", name.c_str());
      return 2;
    }
  }
  app->mode = RunMode::Test;
  if (FAILED(app->devices.EnumerateDevices())) return 1;
  IDirect3DDevice8* device = CreateCaptureDevice(app, options.width, options.height);
  if (device == nullptr) {
    fprintf(stderr, "brennmoor-capture: no Direct3D device\n");
    return 1;
  }
  app->device = device;
  InitTextures(app->devices.d3d, device, app->presentParameters.BackBufferFormat, nullptr);
  InitPool(device, nullptr);
  // The ramp of the gamma setting, set as the shell sets it.
  D3DGAMMARAMP ramp;
  device->GetGammaRamp(&ramp);
  FillGammaRamp(static_cast<int>(app->settings.GammControl), &ramp);
  device->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
  app->SetDeviceStates(device);
  // What the GL driver and the device cost before the scene has anything.
  const double deviceMs = sinceStart(), deviceMiB = ProcessStatusMiB("VmRSS");
  app->ShowLoadingScreen(device);
  app->LoadDigitTextures();
  app->LoadScene(device);
  app->AfterSceneLoaded(device);
  const double loadedMs = sinceStart();
  // Frames are looked at, not listened to: the sound is not started.

  std::error_code ignored;
  if (!options.benchmark) std::filesystem::create_directories(options.outDir, ignored);
  app->lastFrameTime = static_cast<float>(timeGetTime());
  double sinceTick = 0;
  // Fractional steps accumulate so that the clock's whole milliseconds follow the step exactly.
  double clockMs = 0;
  auto step = [&]() {
    double next = clockMs + options.stepMs;
    clock.Advance(static_cast<unsigned long long>(next) - static_cast<unsigned long long>(clockMs));
    clockMs = next;
    TickFrameCounter(app, &sinceTick, options.stepMs);
    return app->DoFrame();
  };
  while (clockMs + options.stepMs <= options.startMs) step();

  std::vector<double> frameMs;
  double startupMs = 0;
  std::vector<uint8_t> rgb;
  int status = 0;
  // Frames count as they are drawn: while the device is lost the loop draws none and the scene's
  // time stands still, so frame i shows the same scene time with or without losses.
  for (int i = 0; i < options.frames;) {
    auto begin = std::chrono::steady_clock::now();
    if (FAILED(step())) continue;
    if (i == 0) startupMs = sinceStart();
    frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    const int drawn = i++;
    if (options.progress > 0 && i % options.progress == 0) {
      printf("progress frames=%d scene_ms=%.0f\n", i, options.startMs + i * options.stepMs);
      fflush(stdout);
    }
    // A frame whose Present lost the device never reached the screen: it has no picture.
    const bool shown = SUCCEEDED(device->TestCooperativeLevel());
    if (options.benchmark || drawn % options.every != 0 || !shown) continue;
    char name[32];
    snprintf(name, sizeof name, "/frame_%05d.png", drawn);
    if (!ReadBackBuffer(device, options.width, options.height, &rgb) ||
        !WritePng(options.outDir + name, options.width, options.height, rgb.data())) {
      fprintf(stderr, "brennmoor-capture: cannot write %s%s\n", options.outDir.c_str(), name);
      status = 1;
      break;
    }
  }
  app->ShutdownSaver();
  win32::SetClock(nullptr);

  if (options.benchmark) {
    // The first frames pay for shader compilation and texture uploads.
    std::vector<double> steady(frameMs.size() > 30 ? frameMs.begin() + 30 : frameMs.begin(), frameMs.end());
    double median = 0;
    if (!steady.empty()) {
      std::sort(steady.begin(), steady.end());
      median = steady[steady.size() / 2];
    }
    printf("frames=%zu ms_per_frame=%.3f fps=%.2f device_ms=%.1f loaded_ms=%.1f startup_ms=%.1f rss_device_mb=%.1f"
           " rss_file_mb=%.1f peak_rss_mb=%.1f\n",
           frameMs.size(), median, median > 0 ? 1000.0 / median : 0.0, deviceMs, loadedMs, startupMs, deviceMiB,
           ProcessStatusMiB("RssFile"), ProcessStatusMiB("VmHWM"));
  }
  return status;
}
