// The waterfall's spray particles (see waterfall_spray.h).
#include "scene/waterfall_spray.h"

#include "media/vertex_shader_loader.h"

namespace {

constexpr UINT kSprayBufferBytes = kMaxSprayParticles * kSprayVerticesPerParticle * sizeof(SceneVertex2);

// c20 is loaded as for the other shaders; WaterFall.vsh reads c21.y, c21.z and c22.x.
constexpr float kPeriod = 1.755f * 3.14159265f;
// Row i loads into register c20 + i, so the row order must match what the shader reads. c21.y is
// the reciprocal of c21.z, about 0.1814 against 5.5135, and deriving both from kPeriod keeps them
// in step.
constexpr float kSprayConstants[3][4] = {
    {1.0f, -0.5f, 0.041f, -0.001388f},
    {kPeriod, 1.0f / kPeriod, kPeriod, 10.05f},
    {3.0f, 8.0f, 0.0f, 0.0f},
};

// Corners 1 and 2 return as 5 and 4 because a triangle list shares no vertices; both triangles run
// clockwise.
void BuildTemplate(SceneVertex quad[6]) {
  const float corners[6][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, 1, 0, 0}};
  for (int j = 0; j < 6; ++j) {
    quad[j] = {corners[j][0], corners[j][1], 0, 0, 0, 1, 0xFFFFFFFF, corners[j][2], corners[j][3]};
  }
}

// Counts the flags themselves because clearing a particle's active flag does not lower
// activeCount.
int CountActive(const WaterfallSpray& spray) {
  int n = 0;
  for (const SprayParticle& p : spray.particles) n += p.active ? 1 : 0;
  return n;
}

}  // namespace

void CreateSpray(WaterfallSpray* spray, IDirect3DDevice8* device, MemoryArchive* archive) {
  BuildTemplate(spray->quad);
  // The template is already built here, so WriteSprayVertices works without a device.
  if (device == nullptr) return;
  // A repeated call keeps the existing buffer. The managed pool restores its contents after a
  // device loss, so one fill is enough.
  if (spray->buffer == nullptr &&
      FAILED(device->CreateVertexBuffer(kSprayBufferBytes, D3DUSAGE_WRITEONLY, kSceneVertex2Fvf, D3DPOOL_MANAGED,
                                        &spray->buffer))) {
    spray->buffer = nullptr;
  }
  spray->shader = archive != nullptr ? LoadVertexShader(device, *archive, "shaders\\WaterFall.vsh", DeclTwoTex) : 0;
}

void SpawnParticle(WaterfallSpray* spray, const SpawnValues& values) {
  for (SprayParticle& p : spray->particles) {
    if (p.active) continue;
    p.active = 1;
    p.age = 0;
    p.position = values.position;
    for (int i = 0; i < 4; ++i) p.unread[i] = values.unread[i];
    p.lifetime = values.lifetime;
    p.maximumAlpha = values.maximumAlpha;
    p.fadeStart = values.fadeStart;
    p.startSize = values.startSize;
    p.endSize = values.endSize;
    spray->activeCount += 1;
    return;
  }
}

int WriteSprayVertices(WaterfallSpray* spray, SceneVertex2* out) {
  // k counts written particles, not slots, so the output has no gaps: with slots 0 and 2 active,
  // slot 2 fills vertices 6 to 11. DrawSpray needs this to draw one run from vertex 0.
  int k = 0;
  for (SprayParticle& p : spray->particles) {
    if (!p.active) continue;
    // Linear in age, so lifetime must not be zero; at age 0 the result is startSize.
    p.size = p.startSize + (p.endSize - p.startSize) * p.age / p.lifetime;
    float phase = RandUnit() * 50;
    for (int j = 0; j < kSprayVerticesPerParticle; ++j) {
      const SceneVertex& c = spray->quad[j];
      out[k * kSprayVerticesPerParticle + j] = {c.x, c.y, c.z, p.position.x, p.position.y, p.position.z,
                                                kSprayColour, c.u, c.v, p.size, phase};
    }
    ++k;
  }
  return k;
}

void DrawSpray(WaterfallSpray* spray, IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // Spawn the particles before the first successful fill, since later ones do not reach the
  // buffer. A failed Lock leaves the flag false and the next draw tries again.
  if (!spray->bufferFilled && spray->buffer != nullptr) {
    BYTE* data = nullptr;
    if (SUCCEEDED(spray->buffer->Lock(0, 0, &data, 0)) && data != nullptr) {
      WriteSprayVertices(spray, reinterpret_cast<SceneVertex2*>(data));
      spray->buffer->Unlock();
      spray->bufferFilled = true;
    }
  }
  device->SetVertexShaderConstant(20, kSprayConstants, 3);
  int n = CountActive(*spray);
  // Without the filled buffer or the shader there is nothing valid to draw with.
  if (n > 0 && spray->bufferFilled && spray->shader != 0) {
    device->SetStreamSource(0, spray->buffer, sizeof(SceneVertex2));
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetVertexShader(spray->shader);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    BindTexture(0, spray->texture);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * n);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  }
  // Restored even when nothing was drawn, because both states were changed before that test.
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
