// Loading screen and on-screen overlays: the picture shown while the scene loads, the fifteen
// clock glyphs, and the clock and frame counter drawn over every frame, all as pre-transformed
// quads through the pool's shared screen quad.
#include "shell/overlays.h"

#include <d3dx8.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "media/archive_reader.h"
#include "media/media_resource.h"
#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "shell/saver_shell.h"

// Draws the loading picture while the device is being set up, and later the clock and frame
// counter over the scene. ShowLoadingScreen creates the shared quad and LoadDigitTextures fills
// the glyph textures; DrawOverlays relies on both. ClockGlyphs and CounterGlyphs turn numbers into
// glyph indices, and DrawOverlays leaves a blank column for an index outside the glyph range. The
// order of these names defines the indices, so moving an entry changes which picture a digit
// shows.
const char* const DigitFileNames[kDigitGlyphCount] = {
    "digit_0.JPG", "digit_1.JPG", "digit_2.JPG", "digit_3.JPG",    "digit_4.JPG",
    "digit_5.JPG", "digit_6.JPG", "digit_7.JPG", "digit_8.JPG",    "digit_9.JPG",
    "digit_ddot.JPG", "digit_dot.JPG", "digit_A.JPG", "digit_M.JPG", "digit_P.JPG"};

namespace {

constexpr int kDigitArchiveId = 452;
constexpr DWORD kWhite = 0xFFFFFFFF;

// Loading-screen pictures: the background, then the corners bottom right, bottom left, top
// left, top right.
constexpr int kLoadingImages[5] = {491, 496, 495, 497, 498};

// Returns null when the resource is missing or cannot be decoded; otherwise the caller owns the
// texture and must release it.
IDirect3DTexture8* TextureFromResource(IDirect3DDevice8* device, int id) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "CustomData");
  if (resource == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  UINT size = SizeofResource(module, resource);
  if (bytes == nullptr || size == 0) return nullptr;
  IDirect3DTexture8* texture = nullptr;
  if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, bytes, size, D3DX_DEFAULT, D3DX_DEFAULT, 0, 0,
                                                    D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                    D3DX_DEFAULT, 0, nullptr, nullptr, &texture))) {
    return texture;
  }
  texture = nullptr;
  // If the picture's own size and format are refused, a second attempt scales it to 128 x 128 in a
  // 16-bit format.
  if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, bytes, size, 128, 128, 0, 0, D3DFMT_R5G6B5,
                                                    D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                    nullptr, &texture))) {
    return texture;
  }
  return nullptr;
}

void DrawQuad(IDirect3DDevice8* device) { device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }

}  // namespace

// ---- Glyph layouts ----

GlyphLine ClockGlyphs(int hour, int minute, int second, bool twentyFourHour, int* firstColumn) {
  char text[16];
  snprintf(text, sizeof(text), "%02d:%02d:%02d", hour % 100, minute % 100, second % 100);
  GlyphLine line = {};
  // The 12-hour line has two more glyphs and starts two columns further left, so both forms end in
  // the same column.
  if (twentyFourHour) {
    *firstColumn = 0;
  } else {
    *firstColumn = -2;
    // A copy is converted because the original hour still decides between A and P below. Hour 0
    // becomes 12, 12 stays, and 15 becomes 3.
    int h = hour;
    if (h >= 12 && h != 12) h -= 12;
    if (h == 0) h = 12;
    text[0] = static_cast<char>('0' + h / 10);
    text[1] = static_cast<char>('0' + h % 10);
  }
  // The colon follows "9" in ASCII, so it becomes 10, the position of digit_ddot.JPG.
  for (int k = 0; k < 8; ++k) line.glyphs[k] = text[k] - '0';
  line.count = 8;
  if (!twentyFourHour) {
    // Hour 3 is written "03" and its zero is blanked; the column still counts, so the other glyphs
    // do not shift.
    if (text[0] == '0') line.glyphs[0] = -1;
    line.glyphs[8] = hour >= 12 ? kGlyphP : kGlyphA;
    line.glyphs[9] = kGlyphM;
    line.count = 10;
  }
  return line;
}

GlyphLine CounterGlyphs(int framesPerSecond) {
  char text[GlyphLine::kCapacity];
  snprintf(text, sizeof(text), "%i", framesPerSecond);
  GlyphLine line = {};
  for (int k = 0; text[k] != '\0' && k < GlyphLine::kCapacity; ++k) {
    int glyph = text[k] - '0';
    // A minus sign lies below "0" and gives a negative value, so it is shown as the dot: -5
    // becomes a dot and a 5.
    line.glyphs[k] = glyph < 0 ? kGlyphDot : glyph;
    line.count = k + 1;
  }
  return line;
}

// ---- Loading screen ----

void SaverShell::ShowLoadingScreen(IDirect3DDevice8* dev) {
  log->LogLine("Load Not_table_alpha texture complete");
  // A reference to the member, so DrawOverlays later draws through the same buffer handle.
  int32_t& quad = overlayQuad.vertexBuffer;
  quad = -1;
  CreateVertexBuffer(quad, kScreenVertexFvf, 4);
  if (auto* vertices = static_cast<ScreenVertex*>(LockVertexBuffer(quad))) {
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    // Positions are placeholders, since FillScreenQuad sets them before each draw. The texture
    // coordinates give the strip order: bottom left, top left, bottom right, top right.
    for (int i = 0; i < 4; ++i) vertices[i] = {0.0f, 0.0f, 0.99f, 1.0f, kWhite, uv[i][0], uv[i][1]};
    UnlockVertexBuffer(quad);
  }

  IDirect3DTexture8* images[5];
  for (int i = 0; i < 5; ++i) images[i] = TextureFromResource(dev, kLoadingImages[i]);
  log->LogLine("Load Loading Texture complete.");

  DWORD savedBlend = 0, savedSource = 0, savedDestination = 0, savedAlphaOp = 0;
  // These four states are put back at the end, so the scene finds what SetDeviceStates left. Depth
  // testing is not saved; it is left switched on.
  dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &savedBlend);
  dev->GetRenderState(D3DRS_SRCBLEND, &savedSource);
  dev->GetRenderState(D3DRS_DESTBLEND, &savedDestination);
  dev->GetTextureStageState(0, D3DTSS_ALPHAOP, &savedAlphaOp);

  // Twice, so that both buffers of the flip chain show the picture.
  for (int pass = 0; pass < 2; ++pass) {
    // Only depth is cleared, as the background quad covers the whole screen.
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->BeginScene();
    D3DVIEWPORT8 viewport = {};
    dev->GetViewport(&viewport);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    FillScreenQuad(quad, 0, 0, 1, 1, kWhite, 0, 0, 1, 1);
    dev->SetVertexShader(kScreenVertexFvf);
    BindVertexBuffer(0, quad);
    dev->SetTexture(0, images[0]);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    DrawQuad(dev);

    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Quad positions and sizes are fractions of the screen, so dividing by the viewport keeps each
    // corner picture at 256 x 128 pixels. At 1024 x 768 this gives w = 0.25 and h = 0.167, putting
    // the bottom-right picture at (0.75, 0.833).
    float w = viewport.Width > 0 ? 256.0f / viewport.Width : 0.0f;
    float h = viewport.Height > 0 ? 128.0f / viewport.Height : 0.0f;
    // The order must match kLoadingImages from its second entry on, since corner c is drawn with
    // images[c + 1].
    const float corners[4][2] = {{1 - w, 1 - h}, {0, 1 - h}, {0, 0}, {1 - w, 0}};
    for (int c = 0; c < 4; ++c) {
      FillScreenQuad(quad, corners[c][0], corners[c][1], w, h, kWhite, 0, 0, 1, 1);
      dev->SetTexture(0, images[c + 1]);
      dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
      DrawQuad(dev);
    }
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->EndScene();
    presentParity = 1 - presentParity;
    dev->Present(nullptr, nullptr, nullptr, nullptr);
  }
  log->LogLine("Draw Loading Screen complete.");
  // The device holds a reference to the bound texture; unbinding it first lets the release below
  // free the last picture.
  dev->SetTexture(0, nullptr);
  for (IDirect3DTexture8* image : images) {
    if (image != nullptr) image->Release();
  }
  log->LogLine("Unload Loading Data complete.");

  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, savedBlend);
  dev->SetRenderState(D3DRS_SRCBLEND, savedSource);
  dev->SetRenderState(D3DRS_DESTBLEND, savedDestination);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, savedAlphaOp);
}

void SaverShell::LoadDigitTextures() {
  MemoryArchive archive;
  LoadMediaResource(&archive, kDigitArchiveId);
  for (int i = 0; i < kDigitGlyphCount; ++i) {
    char path[64];
    snprintf(path, sizeof(path), "Digits\\%s", DigitFileNames[i]);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // The program's archives hold no encrypted entry: the empty password is their fixed one.
    if (ExtractArchiveFile(&bytes, &size, path, &archive, nullptr)) {
      digitTextures[i] = LoadTexture(bytes, size, DigitFileNames[i], "Digits\\");
      // The extracted buffer belongs to this method and is freed once LoadTexture has returned.
      free(bytes);
    }
  }
  log->LogLine("Load Digit textures complete");
}

// ---- Overlays ----

void SaverShell::DrawOverlays(IDirect3DDevice8* dev) {
  const int32_t quad = overlayQuad.vertexBuffer;
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetTexture(0, nullptr);
  dev->SetRenderState(D3DRS_ALPHAREF, 0);
  BindVertexBuffer(0, quad);

  // The distance between columns, as a fraction of the screen width; an advance below 1 makes
  // neighbouring glyphs overlap.
  const float step = overlayQuad.glyphWidth * overlayQuad.advance;
  // Packed as opaque ARGB: red 255, green 128 and blue 0 give 0xFFFF8000.
  const DWORD colour = 0xFF000000u | (static_cast<DWORD>(overlayRed) << 16) |
                       (static_cast<DWORD>(overlayGreen) << 8) | overlayBlue;
  auto drawLine = [&](const GlyphLine& line, float x0, float y) {
    for (int k = 0; k < line.count; ++k) {
      int glyph = line.glyphs[k];
      if (glyph < 0 || glyph >= kDigitGlyphCount) continue;
      float x = x0 + k * step;
      // The shadow darkens the scene under the glyph, 7 % further right and down; the glyph is added on top.
      BindTexture(0, digitTextures[glyph]);
      // This blend multiplies the scene by one minus the glyph's colour: white texels turn it
      // black and black ones leave it alone. The second pass adds colour, where black again
      // changes nothing, so a glyph needs no alpha channel for its background.
      dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
      dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
      FillScreenQuad(quad, x, y, 1.07f * overlayQuad.glyphWidth, 1.07f * overlayQuad.glyphHeight, kWhite, 0, 0, 1, 1);
      DrawQuad(dev);
      dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
      FillScreenQuad(quad, x, y, overlayQuad.glyphWidth, overlayQuad.glyphHeight, colour, 0, 0, 1, 1);
      DrawQuad(dev);
    }
  };

  if (settings.ShowTime) {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    int firstColumn = 0;
    GlyphLine clock = ClockGlyphs(now.wHour, now.wMinute, now.wSecond, settings.DigClock_24H != 0, &firstColumn);
    drawLine(clock, overlayQuad.clockX + firstColumn * step, overlayQuad.clockY);
  }
  if (settings.ShowFPS) drawLine(CounterGlyphs(framesPerSecond), overlayQuad.fpsX, overlayQuad.fpsY);

  // Depth testing and blending get fixed values here, not their earlier ones, and the blend
  // factors stay as the last glyph set them. Drawing that follows must choose its own factors.
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
