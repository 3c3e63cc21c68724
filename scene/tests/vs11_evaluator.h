// A small interpreter of Direct3D 8 vs.1.1 token streams, so the shader tests can run the
// assembled shaders on known inputs and compare with the formulas they implement.
#pragma once

#include <windows.h>

#include <vector>

struct Vs11Machine {
  float c[96][4] = {};
  float v[16][4] = {};
  float r[12][4] = {};
  float a0[4] = {};
  float oPos[4] = {};
  float oD[2][4] = {};
  float oT[8][4] = {};
  float oFog[4] = {};
  float oPts[4] = {};
};

// Runs the shader once; false on a token it does not know.
bool RunVs11(const std::vector<DWORD>& tokens, Vs11Machine* m);
// Assembles resources/shaders/<name> with D3DXAssembleShader; empty on failure (errors printed).
std::vector<DWORD> AssembleShaderFile(const char* name);
