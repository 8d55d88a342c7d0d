// The inverse of a mapping, found numerically. The engine maps a corrected position to the source
// position it is read from; running a kernel through the inverse instead turns an ideal picture
// into the photograph a lens with those parameters would have taken.
#pragma once

#include "engine/resampling.h"

namespace maridex::demo {

struct InverseMapping {
    MapFunction forward;
    const void* context;  // handed to `forward`
};

// Has the shape of MapFunction with `inverse` pointing to an InverseMapping: answers the position
// that `forward` sends to (x, y). Newton's method from (x, y) itself; when it does not settle on a
// point where the mapping keeps its orientation, both results are NaN.
void mapByInverse(double x, double y, double* sourceX, double* sourceY, const void* inverse);

}  // namespace maridex::demo
