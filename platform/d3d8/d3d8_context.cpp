// Context switching shared by the window and headless back ends, and the multisample probe.
#include "d3d8_context.h"

#include <epoxy/gl.h>

namespace d3d8 {
namespace {

thread_local GlContext* current = nullptr;
int maxSamples = -1;

}  // namespace

void GlContext::Bind() {
  if (current == this) return;
  if (MakeCurrent()) current = this;
  if (maxSamples < 0) glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
}

void GlContext::Forget() {
  if (current == this) current = nullptr;
}

int MaxSampleCount() {
  if (maxSamples < 0) {
    // No device yet: ask a throw-away headless context, then leave no context current.
    GlContext* previous = current;
    if (std::unique_ptr<GlContext> probe = CreateHeadlessContext()) probe->Bind();
    if (previous) previous->Bind();
    if (maxSamples < 0) maxSamples = 1;
  }
  return maxSamples;
}

}  // namespace d3d8
