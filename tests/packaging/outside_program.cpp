// A Direct3D 8 program that knows nothing of this project: it includes <d3d8.h> and <d3dx8.h>,
// builds against the installed package and runs headless. Exit code 0 when every check passes,
// 1 on a failed check, 77 when no headless device can be created.
#include <d3d8.h>
#include <d3dx8.h>
#include <stdio.h>
#include <string.h>

#include <vector>

namespace {

// Checks the helper library first, which needs no device, and then a device: a texture made from
// an in-memory bitmap and a clear read back from the back buffer. Each check reports through
// Check, which counts a failure here and lets the run go on, so one run can report several. Code
// after a check therefore guards its own pointers. The count decides the exit code in main ahead
// of what CheckDevice returns.
int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "outside program: %s\n", what);
    ++failures;
  }
}

// A 4x4 24-bit BMP, written out the way any image tool stores it.
std::vector<BYTE> SmallBitmap(DWORD colour) {
  // 54 header bytes and 48 pixel bytes make 102. A row of four pixels is 12 bytes, already a
  // multiple of four, so it needs no padding.
  std::vector<BYTE> file(54 + 4 * 4 * 3, 0);
  // Copies bytes because offsets such as 2 and 10 are not aligned for a DWORD.
  auto put32 = [&](size_t at, DWORD v) { memcpy(&file[at], &v, 4); };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, DWORD(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 4);
  put32(22, 4);
  file[26] = 1;
  file[28] = 24;
  for (size_t p = 54; p < file.size(); p += 3) {
    // BMP stores blue first: 0x336699 becomes 99, 66, 33.
    file[p] = BYTE(colour);
    file[p + 1] = BYTE(colour >> 8);
    file[p + 2] = BYTE(colour >> 16);
  }
  return file;
}

void CheckLibraryAlone() {
  const char source[] = "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v5\n";
  ID3DXBuffer* code = nullptr;
  // The length leaves out the string's terminating zero.
  Check(SUCCEEDED(D3DXAssembleShader(source, sizeof(source) - 1, 0, nullptr, &code, nullptr)), "assemble");
  if (code) {
    Check(*static_cast<const DWORD*>(code->GetBufferPointer()) == D3DVS_VERSION(1, 1), "version token");
    code->Release();
  }
  D3DXMATRIX rotation;
  D3DXVECTOR3 x(1, 0, 0), turned;
  D3DXMatrixRotationY(&rotation, D3DX_PI / 2);
  D3DXVec3TransformCoord(&turned, &x, &rotation);
  // With row vectors, a quarter turn about y takes (1, 0, 0) to (0, 0, -1); the margin allows for
  // float rounding.
  Check(turned.z < -0.999f, "rotation about y");
}

int CheckDevice() {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  Check(d3d != nullptr, "Direct3DCreate8");
  if (!d3d) return 1;
  D3DPRESENT_PARAMETERS parameters = {};
  parameters.BackBufferWidth = 64;
  parameters.BackBufferHeight = 64;
  parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
  parameters.BackBufferCount = 1;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.Windowed = TRUE;
  // Without this flag the back buffer could not be locked for the read back below.
  parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  IDirect3DDevice8* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &parameters, &device)) ||
      !device) {
    d3d->Release();
    fprintf(stderr, "outside program: no headless device\n");
    return 77;
  }

  const std::vector<BYTE> bitmap = SmallBitmap(0x336699);
  IDirect3DTexture8* texture = nullptr;
  Check(SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, bitmap.data(), UINT(bitmap.size()), 0, 0, 0, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      nullptr, nullptr, &texture)),
        "texture from a BMP");
  if (texture) {
    // The levels are 4x4, 2x2 and 1x1.
    Check(texture->GetLevelCount() == 3, "full mip chain of a 4x4 image");
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(texture->LockRect(2, &locked, nullptr, D3DLOCK_READONLY))) {
      // Every texel has the same colour, so filtering down to one texel must leave it unchanged.
      // The mask drops the top byte, which is not part of the colour.
      Check((*static_cast<const DWORD*>(locked.pBits) & 0xFFFFFF) == 0x336699, "smallest level's colour");
      texture->UnlockRect(2);
    }
    texture->Release();
  }

  device->BeginScene();
  device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 200, 30), 1.0f, 0);
  device->EndScene();
  IDirect3DSurface8* back = nullptr;
  Check(SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)), "back buffer");
  if (back) {
    D3DLOCKED_RECT locked = {};
    Check(SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY)), "lock the back buffer");
    if (locked.pBits) {
      // Pitch is in bytes, hence the division by the four bytes of a pixel. It may exceed the
      // visible width, so the row offset cannot be taken from 64.
      const DWORD pixel = static_cast<const DWORD*>(locked.pBits)[32 * (locked.Pitch / 4) + 32];
      // 10, 200 and 30 are 0A, C8 and 1E in hex.
      Check((pixel & 0xFFFFFF) == 0x0AC81E, "cleared colour read back");
      back->UnlockRect();
    }
    back->Release();
  }
  // Release returns the references left, so zero also shows that the texture and back buffer were
  // given back; both must be released before this line.
  Check(device->Release() == 0, "device released last");
  d3d->Release();
  return 0;
}

}  // namespace

int main() {
  CheckLibraryAlone();
  const int device = CheckDevice();
  // A failed check outranks 77: if assembling fails and no device exists either, the exit code is
  // 1.
  if (failures) return 1;
  return device;
}
