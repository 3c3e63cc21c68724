// Translation of a Direct3D 8 vertex shader (declaration + vs.1.1 token stream, as given to
// CreateVertexShader) into a GLSL 4.50 core vertex shader. A pure function: no GL, no device.
//
// The GLSL it produces meets the device's fixed interface:
//   inputs    layout(location = N) in vec4 vN;   for every register N the declaration loads
//             (components the stream lacks read as Direct3D defaults them: (0, 0, 0, 1));
//   constants uniform vec4 c[96];                 uploaded by SetVertexShaderConstant; constants
//             given by `def` instructions are applied by the shader itself and win over c[];
//   outputs   gl_Position = oPos, unchanged (the device's clip control and viewport keep
//             Direct3D's conventions), and
//             out vec4 vs_oD0; out vec4 vs_oD1;      (colours, clamped to 0..1 as Direct3D does)
//             out vec4 vs_oT0; ... out vec4 vs_oT7;  (texture coordinates)
//             out float vs_oFog;                     (fog factor; 1 when the shader never writes oFog)
//             oPts -> gl_PointSize.
//   Outputs the shader never writes are still declared and set: vs_oD0/vs_oD1 to (1, 1, 1, 1)
//   and (0, 0, 0, 0), vs_oTn to (0, 0, 0, 1), so the device's fragment shaders can rely on them.
// The fixed-function vertex programs the device generates write the same names, so one
// fragment-shader generator serves both.
#pragma once

#include <string>

#include "windows.h"

namespace d3d8 {

struct VertexShaderTranslation {
  bool ok = false;
  std::string glsl;     // GLSL 4.50 core vertex shader source when ok
  std::string message;  // why the tokens were refused when not ok
};

// declaration: D3DVSD_* tokens up to D3DVSD_END(); function: vs.1.1 tokens from the version
// token 0xFFFE0101 up to D3DVS_END(). Both are read only up to their end tokens; at most
// maxTokens DWORDs are read from each, so a missing end token fails instead of overrunning.
VertexShaderTranslation TranslateVertexShader(const DWORD* declaration, const DWORD* function,
                                              size_t maxTokens = 65536);

}  // namespace d3d8
