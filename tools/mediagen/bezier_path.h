// Waypoints to Bézier chains: the readable sources list the places a path passes through, and
// the scene formats want cubic segments whose points 3k..3k+3 form segment k. A Catmull-Rom
// spline through the waypoints gives those control points.
#pragma once
#include <vector>

#include "vec3.h"

// Returns 3 (n - 1) + 1 control points for n waypoints (closed: the chain returns to the first
// waypoint and its last point repeats the first).
std::vector<V3> CatmullRomToBezier(const std::vector<V3>& waypoints, bool closed);
// The program's parameter direction: t = 1 gives C0, t = 0 gives C3.
V3 EvalSegment(const V3* c, float t);
