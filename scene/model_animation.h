// Key-framed bone animation of skinned models (ESA files): position and rotation keys per bone,
// interpolated with a short-arc slerp, and CPU skinning of the mesh positions and normals into
// the model's vertex buffers. Bones are posed independently in model space (no parent chain).
#pragma once

#include <windows.h>

#include "scene/model.h"
#include "scene/scene_math.h"

// Parses an ESA file for the model's bones. The caller keeps the bytes. A file shorter than its
// bones need, a negative count, or a duration or key spacing that is not positive leaves it unloaded
// (the model is drawn unposed) and returns E_FAIL.
HRESULT LoadAnimation(Model* model, const BYTE* bytes, DWORD size);
void SetAnimationTime(Model* model, float ms);
// Advances the pose time by dt ms (wrapping at the duration), poses every bone and rewrites the
// skinned vertex buffers. Does nothing for a model without a loaded animation or bones.
void PoseModel(Model* model, float dt);

// Spherical interpolation along the shorter arc; linear when the keys nearly coincide.
Vec4 Slerp(Vec4 a, Vec4 b, float t);
// The rotation matrix of a unit quaternion (D3DXMatrixRotationQuaternion's layout).
Matrix4 QuaternionMatrix(Vec4 q);
// A creature's clock after dt scene units (100 ms) at the given speed, wrapped at the duration.
float AdvanceAnimationClock(float clock, float dt, float speed, int32_t duration);
