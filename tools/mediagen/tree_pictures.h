// Cut-out tree pictures for the billboards ("tree00.tga" ... "tree09.tga"): bushes and small
// trees (types 0-2), tall broadleaves and a spruce (3-5), a poplar (6), birches (7), a pine (8)
// and a dead tree (9). The trunk's foot sits at kTreeFootV of the height (scatter.h).
#pragma once
#include "image.h"

void MakeTreePicture(int type, int size, Image& out);
