/* The named suites that the editor offers through the basic suite, each a procedure table
 * acquired by name and version. A published table is never changed: a new version is a new
 * table with the version in its name. Every procedure returns 0 or an error code and is called
 * on the editor's thread. */
#ifndef MX_SUITES_H
#define MX_SUITES_H

#include "mx_base.h"
#include "mx_document.h"
#include "mx_handles.h"

MX_BEGIN_DECLS

/* Document properties. */
#define MX_PROPERTY_SUITE_NAME "Photoshop Property Suite for Plug-ins"
#define MX_PROPERTY_SUITE_VERSION 1

#define MX_PROPERTY_SIGNATURE MX_FOURCC('8', 'B', 'I', 'M')
#define MX_PROPERTY_EXIF MX_FOURCC('E', 'X', 'I', 'F')           /* complex: the EXIF block */
#define MX_PROPERTY_DOCUMENT_WIDTH MX_FOURCC('d', 'o', 'c', 'W') /* simple: pixels */
#define MX_PROPERTY_DOCUMENT_HEIGHT MX_FOURCC('d', 'o', 'c', 'H')

typedef struct MxPropertySuite1 {
    /* A simple property goes into *simpleProperty; a complex one into *complexProperty as a new
     * handle that the caller disposes of, or null when the document has none. */
    int32_t(MX_CALL* getProperty)(MxFourCC signature, MxFourCC key, int32_t index,
                                  intptr_t* simpleProperty, MxHandle* complexProperty);
} MxPropertySuite1;

/* Reading channels of the document at any scale. Both procedures answer 0, or
 * MX_CODE_BAD_CHANNEL_PORT for a port that is not one of the target document's, or
 * mxBadParameters for a rectangle or a memory layout that does not fit (nothing is then written).
 * CMYK samples are read inverted, 255 (or 32768) for no ink, as the colour space suite takes them. */
#define MX_CHANNEL_PORTS_SUITE_NAME "Photoshop ChannelPorts Suite for Plug-ins"
#define MX_CHANNEL_PORTS_SUITE_VERSION 3

#define MX_CODE_BAD_CHANNEL_PORT ((int32_t)-50)

typedef struct MxChannelPortsSuite3 {
    int32_t(MX_CALL* canRead)(MxChannelPort port, uint8_t* canRead);
    /* Reads `area` of the scaled channel into `destination`: the channel's scaling->source
     * rectangle (inside the document) is resampled by area averaging onto scaling->destination,
     * and `area` must lie inside scaling->destination. A null `scaling` reads unscaled. */
    int32_t(MX_CALL* readScaledPixels)(MxChannelPort port, const MxRect32* area,
                                       const MxPixelMemory* destination, const MxScaling* scaling);
} MxChannelPortsSuite3;

/* Conversion of 8-bit pixels for display. */
#define MX_COLOR_SPACE_SUITE_NAME "Photoshop ColorSpace Suite for Plug-ins"
#define MX_COLOR_SPACE_SUITE_VERSION 1

enum {
    mxColorSpaceRGB = 0,
    mxColorSpaceHSB = 1,
    mxColorSpaceCMYK = 2,
    mxColorSpaceLab = 3,
    mxColorSpaceGray = 4,
    mxColorSpaceHSL = 5
};

typedef struct MxColorSpaceSuite1 {
    /* Converts `count` pixels of 4 bytes from `space` to monitor RGB (byte 0 set to 0, bytes 1 to
     * 3 red, green, blue). Source samples sit in the 4 bytes as the space has them: grey in byte
     * 3 (0 black), three components in bytes 1 to 3, CMYK in bytes 0 to 3 inverted (255 no ink).
     * Lab holds L 0..255 for 0..100 and a, b with 128 for 0; HSL and HSB hold hue 0..255 for 0
     * to 360 degrees. Answers 0, or mxBadParameters for an unknown space or a null pointer with a
     * count. */
    int32_t(MX_CALL* convert8ToMonitorRGB)(int16_t space, const uint8_t* source,
                                           uint8_t* destination, uint32_t count);
} MxColorSpaceSuite1;

/* The editor's view of a plug-in, for the plug-in's own use. */
typedef struct MxPluginRecord* MxPluginRef;

#define MX_UI_HOOKS_SUITE_NAME "Photoshop UIHooks Suite for Plug-ins"
#define MX_UI_HOOKS_SUITE_VERSION 1

typedef struct MxUIHooksSuite1 {
    /* The plug-in's menu name, UTF-8, cut to fit `capacity` bytes with its terminating zero. */
    int32_t(MX_CALL* getPluginName)(MxPluginRef plugin, char* name, uint32_t capacity);
} MxUIHooksSuite1;

/* Action descriptors: keyed values that events are played and recorded with. */
typedef struct MxDescriptorRecord* MxDescriptor;

#define MX_ACTION_DESCRIPTOR_SUITE_NAME "df135115-c769-11d0-8079-00c04fd7ec47"
#define MX_ACTION_DESCRIPTOR_SUITE_VERSION 2

typedef struct MxActionDescriptorSuite2 {
    int32_t(MX_CALL* make)(MxDescriptor* descriptor);
    int32_t(MX_CALL* free)(MxDescriptor descriptor);
    int32_t(MX_CALL* hasKey)(MxDescriptor descriptor, MxFourCC key, uint8_t* hasKey);
    int32_t(MX_CALL* putInteger)(MxDescriptor descriptor, MxFourCC key, int32_t value);
    int32_t(MX_CALL* putFloat)(MxDescriptor descriptor, MxFourCC key, double value);
    int32_t(MX_CALL* putUnitFloat)(MxDescriptor descriptor, MxFourCC key, MxFourCC unit, double value);
    /* Texts are UTF-8 and zero-terminated. */
    int32_t(MX_CALL* putString)(MxDescriptor descriptor, MxFourCC key, const char* value);
    int32_t(MX_CALL* putEnumerated)(MxDescriptor descriptor, MxFourCC key, MxFourCC type, MxFourCC value);
    int32_t(MX_CALL* getInteger)(MxDescriptor descriptor, MxFourCC key, int32_t* value);
    int32_t(MX_CALL* getFloat)(MxDescriptor descriptor, MxFourCC key, double* value);
    int32_t(MX_CALL* getUnitFloat)(MxDescriptor descriptor, MxFourCC key, MxFourCC* unit, double* value);
    /* Copies the text, cut to fit `capacity` bytes with its terminating zero. */
    int32_t(MX_CALL* getString)(MxDescriptor descriptor, MxFourCC key, char* value, uint32_t capacity);
    int32_t(MX_CALL* getEnumerated)(MxDescriptor descriptor, MxFourCC key, MxFourCC* type, MxFourCC* value);
} MxActionDescriptorSuite2;

/* Action references: which object an event or a query is about. */
typedef struct MxReferenceRecord* MxReference;

#define MX_ACTION_REFERENCE_SUITE_NAME "df135117-c769-11d0-8079-00c04fd7ec47"
#define MX_ACTION_REFERENCE_SUITE_VERSION 2

typedef struct MxActionReferenceSuite2 {
    int32_t(MX_CALL* make)(MxReference* reference);
    int32_t(MX_CALL* free)(MxReference reference);
    int32_t(MX_CALL* putEnumerated)(MxReference reference, MxFourCC desiredClass, MxFourCC type, MxFourCC value);
} MxActionReferenceSuite2;

/* Playing events, querying objects and grouping changes into one history step. */
#define MX_ACTION_CONTROL_SUITE_NAME "bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee"
#define MX_ACTION_CONTROL_SUITE_VERSION 2

typedef int32_t(MX_CALL* MxSuspendedProc)(void* data);

/* Dialog options of a play. */
enum { mxPlayDialogDontDisplay = 0, mxPlayDialogDisplay = 1, mxPlayDialogSilent = 2 };

typedef struct MxActionControlSuite2 {
    /* Calls proc(data) once; everything it does to the target document becomes one history step
     * named `stepName`, undone as a whole when proc returns an error. Returns proc's result. */
    int32_t(MX_CALL* suspendHistory)(MxReference target, MxSuspendedProc proc, void* data, const char* stepName);
    /* The descriptor of the referenced object, which the caller frees. */
    int32_t(MX_CALL* get)(MxDescriptor* result, MxReference reference);
    /* The event of a loaded plug-in, found by the scope text of its terminology. */
    int32_t(MX_CALL* stringIdToTypeId)(const char* text, MxFourCC* typeId);
    /* Plays `event` with `descriptor`; a result descriptor, if any, is the caller's to free. */
    int32_t(MX_CALL* play)(MxDescriptor* result, MxFourCC event, MxDescriptor descriptor, int32_t dialogOptions);
} MxActionControlSuite2;

MX_END_DECLS

#endif
