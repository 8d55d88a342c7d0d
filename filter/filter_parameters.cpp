// The filter's parameter block and its descriptor. At start the descriptor the editor plays the
// filter with is read key by key into the block and then consumed; at finish the published
// parameters are recorded into a new descriptor. The five address keys arrive as "%p" texts and
// are only trusted as far as the scan conversion takes them.

#include "filter/filter_parameters.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/resampling.h"
#include "host/records.h"
#include "host/api/mx_events.h"

namespace maridex {

namespace {

// The keys the editor is told to expect; the expansions and the orientation are read when
// present all the same.
constexpr MxFourCC expectedKeys[] = {
    MX_KEY_K1, MX_KEY_K2, MX_KEY_K3, MX_KEY_P1, MX_KEY_P2, MX_KEY_CENTRE_X, MX_KEY_CENTRE_Y, MX_KEY_FISHEYE_RADIUS, MX_KEY_SCALE,
    MX_KEY_INTERPOLATION, MX_KEY_EXIF_MAKE, MX_KEY_EXIF_MODEL, MX_KEY_EXIF_FOCAL_LENGTH, MX_KEY_CORRECTED_PREVIEW,
    MX_KEY_UNCORRECTED_PREVIEW, MX_KEY_WIDTH_IN_UNITS, MX_KEY_CROSSHAIR, 0,
};

// One row pairs a descriptor code with an engine interpolation number. The same rows serve reading
// and recording, so a played setting is recorded under the code it came in with.
struct InterpolationCode {
    MxFourCC code;
    std::int32_t interpolation;
};

// Both lookups take the first match, so a code or an interpolation listed twice would hide its
// later row. A new kernel needs a row here: without one its code reads as bicubic and its number
// is recorded as bicubic.
constexpr InterpolationCode interpolationCodes[] = {
    {MX_INTERPOLATION_BILINEAR, interpolationBilinear},     {MX_INTERPOLATION_BICUBIC, interpolationBicubic},
    {MX_INTERPOLATION_LANCZOS6, interpolationLanczos6},     {MX_INTERPOLATION_LANCZOS8, interpolationLanczos8},
    {MX_INTERPOLATION_LANCZOS12, interpolationLanczos12},   {MX_INTERPOLATION_PHASE_PATTERN, interpolationPhasePattern},
};

// Indexed by ImageOrientation value.
constexpr MxFourCC orientationCodes[] = {
    MX_ORIENTATION_TOP_NORMAL,    MX_ORIENTATION_LEFT_NORMAL,    MX_ORIENTATION_BOTTOM_NORMAL,    MX_ORIENTATION_RIGHT_NORMAL,
    MX_ORIENTATION_TOP_MIRRORED,  MX_ORIENTATION_LEFT_MIRRORED,  MX_ORIENTATION_BOTTOM_MIRRORED,  MX_ORIENTATION_RIGHT_MIRRORED,
};

// Lists exactly the procedures the reading code calls, so nothing below tests them again; a newly
// used procedure must be added here. The version test comes first because the members are read
// only from a record that passed it.
bool readProcsUsable(const MxReadDescriptorProcs* procs)
{
    return recordUsable(procs, MX_READ_DESCRIPTOR_PROCS_VERSION) && procs->openRead && procs->closeRead &&
           procs->getKey && procs->getInteger && procs->getFloat && procs->getEnumerated && procs->getString;
}

// The counterpart for recording: the four procedures writeParameters calls.
bool writeProcsUsable(const MxWriteDescriptorProcs* procs)
{
    return recordUsable(procs, MX_WRITE_DESCRIPTOR_PROCS_VERSION) && procs->openWrite && procs->closeWrite &&
           procs->putFloat && procs->putEnumerated;
}

// A null return makes both readParameters and writeParameters return quietly with the result word
// untouched, so a host without usable descriptor parameters still gets its filter run, on the
// defaults.
MxDescriptorParameters* usableDescriptorParameters(MxFilterRecord* record)
{
    if (record == nullptr || !recordUsable(record->descriptorParameters, MX_DESCRIPTOR_PARAMETERS_VERSION))
        return nullptr;
    return record->descriptorParameters;
}

// Without handle procedures the descriptor stays in its slot, for the editor to free.
void disposeDescriptor(const MxFilterRecord& record, MxDescriptorParameters& descriptorParameters)
{
    if (descriptorParameters.descriptor == nullptr || !recordUsable(record.handleProcs, MX_HANDLE_PROCS_VERSION) ||
        record.handleProcs->disposeHandle == nullptr)
        return;
    record.handleProcs->disposeHandle(descriptorParameters.descriptor);
    // The slot is cleared with the handle, so a later call finds nothing to dispose of rather than
    // a freed handle.
    descriptorParameters.descriptor = nullptr;
}

// Reads into a local first, so a failed read leaves the field at its earlier value. The host's
// status goes back through readKey and ends the key loop.
std::int16_t readFloat(const MxReadDescriptorProcs& procs, MxReadToken token, double& field)
{
    double value = 0.0;
    const std::int16_t status = procs.getFloat(token, &value);
    if (status == 0)
        field = value;
    return status;
}

// Keeps the field on failure in the same way as readFloat.
std::int16_t readInteger(const MxReadDescriptorProcs& procs, MxReadToken token, std::int32_t& field)
{
    std::int32_t value = 0;
    const std::int16_t status = procs.getInteger(token, &value);
    if (status == 0)
        field = value;
    return status;
}

// The field changes only when the host delivers the string and the conversion succeeds. A text
// that does not convert still returns 0, so the field keeps its null from resetParameters and the
// remaining keys are read.
template <class Target>
std::int16_t readAddress(const MxReadDescriptorProcs& procs, MxReadToken token, Target*& field)
{
    MxShortString text{};
    const std::int16_t status = procs.getString(token, text);
    if (status != 0)
        return status;
    // The string carries its length in byte 0 and its characters after it, while sscanf needs a
    // terminating NUL. With a length byte of 3, bytes 1 to 3 are copied to positions 0 to 2 and
    // the NUL goes to position 3.
    char terminated[sizeof(MxShortString)];
    const std::size_t length = text[0];
    std::memcpy(terminated, text + 1, length);
    terminated[length] = '\0';
    void* address = nullptr;
    if (std::sscanf(terminated, "%p", &address) == 1)
        field = static_cast<Target*>(address);
    return status;
}

// Stores the value of one key and returns the host's status; anything but 0 stops readParameters.
// Values go straight into the block, so keys read before a failure stay stored.
std::int16_t readKey(const MxReadDescriptorProcs& procs, MxReadToken token, MxFourCC key, FilterParameters& parameters)
{
    LensParameters& lens = parameters.lens;
    switch (key) {
    case MX_KEY_K1: return readFloat(procs, token, lens.k1);
    case MX_KEY_K2: return readFloat(procs, token, lens.k2);
    case MX_KEY_K3: return readFloat(procs, token, lens.k3);
    case MX_KEY_P1: return readFloat(procs, token, lens.p1);
    case MX_KEY_P2: return readFloat(procs, token, lens.p2);
    case MX_KEY_CENTRE_X: return readFloat(procs, token, lens.xc);
    case MX_KEY_CENTRE_Y: return readFloat(procs, token, lens.yc);
    case MX_KEY_WIDTH_IN_UNITS: return readFloat(procs, token, lens.widthInUnits);
    case MX_KEY_FISHEYE_RADIUS: {
        double radius = 0.0;
        const std::int16_t status = readFloat(procs, token, radius);
        // A negative radius becomes 0, and so does a NaN, since it fails the comparison: -3.0
        // gives 0.0 and 7.5 stays 7.5. Writing the test as radius < 0.0 would let a NaN through.
        if (status == 0)
            lens.fisheyeRadius = radius >= 0.0 ? radius : 0.0;
        return status;
    }
    case MX_KEY_SCALE: {
        double scale = 0.0;
        const std::int16_t status = readFloat(procs, token, scale);
        // Only the magnitude counts: -0.5 is stored as 0.5. Zero passes unchanged.
        if (status == 0)
            lens.scale = scale < 0.0 ? -scale : scale;
        return status;
    }
    case MX_KEY_EXPAND_TOP: return readInteger(procs, token, parameters.expandTop);
    case MX_KEY_EXPAND_BOTTOM: return readInteger(procs, token, parameters.expandBottom);
    case MX_KEY_EXPAND_LEFT: return readInteger(procs, token, parameters.expandLeft);
    case MX_KEY_EXPAND_RIGHT: return readInteger(procs, token, parameters.expandRight);
    case MX_KEY_CROSSHAIR: return readInteger(procs, token, parameters.crosshair);
    case MX_KEY_INTERPOLATION:
    case MX_KEY_ORIENTATION: {
        MxFourCC code = 0;
        const std::int16_t status = procs.getEnumerated(token, &code);
        // Only two keys reach this point, so the second branch is the orientation. On a failed
        // read neither field changes, and code, still 0, is not looked up.
        if (status == 0 && key == MX_KEY_INTERPOLATION)
            parameters.interpolation = interpolationFromCode(code);
        else if (status == 0)
            lens.orientation = orientationFromCode(code);
        return status;
    }
    case MX_KEY_EXIF_MAKE: return readAddress(procs, token, parameters.exifMake);
    case MX_KEY_EXIF_MODEL: return readAddress(procs, token, parameters.exifModel);
    case MX_KEY_EXIF_FOCAL_LENGTH: return readAddress(procs, token, parameters.exifFocalLength);
    case MX_KEY_CORRECTED_PREVIEW: return readAddress(procs, token, parameters.correctedPreview);
    case MX_KEY_UNCORRECTED_PREVIEW: return readAddress(procs, token, parameters.uncorrectedPreview);
    // An unknown key is skipped with success, so a descriptor with extra keys still plays.
    default: return 0;
    }
}

}  // namespace

// The block outlives a call, so the start selector runs this before readParameters. Otherwise keys
// absent from the new descriptor would keep the last run's values, and a leftover address would
// matter most: the start selector chooses camera facts or previews by testing these pointers for
// null.
void resetParameters(FilterParameters& parameters)
{
    parameters.interpolation = interpolationBicubic;
    parameters.lens = defaultLensParameters();
    parameters.expandTop = 0;
    parameters.expandBottom = 0;
    parameters.expandLeft = 0;
    parameters.expandRight = 0;
    parameters.exifMake = nullptr;
    parameters.exifModel = nullptr;
    parameters.exifFocalLength = nullptr;
    parameters.crosshair = 0;
    parameters.correctedPreview = nullptr;
    parameters.uncorrectedPreview = nullptr;
}

// Expects *result to be 0 on entry, or no key is read. showMenuMessage is written only after a
// complete read, so with no descriptor, or after a failure, the caller's value stands.
void readParameters(MxFilterRecord* record, FilterParameters& parameters, bool& showMenuMessage, std::int16_t* result)
{
    MxDescriptorParameters* descriptorParameters = usableDescriptorParameters(record);
    if (descriptorParameters == nullptr || !readProcsUsable(descriptorParameters->readProcs) ||
        descriptorParameters->descriptor == nullptr)
        return;
    const MxReadDescriptorProcs& procs = *descriptorParameters->readProcs;
    MxReadToken token = procs.openRead(descriptorParameters->descriptor, expectedKeys);
    if (token == nullptr) {
        *result = mxMissingParameter;
        return;
    }
    MxFourCC key = 0;
    MxFourCC type = 0;
    std::int32_t flags = 0;
    // The result is tested first, so no further key is asked for after a failure. The token is
    // closed and the descriptor disposed of on either way out of the loop.
    while (*result == 0 && procs.getKey(token, &key, &type, &flags) != 0)
        *result = readKey(procs, token, key, parameters);
    procs.closeRead(token);
    disposeDescriptor(*record, *descriptorParameters);
    if (*result == 0)
        showMenuMessage = descriptorParameters->playInfo == mxDialogDisplay;
}

// Expansions, orientation, crosshair and the addresses are not recorded; when the recorded
// descriptor is played, they take their values from resetParameters.
void writeParameters(MxFilterRecord* record, const FilterParameters& parameters, std::int16_t* result)
{
    MxDescriptorParameters* descriptorParameters = usableDescriptorParameters(record);
    if (descriptorParameters == nullptr || !writeProcsUsable(descriptorParameters->writeProcs))
        return;
    const MxWriteDescriptorProcs& procs = *descriptorParameters->writeProcs;
    MxWriteToken token = procs.openWrite();
    if (token == nullptr) {
        *result = mxMissingParameter;
        return;
    }
    const LensParameters& lens = parameters.lens;
    // putFloat takes the address of the value, so the table points into the parameter block
    // instead of holding copies.
    const struct {
        MxFourCC key;
        const double* value;
    } floats[] = {
        {MX_KEY_K1, &lens.k1}, {MX_KEY_K2, &lens.k2}, {MX_KEY_K3, &lens.k3}, {MX_KEY_P1, &lens.p1}, {MX_KEY_P2, &lens.p2},
        {MX_KEY_CENTRE_X, &lens.xc}, {MX_KEY_CENTRE_Y, &lens.yc}, {MX_KEY_FISHEYE_RADIUS, &lens.fisheyeRadius}, {MX_KEY_SCALE, &lens.scale},
    };
    for (const auto& item : floats)
        procs.putFloat(token, item.key, item.value);
    procs.putEnumerated(token, MX_KEY_INTERPOLATION, MX_ENUM_INTERPOLATION, interpolationCode(parameters.interpolation));
    procs.putFloat(token, MX_KEY_WIDTH_IN_UNITS, &lens.widthInUnits);
    // The old descriptor must go before closeWrite, which puts the new one in the same slot. In
    // the opposite order the new descriptor would be disposed of.
    disposeDescriptor(*record, *descriptorParameters);
    procs.closeWrite(token, &descriptorParameters->descriptor);
    descriptorParameters->recordInfo = mxRecordDialogOptional;
}

// An unlisted code gives bicubic, the same value resetParameters sets, rather than an error.
std::int32_t interpolationFromCode(MxFourCC code)
{
    for (const InterpolationCode& entry : interpolationCodes) {
        if (entry.code == code)
            return entry.interpolation;
    }
    return interpolationBicubic;
}

MxFourCC interpolationCode(std::int32_t interpolation)
{
    for (const InterpolationCode& entry : interpolationCodes) {
        if (entry.interpolation == interpolation)
            return entry.code;
    }
    return MX_INTERPOLATION_BICUBIC;
}

// The position in the table is the result: a match on the third entry,
// MX_ORIENTATION_BOTTOM_NORMAL, returns 2. Reordering the table would therefore change the
// orientation that is applied.
std::int32_t orientationFromCode(MxFourCC code)
{
    for (std::size_t index = 0; index < std::size(orientationCodes); ++index) {
        if (orientationCodes[index] == code)
            return static_cast<std::int32_t>(index);
    }
    return orientationTopNormal;
}

}  // namespace maridex
