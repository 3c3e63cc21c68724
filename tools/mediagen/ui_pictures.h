// Pictures of the shell and the dialogs: the loading screen (background and the corner
// label), the preview picture, the product picture, the logo and the icon.
#pragma once
#include "font_text.h"
#include "image.h"

void MakeLoadingBackground(const FontFace& font, Image& out);   // 512 x 512
void MakeLoadingCorner(const FontFace& font, Image& out);       // 256 x 128 with alpha
void MakeLandscapePicture(const FontFace& font, int width, int height, bool title, Image& out);
void MakeLogo(int size, Image& out);                            // with alpha, for the icon too
