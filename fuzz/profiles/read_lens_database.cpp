// Lens database XML through the reader, then every lens it keeps through the interpolation and
// the conversion for one photograph. Aborts when a kept lens breaks the reader's promises
// (entries strictly ascending at positive finite focal lengths) or a conversion is accepted with
// a residual that is not a finite number within the limit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "profiles/lens_database.h"

namespace {

void require(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024) return 0;
    maridex::LensDatabase database;
    std::string error;
    if (!maridex::readLensDatabaseXml(reinterpret_cast<const char*>(data), size, database, error)) {
        require(!error.empty() && database.lenses.empty() && database.cameras.empty());
        return 0;
    }
    for (const maridex::DatabaseLens& lens : database.lenses) {
        double previous = 0.0;
        for (const maridex::DatabaseDistortion& entry : lens.distortions) {
            require(std::isfinite(entry.focal) && entry.focal > previous);
            previous = entry.focal;
        }
        require(lens.aspectRatio >= 1.0 && std::isfinite(lens.aspectRatio));
        maridex::RadialPolynomial polynomial;
        if (!maridex::interpolateDistortion(lens.distortions, lens.distortions.front().focal * 1.1, polynomial, error))
            continue;
        const double crop = lens.cropFactor > 0.0 ? lens.cropFactor : 1.0;
        const maridex::ConvertedDistortion converted =
            maridex::convertDistortion(polynomial, {crop, lens.aspectRatio, crop, 640, 480});
        if (converted.accepted && !converted.exact)
            require(converted.residualPixels <= maridex::largestAcceptedResidual);
    }
    return 0;
}
