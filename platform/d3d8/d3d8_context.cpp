// Context switching shared by the window and headless back ends, the probe of what GL offers,
// and the bound on the software rasteriser's threads.
#include "d3d8_context.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace d3d8 {
namespace {

// A screensaver runs while the machine is idle: Mesa's software rasteriser would start a thread
// per core and keep most of them busy. It reads the count when a driver loads, which for a
// window happens as the first SDL window with OpenGL is made, so it is set before main runs.
// A value in the environment wins; hardware drivers ignore it.
constexpr unsigned kMaxRasterThreads = 4;

const bool rasterThreadsBounded = [] {
  if (getenv("LP_NUM_THREADS") == nullptr) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    setenv("LP_NUM_THREADS", std::to_string(std::min(kMaxRasterThreads, std::max(1u, cores / 2))).c_str(), 0);
  }
  return true;
}();

thread_local GlContext* current = nullptr;
int maxSamples = -1;
int s3tc = -1;

}  // namespace

void GlContext::Bind() {
  if (current == this) return;
  if (MakeCurrent()) current = this;
  if (maxSamples < 0) glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  if (s3tc < 0) {
    // BRENNMOOR_D3D8_NO_S3TC=1 hides compression, as on hardware without it (for comparisons).
    const char* off = getenv("BRENNMOOR_D3D8_NO_S3TC");
    s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc") && !(off && *off == '1') ? 1 : 0;
  }
}

void GlContext::Forget() {
  if (current == this) current = nullptr;
}

namespace {

// The probe's context, kept for the first headless device: a second context would cost the
// software renderer its start-up again.
std::unique_ptr<GlContext> probeContext;

// What GL offers is asked once, by the first context made current (a headless one when no
// device exists yet).
void ProbeGl() {
  if (maxSamples < 0 || s3tc < 0) {
    GlContext* previous = current;
    probeContext = CreateHeadlessContext();
    if (probeContext) probeContext->Bind();
    if (previous) previous->Bind();
    if (maxSamples < 0) maxSamples = 1;
    if (s3tc < 0) s3tc = 0;
  }
}

}  // namespace

std::unique_ptr<GlContext> TakeHeadlessContext() {
  if (probeContext) return std::move(probeContext);
  return CreateHeadlessContext();
}

void DropProbeContext() { probeContext.reset(); }

int MaxSampleCount() {
  ProbeGl();
  return maxSamples;
}

bool SupportsS3tc() {
  ProbeGl();
  return s3tc == 1;
}

}  // namespace d3d8
