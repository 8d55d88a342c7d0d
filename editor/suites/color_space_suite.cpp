// Conversions to monitor RGB. LittleCMS transforms are made once and kept: Lab to sRGB, the
// generic CMYK profile to sRGB, and the last document profile used, keyed by its bytes. They run
// unoptimised: the precalculated 8-bit tables are several levels off in dark colours and
// mishandle inverted CMYK, so CMYK is inverted here and handed over as ink amounts.

#include "editor/suites/color_space_suite.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "editor/files/document.h"
#include "editor/host/host_services.h"
#include "editor/host/procedure_guard.h"

namespace maridex::editor {

namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// Takes and gives values in 0..1 and undoes the sRGB curve, so that the result is proportional to
// light. encodeSrgb is its inverse.
double decodeSrgb(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double encodeSrgb(double value)
{
    return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1.0 / 2.4) - 0.055;
}

// Process inks as they look on white paper at full coverage, in sRGB: cyan, magenta, yellow,
// black. Each ink passes a share of the light in each of red, green and blue; inks printed over
// each other multiply their shares.
constexpr double inkColours[4][3] = {{0, 174, 239}, {236, 0, 140}, {255, 242, 0}, {35, 31, 32}};

// What sampleInks needs at each grid node. The transform is borrowed and must outlive the
// sampling. The shares are indexed by ink, then by red, green and blue, and are in linear light,
// not sRGB values.
struct InkSampler {
    cmsHTRANSFORM srgbToLab;
    double transmission[4][3];
};

// LittleCMS calls this for each grid node with ink amounts of 0..65535. A zero answer would stop
// the sampling, so it answers 1.
cmsInt32Number sampleInks(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto& sampler = *static_cast<const InkSampler*>(cargo);
    double rgb[3];
    for (int channel = 0; channel < 3; ++channel) {
        double light = 1.0;
        for (int ink = 0; ink < 4; ++ink) {
            const double coverage = in[ink] / 65535.0;
            // Full coverage leaves the ink's own share and no coverage leaves 1. Cyan passes no
            // red, so half coverage of cyan alone leaves 0.5 of the red light, and full coverage
            // leaves none whatever the other inks do.
            light *= 1.0 - coverage * (1.0 - sampler.transmission[ink][channel]);
        }
        // The light is multiplied in linear terms, but the sRGB profile behind srgbToLab expects
        // values on the sRGB curve.
        rgb[channel] = encodeSrgb(light);
    }
    cmsCIELab lab;
    cmsDoTransform(sampler.srgbToLab, rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

// An output profile from CMYK ink amounts to Lab, sampled from the ink model on a grid.
Profile makeGenericCmykProfile()
{
    Profile srgb(cmsCreate_sRGBProfile());
    Profile lab(cmsCreateLab4Profile(nullptr));
    if (!srgb || !lab)
        return nullptr;
    Transform toLab(cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL,
                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    if (!toLab)
        return nullptr;
    // The ink colours are given as sRGB bytes. They are decoded once here because shares of light
    // can be multiplied only in linear form.
    InkSampler sampler{toLab.get(), {}};
    for (int ink = 0; ink < 4; ++ink)
        for (int channel = 0; channel < 3; ++channel)
            sampler.transmission[ink][channel] = decodeSrgb(inkColours[ink][channel] / 255.0);

    Profile profile(cmsCreateProfilePlaceholder(nullptr));
    if (!profile)
        return nullptr;
    // sampleInks encodes Lab the version 4 way. A version below 4 would make LittleCMS read the
    // table by the older Lab encoding and shift the colours.
    cmsSetProfileVersion(profile.get(), 4.3);
    cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
    cmsSetColorSpace(profile.get(), cmsSigCmykData);
    cmsSetPCS(profile.get(), cmsSigLabData);
    // Nodes lie at every tenth of ink on four axes, which makes 11 to the fourth, 14641 calls of
    // sampleInks. One more node per axis raises that to 20736.
    constexpr cmsUInt32Number gridPoints = 11;
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, gridPoints, 4, 3, nullptr);
    bool built = pipeline != nullptr && table != nullptr &&
                 cmsStageSampleCLut16bit(table, sampleInks, &sampler, 0) &&
                 cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    // A successful insertion hands the table to the pipeline, which then frees it. The table is
    // freed here only when sampling or insertion failed or there was no pipeline; freeing it after
    // an insertion would free it twice.
    if (!built && table != nullptr)
        cmsStageFree(table);
    // Writing a tag stores a copy, so the pipeline is freed below whether or not this succeeds.
    // AToB0 is the direction from ink to Lab, the one needed to use the profile as an input.
    built = built && cmsWriteTag(profile.get(), cmsSigAToB0Tag, pipeline) &&
            cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    if (pipeline != nullptr)
        cmsPipelineFree(pipeline);
    return built ? std::move(profile) : nullptr;
}

// A transform from `input` (CMYK or Lab) into 4-byte pixels of sRGB in bytes 1 to 3.
Transform makeTransform(cmsHPROFILE input, cmsUInt32Number inputFormat)
{
    // A LittleCMS transform does not need its profiles once it is made, so this one and the
    // caller's may close straight afterwards. A null input gives a null transform, which lets
    // callers pass on a failed profile unchecked.
    Profile srgb(cmsCreate_sRGBProfile());
    if (input == nullptr || !srgb)
        return nullptr;
    return Transform(cmsCreateTransform(input, inputFormat, srgb.get(), TYPE_ARGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                        cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE));
}

// The lock covers every other member, and stays held while a transform runs, since another call
// with a different profile would delete documentCmyk.
struct Transforms {
    std::mutex lock;
    bool made = false;
    Transform lab;
    Transform genericCmyk;
    std::vector<std::uint8_t> documentProfile;   // the bytes documentCmyk was made from
    Transform documentCmyk;
};

Transforms& transforms()
{
    static Transforms shared;
    return shared;
}

// The CMYK transform for `profile`, or the generic one when it is not a usable CMYK profile.
cmsHTRANSFORM cmykTransform(Transforms& cache, const std::vector<std::uint8_t>& profile)
{
    // An empty profile leaves the cached document transform alone, so switching between documents
    // with and without a profile does not rebuild it. The caller holds the lock, and the returned
    // transform is borrowed under it.
    if (profile.empty())
        return cache.genericCmyk.get();
    // The bytes are kept even when the profile turns out unusable. The next call with the same
    // bytes then finds documentCmyk null and takes the generic transform without opening the
    // profile again.
    if (profile != cache.documentProfile) {
        cache.documentProfile = profile;
        cache.documentCmyk.reset();
        Profile opened(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
        if (opened && cmsGetColorSpace(opened.get()) == cmsSigCmykData)
            cache.documentCmyk = makeTransform(opened.get(), TYPE_CMYK_8);
    }
    return cache.documentCmyk ? cache.documentCmyk.get() : cache.genericCmyk.get();
}

std::uint8_t toByte(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// Hue sector arithmetic shared by HSL and HSB: chroma and the offset that lifts it to the colour.
void hueToRgb(std::uint8_t hueByte, double chroma, double lift, std::uint8_t* rgb)
{
    // Byte 85 gives sector 2.0, where the second component is 0, so the colour is pure green. Byte
    // 255 gives 6.0, which the remainder below brings back to sector 0, the same red as byte 0.
    const double sector = hueByte * 6.0 / 255.0;
    const double second = chroma * (1.0 - std::fabs(std::fmod(sector, 2.0) - 1.0));
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    switch (static_cast<int>(sector) % 6) {
    case 0: r = chroma; g = second; break;
    case 1: r = second; g = chroma; break;
    case 2: g = chroma; b = second; break;
    case 3: g = second; b = chroma; break;
    case 4: r = second; b = chroma; break;
    default: r = chroma; b = second; break;
    }
    rgb[0] = toByte(r + lift);
    rgb[1] = toByte(g + lift);
    rgb[2] = toByte(b + lift);
}

void convertHue(bool lightness, const std::uint8_t* source, std::uint8_t* destination, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* in = source + std::size_t{4} * i;
        std::uint8_t* out = destination + std::size_t{4} * i;
        const double saturation = in[2] / 255.0;
        const double level = in[3] / 255.0;
        // With full saturation and level 255, HSB has chroma 1 and lift 0, the pure hue, while HSL
        // has chroma 0 and lift 1, white. HSL reaches its full chroma at half lightness.
        const double chroma = lightness ? (1.0 - std::fabs(2.0 * level - 1.0)) * saturation : level * saturation;
        const double lift = lightness ? level - chroma / 2.0 : level - chroma;
        std::uint8_t rgb[3];
        hueToRgb(in[1], chroma, lift, rgb);
        out[0] = 0;
        out[1] = rgb[0];
        out[2] = rgb[1];
        out[3] = rgb[2];
    }
}

std::int32_t MX_CALL procConvert8ToMonitorRGB(std::int16_t space, const std::uint8_t* source,
                                               std::uint8_t* destination, std::uint32_t count)
{
    HostServices* services = activeHostServices();
    // Without host services or a target document the conversion still runs, with this empty
    // profile selecting the generic CMYK transform.
    static const std::vector<std::uint8_t> noProfile;
    const std::vector<std::uint8_t>* profile = &noProfile;
    if (services != nullptr) {
        ColorConversionLog& log = services->colorConversions;
        ++log.calls;
        // The log is for inspection; a count it cannot keep does not stop the conversion.
        if (log.counts.size() < ColorConversionLog::limit)
            guardedCall([&] { log.counts.push_back(count); });
        if (services->targetDocument != nullptr)
            profile = &services->targetDocument->icc;
    }
    return guardedCall<std::int32_t>(mxOutOfMemory, mxBadParameters,
                                     [&] { return convertToMonitorRGB(space, source, destination, count, *profile); });
}

const MxColorSpaceSuite1 suiteTable{procConvert8ToMonitorRGB};

}  // namespace

std::int32_t convertToMonitorRGB(std::int16_t space, const std::uint8_t* source, std::uint8_t* destination,
                                 std::uint32_t count, const std::vector<std::uint8_t>& cmykProfile)
{
    if (space < mxColorSpaceRGB || space > mxColorSpaceHSL)
        return mxBadParameters;
    // Tested before the pointers, so that an empty conversion may pass null for both.
    if (count == 0)
        return mxNoError;
    if (source == nullptr || destination == nullptr)
        return mxBadParameters;

    switch (space) {
    case mxColorSpaceRGB:
    case mxColorSpaceGray:
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* in = source + std::size_t{4} * i;
            std::uint8_t* out = destination + std::size_t{4} * i;
            const bool grey = space == mxColorSpaceGray;
            // A grey pixel carries its sample in the last byte: 128 there gives 0, 128, 128, 128.
            // The samples are read before the output is written, so this loop also works in place.
            const std::uint8_t red = grey ? in[3] : in[1];
            const std::uint8_t green = grey ? in[3] : in[2];
            const std::uint8_t blue = in[3];
            out[0] = 0;
            out[1] = red;
            out[2] = green;
            out[3] = blue;
        }
        return mxNoError;
    case mxColorSpaceHSL:
    case mxColorSpaceHSB:
        convertHue(space == mxColorSpaceHSL, source, destination, count);
        return mxNoError;
    // What is left goes through LittleCMS, where anything but Lab is treated as CMYK. A space
    // added to the accepted range needs its own case above.
    default:
        break;
    }

    Transforms& cache = transforms();
    const std::lock_guard<std::mutex> guard(cache.lock);
    if (!cache.made) {
        // Set before the attempt, so a transform that could not be made stays null and is not
        // tried again; calls that depend on it answer mxHostInsufficient.
        cache.made = true;
        Profile lab(cmsCreateLab4Profile(nullptr));
        cache.lab = makeTransform(lab.get(), TYPE_ALab_8);
        Profile generic = makeGenericCmykProfile();
        cache.genericCmyk = makeTransform(generic.get(), TYPE_CMYK_8);
    }
    cmsHTRANSFORM transform = space == mxColorSpaceLab ? cache.lab.get() : cmykTransform(cache, cmykProfile);
    if (transform == nullptr)
        return mxHostInsufficient;
    if (space == mxColorSpaceLab) {
        cmsDoTransform(transform, source, destination, count);
    } else {
        // The inverted inks go through a fixed buffer, so the source stays unchanged and nothing
        // is allocated. A count of 2500 runs as 1024, 1024 and 452 pixels.
        constexpr std::uint32_t chunk = 1024;
        std::uint8_t inks[4 * chunk];
        for (std::uint32_t done = 0; done < count; done += chunk) {
            const std::uint32_t pixels = std::min(chunk, count - done);
            const std::uint8_t* from = source + std::size_t{4} * done;
            for (std::size_t i = 0; i < std::size_t{4} * pixels; ++i)
                inks[i] = static_cast<std::uint8_t>(255 - from[i]);
            cmsDoTransform(transform, inks, destination + std::size_t{4} * done, pixels);
        }
    }
    // LittleCMS skips the leading byte of its output format, so without this loop the caller's old
    // bytes would remain there.
    for (std::uint32_t i = 0; i < count; ++i)
        destination[std::size_t{4} * i] = 0;
    return mxNoError;
}

const MxColorSpaceSuite1& colorSpaceSuite()
{
    return suiteTable;
}

}  // namespace maridex::editor
