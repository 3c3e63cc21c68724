// The shot cross-fade (see shot_fade.h).
#include "scene/shot_fade.h"

#include <d3dx8.h>

#include "media/vertex_buffer_pool.h"
#include "scene/scene_math.h"

namespace {

// Clearing ok as well makes UpdateFade, CaptureFrame and DrawFade return at once, so they never
// touch the null pointers. Calling it again does nothing.
void ReleaseSurfaces(ShotFade* fade) {
  if (fade->texture != nullptr) fade->texture->Release();
  if (fade->depth != nullptr) fade->depth->Release();
  fade->texture = nullptr;
  fade->depth = nullptr;
  fade->ok = false;
}

// Ends with both surfaces or neither: if the depth surface fails, the texture is released again.
// The caller stores the result in ok.
bool CreateSurfaces(ShotFade* fade, IDirect3DDevice8* device) {
  D3DCAPS8 caps = {};
  UINT size = 1024;
  // The target is a square of 1024, or less where the device allows less: a limit of 512 gives 512
  // by 512, a limit of 2048 still 1024.
  if (SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth > 0 && caps.MaxTextureWidth < size) {
    size = caps.MaxTextureWidth;
  }
  if (FAILED(D3DXCreateTexture(device, size, size, 1, D3DUSAGE_RENDERTARGET, fade->colourFormat, D3DPOOL_DEFAULT,
                               &fade->texture))) {
    fade->texture = nullptr;
    return false;
  }
  // Has the size of the texture because a depth surface must not be smaller than its render
  // target.
  if (FAILED(device->CreateDepthStencilSurface(size, size, fade->depthFormat, D3DMULTISAMPLE_NONE, &fade->depth))) {
    fade->depth = nullptr;
    ReleaseSurfaces(fade);
    return false;
  }
  return true;
}

// The screen quad, made once with the first surfaces (it lives in the managed pool).
void CreateQuad(ShotFade* fade) {
  // A quad number of 0 or more means the buffer exists already, so the repeated call after a reset
  // returns here.
  if (fade->quad >= 0 || FAILED(CreateVertexBuffer(fade->quad, kScreenVertexFvf, 4))) return;
  ScreenVertex* v = static_cast<ScreenVertex*>(LockVertexBuffer(fade->quad));
  if (v == nullptr) return;
  // Strip order with v pointing down: bottom left, top left, bottom right, top right. The
  // positions start at zero; DrawFade fills the quad before each of its draws.
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) v[i] = ScreenVertex{0, 0, 0.98f, 0.5f, 0xFFFFFFFFu, uv[i][0], uv[i][1]};
  UnlockVertexBuffer(fade->quad);
}

}  // namespace

// The formats are kept so that RestoreFadeSurfaces can make the same surfaces again after a reset.
void CreateFade(ShotFade* fade, IDirect3DDevice8* device, D3DFORMAT colourFormat, D3DFORMAT depthFormat) {
  fade->colourFormat = colourFormat;
  fade->depthFormat = depthFormat;
  fade->ok = CreateSurfaces(fade, device);
  if (fade->ok) CreateQuad(fade);
}

void RestartFade(ShotFade* fade) { fade->alpha = fade->fadeIn ? 0.0f : 255.0f; }

// Moves alpha by dt * rate and stops at the end of the range. At a rate of 30, a fade from 255 to
// 0 takes 8.5 units of dt.
void UpdateFade(ShotFade* fade, float dt) {
  if (!fade->ok) return;
  if (fade->fadeIn) {
    fade->alpha += dt * fade->rate;
    if (fade->alpha > 255) fade->alpha = 255;
  } else {
    fade->alpha -= dt * fade->rate;
    if (fade->alpha < 0) fade->alpha = 0;
  }
}

void GateFade(ShotFade* fade, float* fadeTimer, float* fadeTimerLimit, float dt) {
  *fadeTimer += dt;
  // With a limit of 2 and the timer at 1.9, a dt of 0.2 gives 2.1: the timer returns to 0 and a
  // new limit of 30 to 40 is drawn.
  if (*fadeTimer > *fadeTimerLimit) {
    *fadeTimer = 0;
    *fadeTimerLimit = RandUnit() * 10 + 30;
  }
  // A cut does not restart the timer, so a fade begun while it is at 2 or below holds still until
  // it passes 2. Only outgoing fades are stepped here.
  if (*fadeTimer > 2 && !fade->fadeIn && fade->alpha > 0) UpdateFade(fade, dt);
}

void CaptureFrame(ShotFade* fade, IDirect3DDevice8* device, SceneDrawer draw, void* context) {
  if (!fade->ok) return;
  IDirect3DSurface8* target = nullptr;
  if (FAILED(fade->texture->GetSurfaceLevel(0, &target))) return;
  // The capture happens during the update, outside RenderFrame's own scene, and needs a scene of
  // its own because scenes cannot be nested.
  device->BeginScene();
  IDirect3DSurface8* keptTarget = nullptr;
  IDirect3DSurface8* keptDepth = nullptr;
  device->GetRenderTarget(&keptTarget);
  device->GetDepthStencilSurface(&keptDepth);
  // This also sets the viewport to the whole new target, so the picture fills the square texture.
  if (SUCCEEDED(device->SetRenderTarget(target, fade->depth))) {
    DWORD fillMode = D3DFILL_SOLID;
    device->GetRenderState(D3DRS_FILLMODE, &fillMode);
    // In solid fill the sky box, drawn first and without blending, covers the old colours, so
    // clearing depth is enough. Wireframe leaves gaps and needs the colour cleared too.
    if (fillMode == D3DFILL_WIREFRAME) {
      device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    } else {
      device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }
    draw(context, device);
    device->SetRenderTarget(keptTarget, keptDepth);
  }
  // The two Get calls each added a reference, which must be given back even if the target could
  // not be switched.
  if (keptTarget != nullptr) keptTarget->Release();
  if (keptDepth != nullptr) keptDepth->Release();
  target->Release();
  device->EndScene();
}

void DrawFade(ShotFade* fade, IDirect3DDevice8* device) {
  if (!fade->ok) return;
  // Truncated to a whole step: 127.9 becomes 127.
  DWORD a = static_cast<DWORD>(static_cast<int>(fade->alpha)) & 0xFF;
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  // First darken the new frame to (1 - a), then add the captured image times a.
  FillScreenQuad(fade->quad, 0, 0, 1, 1, a << 24 | 0xFFFFFFu, 0, 0, 1, 1);
  device->SetVertexShader(kScreenVertexFvf);
  BindVertexBuffer(0, fade->quad);
  device->SetTexture(0, nullptr);
  // The two passes add up to a mix. With a = 64, a white tint and an opaque image, a new value of
  // 200 drops to about 150, and an old value of 100 adds about 25, giving 175.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  DWORD tint = static_cast<DWORD>(fade->red) << 16 | static_cast<DWORD>(fade->green) << 8 | fade->blue;
  FillScreenQuad(fade->quad, 0, 0, 1, 1, a << 24 | tint, 0, 0, 1, 1);
  device->SetTexture(0, fade->texture);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  // Source alpha and one is also the pair DrawScene ends with, so the fade leaves these factors
  // unchanged for what follows.
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void ReleaseFadeSurfaces(ShotFade* fade) {
  ReleaseSurfaces(fade);
  if (fade->keptImage != nullptr) fade->keptImage->Release();
  fade->keptImage = nullptr;
}

void ReleaseFadeSurfacesForReset(ShotFade* fade, IDirect3DDevice8* device) {
  // A fade drawn last leaves its texture bound, which would keep it alive and Reset refused.
  if (fade->texture != nullptr) device->SetTexture(0, nullptr);
  // A reset destroys what is in the default pool, so the picture is copied to an image surface in
  // system memory. A copy still held from an earlier call is kept, and a failed copy leaves
  // keptImage null.
  if (fade->texture != nullptr && fade->keptImage == nullptr) {
    IDirect3DSurface8* level = nullptr;
    D3DSURFACE_DESC desc = {};
    if (SUCCEEDED(fade->texture->GetSurfaceLevel(0, &level))) {
      if (SUCCEEDED(level->GetDesc(&desc)) &&
          SUCCEEDED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &fade->keptImage)) &&
          FAILED(device->CopyRects(level, nullptr, 0, fade->keptImage, nullptr))) {
        fade->keptImage->Release();
        fade->keptImage = nullptr;
      }
      level->Release();
    }
  }
  ReleaseSurfaces(fade);
}

void RestoreFadeSurfaces(ShotFade* fade, IDirect3DDevice8* device) {
  if (fade->colourFormat == D3DFMT_UNKNOWN) return;  // never created
  ReleaseSurfaces(fade);
  fade->ok = CreateSurfaces(fade, device);
  if (fade->ok) CreateQuad(fade);
  IDirect3DSurface8* level = nullptr;
  // The conditions are tested in order, so nothing is copied unless the new texture and the kept
  // image both exist.
  const bool restored = fade->ok && fade->keptImage != nullptr && SUCCEEDED(fade->texture->GetSurfaceLevel(0, &level)) &&
                        SUCCEEDED(device->CopyRects(fade->keptImage, nullptr, 0, level, nullptr));
  if (level != nullptr) level->Release();
  // Without its image a fade cannot go on: it ends.
  if (!restored) fade->alpha = 0;
  // The copy serves one restore and is dropped whether or not it worked, so that the next reset
  // takes a new one.
  if (fade->keptImage != nullptr) fade->keptImage->Release();
  fade->keptImage = nullptr;
}
