// Context switching shared by the window and headless back ends, and the probe of what GL offers.
#include "d3d8_context.h"

#include <epoxy/gl.h>

#include <cstdlib>

namespace d3d8 {
namespace {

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

// What GL offers is asked once, by the first context made current (a throw-away headless one
// when no device exists yet).
void ProbeGl() {
  if (maxSamples < 0 || s3tc < 0) {
    // No device yet: ask a throw-away headless context, then leave no context current.
    GlContext* previous = current;
    if (std::unique_ptr<GlContext> probe = CreateHeadlessContext()) probe->Bind();
    if (previous) previous->Bind();
    if (maxSamples < 0) maxSamples = 1;
    if (s3tc < 0) s3tc = 0;
  }
}

}  // namespace

int MaxSampleCount() {
  ProbeGl();
  return maxSamples;
}

bool SupportsS3tc() {
  ProbeGl();
  return s3tc == 1;
}

}  // namespace d3d8
