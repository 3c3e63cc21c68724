// The sun sprite and lens flare (see sun_flare.h).
#include "scene/sun_flare.h"

#include <math.h>
#include <string.h>

#include "scene/archive_texture.h"

namespace {

// Projects a fixed sky direction through the device's current transforms and draws a glow there,
// plus a row of tinted sprites along the line through the screen centre. PlaceSun decides
// visibility, size and rectangle; PlaceOnDevice feeds it from the device and gates both DrawSun
// and DrawFlare. The sprites share one four-vertex buffer, so FillViewportQuad has to run just
// before the draw that uses it. CreateSunQuad and LoadSunFlare must come first: without the buffer
// nothing is drawn, and without the loaded elements DrawFlare adds no sprites to the glow.
const char* const kSunTextureFiles[kSunTextureCount] = {"corona.tga", "coronacircle.tga", "coronaringa.tga",
                                                        "coronaringa.tga"};

// Position is a fraction of the distance from screen centre to sun: -0.75 lies three quarters of
// the way towards the sun, 0.95 almost at its mirror image. The second value indexes
// kSunTextureFiles, whose entry 0 is kept for the glow.
const FlareElement kFlareElements[kFlareElementCount] = {
    {-0.75f, 3, 0.12f, 50, 30, 5},  {-0.25f, 2, 0.17f, 128, 50, 50}, {0.05f, 1, 0.21f, 64, 25, 25},
    {0.5f, 2, 0.17f, 128, 50, 50},  {0.65f, 3, 0.12f, 60, 30, 60},   {0.95f, 1, 0.15f, 50, 20, 35},
};

Matrix4 ToMatrix(const D3DMATRIX& m) {
  Matrix4 r;
  // Works because both types store sixteen floats row by row.
  memcpy(r.m, &m, sizeof r.m);
  return r;
}

// Keeps the low eight bits and does not clamp: 300 becomes 44. Callers therefore need a brightness
// from 0 to 1.
DWORD Channel(float value) { return static_cast<DWORD>(static_cast<int>(value)) & 0xFF; }

// Reads the device's transforms and viewport and places the sun; false when it is not drawn.
bool PlaceOnDevice(SunFlare* sun, IDirect3DDevice8* device, D3DVIEWPORT8* viewport, SunPlacement* place) {
  // The camera and world transforms must already be set on the device when this runs.
  D3DMATRIX world, view, projection;
  device->GetViewport(viewport);
  device->GetTransform(D3DTS_WORLD, &world);
  device->GetTransform(D3DTS_VIEW, &view);
  device->GetTransform(D3DTS_PROJECTION, &projection);
  *place = PlaceSun(*sun, ToMatrix(world), ToMatrix(view), ToMatrix(projection));
  // Stored before the visibility test, so it also changes in frames that draw nothing.
  sun->angle = place->angle;
  return place->visible && sun->quad != nullptr;
}

void DrawSprite(SunFlare* sun, IDirect3DDevice8* device, const D3DVIEWPORT8& viewport, const SunPlacement& place,
                float scale) {
  BindTexture(0, sun->textures[0]);
  // Brightness scales the colour here and alpha stays full; DrawFlare's elements carry it in alpha
  // instead.
  DWORD colour = 0xFF000000u | Channel(sun->red * scale) << 16 | Channel(sun->green * scale) << 8 |
                 Channel(sun->blue * scale);
  FillViewportQuad(sun, viewport, place.x, place.y, place.w, place.h, colour, 0, 0, 1, 1);
  device->SetVertexShader(kScreenVertexFvf);
  device->SetStreamSource(0, sun->quad, sizeof(ScreenVertex));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

}  // namespace

void CreateSunQuad(SunFlare* sun, IDirect3DDevice8* device) {
  // A managed buffer survives a device reset, so it need not be made again.
  if (FAILED(device->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, kScreenVertexFvf,
                                        D3DPOOL_MANAGED, &sun->quad))) {
    sun->quad = nullptr;
    return;
  }
  BYTE* data = nullptr;
  if (FAILED(sun->quad->Lock(0, 0, &data, 0)) || data == nullptr) return;
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  ScreenVertex* v = reinterpret_cast<ScreenVertex*>(data);
  // The depth 0.98 and the 0.5 after it are written here once; WriteViewportQuad leaves both
  // alone.
  for (int i = 0; i < 4; ++i) v[i] = ScreenVertex{0, 0, 0.98f, 0.5f, 0xFFFFFFFFu, uv[i][0], uv[i][1]};
  sun->quad->Unlock();
}

void LoadSunFlare(SunFlare* sun, MemoryArchive* archive) {
  for (int i = 0; i < kSunTextureCount; ++i) {
    sun->textures[i] = LoadArchiveTexture(archive, "Texture\\", kSunTextureFiles[i]);
  }
  // Loading resets sizes, angles and colour to these values, so custom ones must be set
  // afterwards. The sun's direction and distance are not touched.
  sun->textureCount = kSunTextureCount;
  sun->sunSize = 0.35f;
  sun->sunGrow = 0.75f;
  sun->fadeAngle = 22;
  sun->maxAngle = 32;
  sun->red = 230;
  sun->green = 180;
  sun->blue = 55;
  sun->elementCount = kFlareElementCount;
  memcpy(sun->elements, kFlareElements, sizeof kFlareElements);
}

SunPlacement PlaceSun(const SunFlare& sun, const Matrix4& world, const Matrix4& view, const Matrix4& projection) {
  SunPlacement place = {};
  Vec3 p = Vec3Scale(sun.distance, DirectionFromAngles(sun.azimuth, sun.elevation));
  // Rotation only: the sun moves with the camera's turning, never with its position.
  Matrix4 rotation = view;
  rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
  Matrix4 m = MatrixMultiply(world, rotation);
  Vec4 e = TransformPoint(p, m);
  // Angle off the view axis in degrees. A sun behind the camera and off the axis has negative e.z
  // and so a negative angle, which the next test rejects together with NaN.
  place.angle = Atan(Sqrt(e.x * e.x + e.y * e.y) / e.z) / DEG_TO_RAD;
  if (!(place.angle >= 0) || place.angle > sun.maxAngle) return place;
  Vec4 c = TransformPoint(p, MatrixMultiply(m, projection));
  place.sx = (c.x / c.w + 1) * 0.5f;
  place.sy = (1 - c.y / c.w) * 0.5f;
  place.size = sun.sunSize;
  // The glow grows towards the view axis: at 11 degrees the defaults give 11 / 22 * 0.75 + 0.35 =
  // 0.725, at 0 degrees 1.1, and from 22 degrees on 0.35.
  if (place.angle < sun.fadeAngle) place.size = (sun.fadeAngle - place.angle) / sun.fadeAngle * sun.sunGrow + sun.sunSize;
  // Three quarters of the height as a fraction of the width looks square on a 4:3 viewport: 0.75 *
  // 800 = 600 pixels.
  place.w = place.size * 0.75f;
  place.h = place.size;
  place.x = place.sx - place.size * 0.5f * 0.75f;
  place.y = place.sy - place.size * 0.5f;
  place.visible = true;
  return place;
}

void FlareElementCentre(float sx, float sy, float position, float* ex, float* ey) {
  // The result equals 0.5 - position * (dx, dy). For a sun at (0.8, 0.1), r is 0.5 and theta
  // 306.87 degrees, so position 0.5 lands at (0.35, 0.7).
  float dx = sx - 0.5f, dy = sy - 0.5f;
  float r = Sqrt(dx * dx + dy * dy);
  // The line's angle is undefined with the sun at the centre; r = 0 puts everything there.
  float theta = 0;
  if (r > 0) {
    theta = Atan(dy / dx) / DEG_TO_RAD;
    // Atan covers only the right half-plane; a sun left of the centre needs the opposite
    // direction.
    if (dx < 0) theta += 180;
    if (dx > 0 && dy < 0) theta += 360;
  }
  *ex = -Cos(theta * DEG_TO_RAD) * r * position + 0.5f;
  *ey = -Sin(theta * DEG_TO_RAD) * r * position + 0.5f;
}

void WriteViewportQuad(ScreenVertex q[4], const D3DVIEWPORT8& vp, float x, float y, float w, float h, DWORD colour,
                       float uLeft, float vTop, float uRight, float vBottom) {
  float X = static_cast<float>(vp.X), Y = static_cast<float>(vp.Y);
  float W = static_cast<float>(vp.Width), H = static_cast<float>(vp.Height);
  // Strip order is bottom left, top left, bottom right, top right, matching the texture arrays
  // below. The viewport's origin is added because the positions are pixels: x = 0.25 of a width of
  // 800 at origin 0 gives 200.
  const float px[4] = {X + W * x, X + W * x, X + W * (x + w), X + W * (x + w)};
  const float py[4] = {Y + H * (y + h), Y + H * y, Y + H * (y + h), Y + H * y};
  const float pu[4] = {uLeft, uLeft, uRight, uRight};
  const float pv[4] = {vBottom, vTop, vBottom, vTop};
  for (int i = 0; i < 4; ++i) {
    q[i].x = px[i];
    q[i].y = py[i];
    q[i].colour = colour;
    q[i].u = pu[i];
    q[i].v = pv[i];
  }
}

HRESULT FillViewportQuad(SunFlare* sun, const D3DVIEWPORT8& viewport, float x, float y, float w, float h,
                         DWORD colour, float uLeft, float vTop, float uRight, float vBottom) {
  BYTE* data = nullptr;
  if (sun->quad == nullptr || FAILED(sun->quad->Lock(0, 0, &data, 0)) || data == nullptr) return E_FAIL;
  WriteViewportQuad(reinterpret_cast<ScreenVertex*>(data), viewport, x, y, w, h, colour, uLeft, vTop, uRight, vBottom);
  sun->quad->Unlock();
  return S_OK;
}

void DrawSun(SunFlare* sun, IDirect3DDevice8* device, float brightness) {
  D3DVIEWPORT8 viewport;
  SunPlacement place;
  if (!PlaceOnDevice(sun, device, &viewport, &place)) return;
  DrawSprite(sun, device, viewport, place, brightness);
}

void DrawFlare(SunFlare* sun, IDirect3DDevice8* device, float brightness) {
  D3DVIEWPORT8 viewport;
  SunPlacement place;
  if (!PlaceOnDevice(sun, device, &viewport, &place)) return;
  // Besides the dim glow, this call sets the vertex format and stream source that the element
  // draws below depend on.
  DrawSprite(sun, device, viewport, place, 0.45f * brightness);
  DWORD alpha = Channel(brightness * 255) << 24;
  for (int i = 0; i < sun->elementCount; ++i) {
    const FlareElement& e = sun->elements[i];
    float ex, ey;
    FlareElementCentre(place.sx, place.sy, e.position, &ex, &ey);
    DWORD colour = alpha | static_cast<DWORD>(e.red) << 16 | static_cast<DWORD>(e.green) << 8 | static_cast<DWORD>(e.blue);
    FillViewportQuad(sun, viewport, ex - e.size * 0.5f * 0.75f, ey - e.size * 0.5f, e.size * 0.75f, e.size, colour, 0,
                     0, 1, 1);
    // An index outside the table keeps the previously bound texture.
    if (e.texture >= 0 && e.texture < sun->textureCount) BindTexture(0, sun->textures[e.texture]);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
}

void ReleaseSunFlare(SunFlare* sun) {
  if (sun->quad != nullptr) sun->quad->Release();
  // Clearing the pointer makes a second call harmless and turns later draws into no-ops.
  sun->quad = nullptr;
}
