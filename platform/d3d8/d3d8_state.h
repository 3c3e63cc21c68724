// The state record of a device: every value the Direct3D 8 state calls set, with Direct3D's
// initial values, plus generation counters that tell which groups of shader uniforms changed.
#pragma once

#include <array>
#include <cstdint>

#include "d3d8.h"

namespace d3d8 {

constexpr int kMaxStages = 8;
constexpr int kMaxLights = 8;  // lights that can be enabled at once (MaxActiveLights)
constexpr int kMaxStreams = 8;
constexpr int kShaderConstants = 96;
constexpr int kRenderStates = 256;
constexpr int kStageStates = 32;

// Uniform groups; a program remembers the generation of each group it last received.
enum UniformGroup { kTransforms, kLighting, kMaterial, kFragmentConstants, kVertexConstants, kGroupCount };

struct LightSlot {
  D3DLIGHT8 light;
  bool enabled;
};

struct DeviceState {
  std::array<DWORD, kRenderStates> render{};
  std::array<std::array<DWORD, kStageStates>, kMaxStages> stage{};
  D3DMATRIX world, view, projection;
  std::array<D3DMATRIX, kMaxStages> textureMatrix;
  D3DVIEWPORT8 viewport{};
  D3DMATERIAL8 material{};
  // Lights by index as the program numbers them; Direct3D allows any index.
  static constexpr int kLightIndices = 64;
  std::array<LightSlot, kLightIndices> lights{};
  std::array<float, kShaderConstants * 4> vertexConstants{};
  std::array<uint64_t, kGroupCount> generation{};
};

// Direct3D 8's initial device state (Reset returns to it too).
void InitDeviceState(DeviceState* state, UINT width, UINT height, bool hasDepth);

inline float AsFloat(DWORD value) {
  float f;
  static_assert(sizeof f == sizeof value);
  __builtin_memcpy(&f, &value, sizeof f);
  return f;
}

inline DWORD AsDword(float value) {
  DWORD d;
  __builtin_memcpy(&d, &value, sizeof d);
  return d;
}

}  // namespace d3d8
