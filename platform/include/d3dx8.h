// D3DX 8, the Direct3D 8 utility library: the subset the program uses (math, buffers, the vs.1.1
// assembler, texture creation). Declarations written for this project from the public reference.
#pragma once

#include "d3d8.h"
#include "d3dx8math.h"
#include "d3dx8core.h"
#include "d3dx8tex.h"
