// Profile bytes through the reader and the zoom interpolation. Aborts when a profile breaks the
// record's promises: entries strictly ascending at finite focal lengths of 0 or more, texts
// terminated within their limit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "profiles/lens_profile.h"
#include "profiles/zoom_interpolation.h"

namespace {

void require(bool condition)
{
    if (!condition) std::abort();
}

bool terminated(const char* text) { return std::memchr(text, '\0', maridex::profileTextLimit + 1) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024) return 0;
    maridex::LensProfile* profile = maridex::readLensProfileFromMemory(reinterpret_cast<const char*>(data), size);
    if (profile == nullptr) return 0;
    require(terminated(profile->camera) && terminated(profile->lens) && terminated(profile->date) &&
            terminated(profile->author));
    double previous = -1.0;
    for (const maridex::LensProfileEntry& entry : profile->entries) {
        require(std::isfinite(entry.focallength) && entry.focallength >= 0.0 && entry.focallength > previous);
        previous = entry.focallength;
    }
    for (double focalLength : {0.0, 18.0, 50.0, 200.0}) {
        const maridex::ProfileSelection selection = maridex::interpolateProfile(*profile, focalLength);
        require(profile->entries.empty() == (selection.result == maridex::selectionNoEntries));
    }
    maridex::releaseLensProfile(profile);
    return 0;
}
