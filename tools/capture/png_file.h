// Writes 8-bit RGB pictures as PNG files, for the frames of brennmoor-capture.
#pragma once

#include <stdint.h>

#include <string>

// rgb holds height rows of width pixels, three bytes each, top row first.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb);
