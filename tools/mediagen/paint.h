// Drawing primitives for the painted pictures (trees, leaves, wings, labels): soft-edged discs,
// thick tapered strokes and shaded blobs, all with coverage-based anti-aliasing.
#pragma once
#include "image.h"

// Disc of radius r at (cx, cy); edge softness in pixels.
void Disc(Image& im, float cx, float cy, float r, Rgba c, float soft = 1.0f);
// Stroke from (x0, y0) to (x1, y1) whose width runs from w0 to w1.
void Stroke(Image& im, float x0, float y0, float x1, float y1, float w0, float w1, Rgba c);
// A leaf clump: a disc shaded as a sphere lit from the upper right, edge broken by noise.
void Clump(Image& im, float cx, float cy, float r, Rgba base, float light, uint32_t seed);
Rgba Shade(Rgba c, float k);
float Smoothstep(float a, float b, float x);
