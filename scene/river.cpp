// The river and pools: file parser, ribbon mesh and drawing (see river.h).
#include "scene/river.h"

#include <string.h>

#include "media/vertex_shader_loader.h"
#include "scene/archive_texture.h"
#include "scene/byte_reader.h"

namespace {

// Turns river records into textured triangle strips and draws them. ReadRiverFile fills the
// strips, LoadRiver replaces their texture paths with loaded textures and sets rebuildFrames,
// UpdateRiver builds the meshes while that counter is above zero, and RenderRiver draws the strips
// that got vertex pairs. CreateRiverShader resets stripCount to 0, so it has to run before
// LoadRiver or the loaded strips are lost.
constexpr DWORD kOpaqueWhite = 0xFFFFFFFF;
// White with zero alpha, not zero in all channels, so interpolating towards it fades the ribbon
// without darkening its colour.
constexpr DWORD kClearWhite = 0x00FFFFFF;

// Cosine-series coefficients (the last two exactly these, not 1/24 and 1/720), the wrap
// constants, the wave frequencies and the wave heights of River.vsh.
constexpr float kRiverConstants[4][4] = {
    {1.0f, -0.5f, 0.041f, -0.001388f},
    {3.14159265f, 0.15915494f, 6.28318531f, 10.05f},
    {5.0f, 1.0f, 2.0f, 0.75f},
    {0.25f, 0.25f, 7.0f, 0.75f},
};

// Neighbouring segments share a point: segment 0 uses points 0 to 3 and segment 1 points 3 to 6,
// so s must stay below (pointCount - 1) / 3.
BezierSegment StripSegment(const RiverStrip& strip, int s) {
  const RiverPoint* p = &strip.points[3 * s];
  return {{p[0].x, p[0].y, p[0].z}, {p[1].x, p[1].y, p[1].z}, {p[2].x, p[2].y, p[2].z}, {p[3].x, p[3].y, p[3].z}};
}

Vec3 Side(Vec3 centre, float heading, float width) {
  // y is kept, so the ribbon is level across its width. Heading 0 moves towards +x, heading 90
  // towards +z.
  return {centre.x + Cos(heading * DEG_TO_RAD) * width, centre.y, centre.z + Sin(heading * DEG_TO_RAD) * width};
}

void WritePair(SceneVertex* out, Vec3 left, Vec3 right, float u, DWORD colour) {
  out[0] = {left.x, left.y, left.z, 0, 0, 0, colour, u, 1};
  out[1] = {right.x, right.y, right.z, 0, 0, 0, colour, u, 0};
}

}  // namespace

// ---- Parsing ------------------------------------------------------------------------------

void ReadRiverFile(River* river, const BYTE* bytes, DWORD size) {
  ByteReader r = {bytes, size, 0};
  int32_t count = 0;
  river->stripCount = 0;
  if (!r.ReadInt32(&count)) return;
  for (int32_t i = 0; i < count; ++i) {
    uint16_t pointCount = 0;
    char name[128];
    float textureLength = 0;
    int32_t closed = 0;
    // The whole record, points included, must be present before a slot is taken, so a truncated
    // one leaves no half-filled strip. A point takes 16 bytes, the four floats of RiverPoint.
    if (!r.ReadBytes(&pointCount, 2) || !r.Skip(2) || !r.ReadString(name, sizeof name) ||
        !r.ReadFloat(&textureLength) || !r.ReadInt32(&closed) || !r.Has(16u * pointCount)) {
      return;
    }
    if (river->stripCount == kMaxRiverStrips) {
      r.Skip(16u * pointCount);
      continue;
    }
    RiverStrip& strip = river->strips[river->stripCount++];
    strip.closed = closed == 1;
    strip.textureLength = textureLength;
    strip.texture = TextureRef{};
    memcpy(strip.texture.path, name, sizeof name);
    strip.pointCount = pointCount < kMaxRiverPoints ? pointCount : kMaxRiverPoints;
    r.ReadBytes(strip.points, 16u * strip.pointCount);
    // Of 200 points 150 are stored and the other 50, 800 bytes, are skipped here so that the next
    // record is read from its start.
    r.Skip(16u * (pointCount - strip.pointCount));
    // 150 points give 149 / 3 = 49 segments, which use 148 points; the last two are ignored. Zero
    // points give -1 / 3, which is 0 in int arithmetic.
    strip.segmentCount = (strip.pointCount - 1) / 3;
    strip.pairCount = 0;
  }
}

// ---- Mesh ---------------------------------------------------------------------------------

int StripVertexCapacity(const RiverStrip& strip, int samplesPerSegment) {
  return samplesPerSegment * 6 * ((strip.pointCount - 1) / 3);
}

int WriteStripVertices(const RiverStrip& strip, int samplesPerSegment, SceneVertex* out, int capacity) {
  const int n = samplesPerSegment;
  const int segments = (strip.pointCount - 1) / 3;
  if (strip.pointCount < 2 || segments < 1 || n < 2) return 0;
  // A segment writes n - 1 pairs and the strip one closing pair: two segments at n = 55 make 109
  // pairs, 218 vertices. Checking this first lets the loop write without bounds tests.
  if (2 * (segments * (n - 1) + 1) > capacity) return 0;

  int pairs = 0;
  float uAccum = 0;
  float heading = 0;
  Vec3 prev = {};
  SceneVertex firstPair[2] = {};
  for (int s = 0; s < segments; ++s) {
    BezierSegment seg = StripSegment(strip, s);
    float w0 = strip.points[3 * s].width, w3 = strip.points[3 * s + 3].width;
    bool fades = !strip.closed && s == segments - 1;
    // EvalBezier returns the segment's start at t = 1 and its end at t = 0, so the walk begins
    // here and t falls. A pair is written at the start of its step, which gives a point shared by
    // two segments one pair, not two.
    prev = EvalBezier(1, seg);
    for (int q = 1; q < n; ++q) {
      float step = static_cast<float>(q) / (n - 1);
      Vec3 p = EvalBezier(1 - step, seg);
      Vec3 back = Vec3Sub(prev, p);
      float len = Vec3Length(back);
      // Coinciding samples have no direction: keep the last heading instead of a NaN one.
      if (len > 0) heading = HeadingDegrees(Vec3Scale(1 / len, back));
      float width = w0 + step * (w3 - w0);
      DWORD colour = kOpaqueWhite;
      if (fades) {
        // At n = 55 the last segment's first pair gets alpha 255 and its 54th (1 - 53 / 54) * 255,
        // cut to 4; the closing pair then ends the fade at 0.
        DWORD alpha = static_cast<DWORD>((1 - static_cast<float>(q - 1) / (n - 1)) * 255);
        colour = alpha << 24 | 0xFFFFFF;
      }
      SceneVertex* pair = out + 2 * pairs;
      WritePair(pair, Side(prev, heading + 90, width), Side(prev, heading - 90, width), uAccum / strip.textureLength,
                colour);
      if (q == 1 && s == 0) memcpy(firstPair, pair, sizeof firstPair);
      prev = p;
      uAccum += len;
      ++pairs;
    }
  }
  // The closing pair at the end of the last segment; a closed strip joins its first pair.
  float w3 = strip.points[3 * segments].width;
  SceneVertex* pair = out + 2 * pairs;
  float u = uAccum / strip.textureLength;
  // Reusing the first pair's corners closes the loop without a gap. u still takes the accumulated
  // length, because going back to 0 would squeeze the whole texture run in reverse into the last
  // step.
  if (strip.closed) {
    WritePair(pair, {firstPair[0].x, firstPair[0].y, firstPair[0].z}, {firstPair[1].x, firstPair[1].y, firstPair[1].z},
              u, kOpaqueWhite);
  } else {
    WritePair(pair, Side(prev, heading + 90, w3), Side(prev, heading - 90, w3), u, kClearWhite);
  }
  return pairs + 1;
}

void BuildStripMesh(RiverStrip* strip, int samplesPerSegment) {
  if (strip->pointCount < 2) return;
  strip->segmentCount = (strip->pointCount - 1) / 3;
  strip->pairCount = 0;
  int capacity = StripVertexCapacity(*strip, samplesPerSegment);
  // Fewer than four points hold no segment and give capacity 0, so no buffer is requested for
  // them.
  if (capacity <= 0) return;
  if (FAILED(CreateVertexBuffer(strip->mesh, kSceneVertexFvf, capacity))) return;
  auto* vertices = static_cast<SceneVertex*>(LockVertexBuffer(strip->mesh));
  if (vertices == nullptr) return;
  strip->pairCount = WriteStripVertices(*strip, samplesPerSegment, vertices, capacity);
  UnlockVertexBuffer(strip->mesh);
}

// ---- River --------------------------------------------------------------------------------

River::River() : stripCount(0), samplesPerSegment(kRiverSamplesPerSegment), rebuildFrames(0), strips(), shader(0) {
  for (RiverStrip& strip : strips) {
    strip.texture = TextureRef{};
    strip.mesh = -1;
  }
}

HRESULT River::LoadRiver(IDirect3DDevice8* device, MemoryArchive* archive, const BYTE* bytes, DWORD size) {
  ReadRiverFile(this, bytes, size);
  for (int i = 0; i < stripCount; ++i) {
    RiverStrip& strip = strips[i];
    char name[128];
    // The path is copied out first because the assignment below replaces the TextureRef that holds
    // it.
    memcpy(name, strip.texture.path, sizeof name);
    strip.texture = LoadArchiveTexture(archive, "Texture\\", name);
  }
  rebuildFrames = 2;
  return S_OK;
}

HRESULT River::CreateRiverShader(IDirect3DDevice8* device, MemoryArchive* archive) {
  rebuildFrames = 2;
  stripCount = 0;
  samplesPerSegment = kRiverSamplesPerSegment;
  shader = archive != nullptr ? LoadVertexShader(device, *archive, "shaders\\River.vsh", DeclOneTex) : 0;
  return S_OK;
}

HRESULT River::UpdateRiver(int unused) {
  if (rebuildFrames > 0) {
    for (int i = 0; i < stripCount; ++i) BuildStripMesh(&strips[i], samplesPerSegment);
    rebuildFrames -= 1;
  }
  return S_OK;
}

HRESULT River::RenderRiver(IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // The water is still tested against the depth buffer but leaves no depth of its own, so it
  // cannot hide what is drawn behind it later.
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetVertexShaderConstant(20, kRiverConstants, 4);

  for (int i = 0; i < stripCount && shader != 0; ++i) {
    const RiverStrip& strip = strips[i];
    if (strip.pointCount < 2 || strip.pairCount == 0) continue;
    BindTexture(0, strip.texture);
    BindVertexBuffer(0, strip.mesh);
    device->SetVertexShader(shader);
    // A triangle strip has two triangles fewer than vertices: 55 pairs are 110 vertices and 108
    // triangles.
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2 * strip.pairCount - 2);
  }

  // What the models and terrain drawn in later frames expect: fixed function, lit, opaque.
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetVertexShader(kSceneVertexFvf);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
  device->LightEnable(0, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  return S_OK;
}
