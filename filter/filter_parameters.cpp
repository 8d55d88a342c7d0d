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

namespace maridex {

namespace {

// The keys the editor is told to expect; the expansions and the orientation are read when
// present all the same.
constexpr MxFourCC expectedKeys[] = {
    keyK1, keyK2, keyK3, keyP1, keyP2, keyCentreX, keyCentreY, keyFisheyeRadius, keyScale,
    keyInterpolation, keyExifMake, keyExifModel, keyExifFocalLength, keyCorrectedPreview,
    keyUncorrectedPreview, keyWidthInUnits, keyCrosshair, 0,
};

// One row pairs a descriptor code with an interpolation id. Both lookup directions scan the same
// rows and stop at the first match, so a code or id entered twice would convert through its
// earlier row only.
struct InterpolationCode {
    MxFourCC code;
    std::int32_t interpolation;
};

constexpr InterpolationCode interpolationCodes[] = {
    {codeBilinear, interpolationBilinear},     {codeBicubic, interpolationBicubic},
    {codeLanczos6, interpolationLanczos6},     {codeLanczos8, interpolationLanczos8},
    {codeLanczos12, interpolationLanczos12},   {codePhasePattern, interpolationPhasePattern},
};

// Indexed by ImageOrientation value.
constexpr MxFourCC orientationCodes[] = {
    codeTopNormal,    codeLeftNormal,    codeBottomNormal,    codeRightNormal,
    codeTopMirrored,  codeLeftMirrored,  codeBottomMirrored,  codeRightMirrored,
};

// Checks once each procedure that readParameters and readKey call, so neither tests a pointer
// again. A reader that starts to use another procedure has to add it to this list.
bool readProcsUsable(const MxReadDescriptorProcs* procs)
{
    return recordUsable(procs, MX_READ_DESCRIPTOR_PROCS_VERSION) && procs->openRead && procs->closeRead &&
           procs->getKey && procs->getInteger && procs->getFloat && procs->getEnumerated && procs->getString;
}

// Covers just the four procedures writeParameters calls. Recording integers or texts as well would
// need their procedures added here first.
bool writeProcsUsable(const MxWriteDescriptorProcs* procs)
{
    return recordUsable(procs, MX_WRITE_DESCRIPTOR_PROCS_VERSION) && procs->openWrite && procs->closeWrite &&
           procs->putFloat && procs->putEnumerated;
}

// Null means there is no descriptor record to work with. Both callers then return early and leave
// *result as it was, so a run without descriptors does not count as a failure.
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
    // Clearing the slot keeps the disposed handle from being read or disposed of again; with the
    // null test above, a second call does nothing.
    descriptorParameters.descriptor = nullptr;
}

// The value passes through a local, so the field changes only on status 0. After a failed read it
// still holds what it held before, whatever the procedure stored.
std::int16_t readFloat(const MxReadDescriptorProcs& procs, MxReadToken token, double& field)
{
    double value = 0.0;
    const std::int16_t status = procs.getFloat(token, &value);
    if (status == 0)
        field = value;
    return status;
}

// Keeps the same rule as readFloat: on a non-zero status the field stays untouched and the status
// goes back to the caller.
std::int16_t readInteger(const MxReadDescriptorProcs& procs, MxReadToken token, std::int32_t& field)
{
    std::int32_t value = 0;
    const std::int16_t status = procs.getInteger(token, &value);
    if (status == 0)
        field = value;
    return status;
}

template <class Target>
std::int16_t readAddress(const MxReadDescriptorProcs& procs, MxReadToken token, Target*& field)
{
    MxShortString text{};
    const std::int16_t status = procs.getString(token, text);
    if (status != 0)
        return status;
    // text[0] is the character count and the characters start at text[1], while sscanf needs a
    // terminated string. Three characters are copied to places 0 to 2 and the terminator goes to
    // place 3.
    char terminated[sizeof(MxShortString)];
    const std::size_t length = text[0];
    std::memcpy(terminated, text + 1, length);
    terminated[length] = '\0';
    void* address = nullptr;
    if (std::sscanf(terminated, "%p", &address) == 1)
        field = static_cast<Target*>(address);
    return status;
}

// Stores the value of one key and returns the editor's status; anything but 0 ends the loop in
// readParameters. Each key has its own field, so the order in which the descriptor lists its keys
// does not matter.
std::int16_t readKey(const MxReadDescriptorProcs& procs, MxReadToken token, MxFourCC key, FilterParameters& parameters)
{
    LensParameters& lens = parameters.lens;
    switch (key) {
    case keyK1: return readFloat(procs, token, lens.k1);
    case keyK2: return readFloat(procs, token, lens.k2);
    case keyK3: return readFloat(procs, token, lens.k3);
    case keyP1: return readFloat(procs, token, lens.p1);
    case keyP2: return readFloat(procs, token, lens.p2);
    case keyCentreX: return readFloat(procs, token, lens.xc);
    case keyCentreY: return readFloat(procs, token, lens.yc);
    case keyWidthInUnits: return readFloat(procs, token, lens.widthInUnits);
    // A negative or NaN radius is stored as 0.0, which the terminology describes as off: -3.0
    // becomes 0.0, while 850.0 stays as it is.
    case keyFisheyeRadius: {
        double radius = 0.0;
        const std::int16_t status = readFloat(procs, token, radius);
        if (status == 0)
            lens.fisheyeRadius = radius >= 0.0 ? radius : 0.0;
        return status;
    }
    // Only the magnitude counts, so -1.25 is stored as 1.25. The local keeps the earlier scale
    // when the read fails.
    case keyScale: {
        double scale = 0.0;
        const std::int16_t status = readFloat(procs, token, scale);
        if (status == 0)
            lens.scale = scale < 0.0 ? -scale : scale;
        return status;
    }
    case keyExpandTop: return readInteger(procs, token, parameters.expandTop);
    case keyExpandBottom: return readInteger(procs, token, parameters.expandBottom);
    case keyExpandLeft: return readInteger(procs, token, parameters.expandLeft);
    case keyExpandRight: return readInteger(procs, token, parameters.expandRight);
    case keyCrosshair: return readInteger(procs, token, parameters.crosshair);
    // Both keys hold an enumerated code and differ only in the table that converts it. An unknown
    // code becomes that table's fallback instead of an error.
    case keyInterpolation:
    case keyOrientation: {
        MxFourCC code = 0;
        const std::int16_t status = procs.getEnumerated(token, &code);
        if (status == 0 && key == keyInterpolation)
            parameters.interpolation = interpolationFromCode(code);
        else if (status == 0)
            lens.orientation = orientationFromCode(code);
        return status;
    }
    case keyExifMake: return readAddress(procs, token, parameters.exifMake);
    case keyExifModel: return readAddress(procs, token, parameters.exifModel);
    case keyExifFocalLength: return readAddress(procs, token, parameters.exifFocalLength);
    case keyCorrectedPreview: return readAddress(procs, token, parameters.correctedPreview);
    case keyUncorrectedPreview: return readAddress(procs, token, parameters.uncorrectedPreview);
    // An unknown key counts as success without its value being fetched, so the loop simply moves
    // on to the next key.
    default: return 0;
    }
}

}  // namespace

// readParameters overwrites only the fields whose keys are present. A missing key keeps what the
// block held before, so these defaults take effect only if they are set ahead of the reading.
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

// *result has to be 0 on entry, because the reading loop tests it before the first key. With
// another value no key would be read, yet the descriptor would still be consumed.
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
    // The status is tested before getKey, so no further key is fetched after a failed value.
    // Fields read before the failure keep their new values.
    while (*result == 0 && procs.getKey(token, &key, &type, &flags) != 0)
        *result = readKey(procs, token, key, parameters);
    // Reached after a failed key as well, so both outcomes close the token and consume the
    // descriptor. The token goes first because it was opened on that descriptor.
    procs.closeRead(token);
    disposeDescriptor(*record, *descriptorParameters);
    if (*result == 0)
        showMenuMessage = descriptorParameters->playInfo == mxDialogDisplay;
}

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
    // putFloat takes the address of a value, so the rows point straight into the parameter block
    // instead of copying it.
    const struct {
        MxFourCC key;
        const double* value;
    } floats[] = {
        {keyK1, &lens.k1}, {keyK2, &lens.k2}, {keyK3, &lens.k3}, {keyP1, &lens.p1}, {keyP2, &lens.p2},
        {keyCentreX, &lens.xc}, {keyCentreY, &lens.yc}, {keyFisheyeRadius, &lens.fisheyeRadius}, {keyScale, &lens.scale},
    };
    for (const auto& item : floats)
        procs.putFloat(token, item.key, item.value);
    procs.putEnumerated(token, keyInterpolation, typeInterpolation, interpolationCode(parameters.interpolation));
    procs.putFloat(token, keyWidthInUnits, &lens.widthInUnits);
    // The old descriptor has to go before closeWrite stores the new one in the same slot. The
    // other way round, this call would dispose of the descriptor just recorded.
    disposeDescriptor(*record, *descriptorParameters);
    procs.closeWrite(token, &descriptorParameters->descriptor);
    descriptorParameters->recordInfo = mxRecordDialogOptional;
}

std::int32_t interpolationFromCode(MxFourCC code)
{
    for (const InterpolationCode& entry : interpolationCodes) {
        if (entry.code == code)
            return entry.interpolation;
    }
    return interpolationBicubic;
}

// The reverse of interpolationFromCode over the same table. An id without a row is recorded as
// codeBicubic, so the descriptor receives a code the reader knows.
MxFourCC interpolationCode(std::int32_t interpolation)
{
    for (const InterpolationCode& entry : interpolationCodes) {
        if (entry.interpolation == interpolation)
            return entry.code;
    }
    return codeBicubic;
}

// The position in orientationCodes is the result: codeBottomNormal is at index 2 and gives 2.
// Reordering that table would therefore change the meaning of stored codes. An unknown code gives
// orientationTopNormal.
std::int32_t orientationFromCode(MxFourCC code)
{
    for (std::size_t index = 0; index < std::size(orientationCodes); ++index) {
        if (orientationCodes[index] == code)
            return static_cast<std::int32_t>(index);
    }
    return orientationTopNormal;
}

}  // namespace maridex
