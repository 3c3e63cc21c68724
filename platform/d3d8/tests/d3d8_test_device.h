// A headless Direct3D 8 device for the conformance tests: created the way a program creates
// one without a window, with a lockable back buffer the tests read pixels from.
#pragma once

#include <gtest/gtest.h>

#include <d3d8.h>

#include <algorithm>
#include <cstring>
#include <vector>

struct HeadlessDevice {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  UINT width, height;

  explicit HeadlessDevice(UINT w = 32, UINT h = 32, D3DFORMAT depth = D3DFMT_D24S8,
                          D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE)
      : width(w), height(h) {
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = Params(w, h, depth, samples);
    if (d3d)
      d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                        &device);
  }
  ~HeadlessDevice() {
    if (device) {
      EXPECT_EQ(device->Release(), 0u) << "the test left references to the device";
    }
    if (d3d) d3d->Release();
  }

  static D3DPRESENT_PARAMETERS Params(UINT w, UINT h, D3DFORMAT depth, D3DMULTISAMPLE_TYPE samples) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = w;
    pp.BackBufferHeight = h;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = samples;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
    pp.AutoDepthStencilFormat = depth;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    return pp;
  }

  // The back buffer as 0x00RRGGBB values, rows top first.
  std::vector<DWORD> Pixels() {
    std::vector<DWORD> out(width * height, 0xDEADBEEF);
    IDirect3DSurface8* back = nullptr;
    if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) return out;
    D3DLOCKED_RECT lr;
    if (SUCCEEDED(back->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
          out[y * width + x] =
              reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x] & 0xFFFFFF;
      back->UnlockRect();
    }
    back->Release();
    return out;
  }
  DWORD Pixel(UINT x, UINT y) { return Pixels()[y * width + x]; }
};

// Pre-transformed vertex with a colour and one texture coordinate set (FVF 0x144).
struct ScreenVertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A vertex buffer holding `vertices`, managed pool.
template <class Vertex>
IDirect3DVertexBuffer8* MakeBuffer(IDirect3DDevice8* device, const std::vector<Vertex>& vertices, DWORD fvf) {
  IDirect3DVertexBuffer8* vb = nullptr;
  const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
  if (FAILED(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb))) return nullptr;
  BYTE* data = nullptr;
  if (SUCCEEDED(vb->Lock(0, 0, &data, 0))) {
    memcpy(data, vertices.data(), bytes);
    vb->Unlock();
  }
  return vb;
}

// A rectangle from (x0, y0) to (x1, y1) in pixels as a two-triangle strip, clockwise.
inline std::vector<ScreenVertex> ScreenQuad(float x0, float y0, float x1, float y1, DWORD color, float z = 0.5f) {
  return {{x0, y0, z, 1.f, color, 0.f, 0.f},
          {x1, y0, z, 1.f, color, 1.f, 0.f},
          {x0, y1, z, 1.f, color, 0.f, 1.f},
          {x1, y1, z, 1.f, color, 1.f, 1.f}};
}

// Draws a screen quad with the device's current states (FVF 0x144, stream 0).
inline HRESULT DrawScreenQuad(IDirect3DDevice8* device, float x0, float y0, float x1, float y1, DWORD color,
                              float z = 0.5f) {
  IDirect3DVertexBuffer8* vb = MakeBuffer(device, ScreenQuad(x0, y0, x1, y1, color, z), kScreenFvf);
  if (!vb) return E_FAIL;
  device->SetVertexShader(kScreenFvf);
  device->SetStreamSource(0, vb, sizeof(ScreenVertex));
  const HRESULT hr = device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
  return hr;
}

// Channel distance of two 0xRRGGBB values.
inline int ColorDistance(DWORD a, DWORD b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int x = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    d = std::max(d, x < 0 ? -x : x);
  }
  return d;
}
