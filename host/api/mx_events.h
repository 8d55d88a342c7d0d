/* The events that cross between the plug-ins and the editor, with their descriptor keys, the
 * types and codes of their enumerated values and the records they lend by address:
 *   - the filter's event, which the automation plug-in and the editor play;
 *   - the automation plug-in's event, which the editor records and replays;
 *   - the editor's canvas size event and the target document, which the automation plug-in plays
 *     and reads.
 *
 * The address keys carry "%p" texts of memory in the requester, valid only while it waits for
 * the filter inside its play, in the same process. They never come from a file. */
#ifndef MX_EVENTS_H
#define MX_EVENTS_H

#include "mx_base.h"

MX_BEGIN_DECLS

/* The filter's event, and the scope of its terminology reference by which it is found. */
#define MX_EVENT_FILTER MX_FOURCC('M', 'd', 'x', 'F')
#define MX_FILTER_SCOPE "Orvik Maridex Filter"

/* Keys of the filter's event. */
#define MX_KEY_K1 MX_FOURCC('p', 'a', 'K', '1')
#define MX_KEY_K2 MX_FOURCC('p', 'a', 'K', '2')
#define MX_KEY_K3 MX_FOURCC('p', 'a', 'K', '3')
#define MX_KEY_P1 MX_FOURCC('p', 'a', 'P', '1')
#define MX_KEY_P2 MX_FOURCC('p', 'a', 'P', '2')
#define MX_KEY_CENTRE_X MX_FOURCC('p', 'a', 'X', 'C')
#define MX_KEY_CENTRE_Y MX_FOURCC('p', 'a', 'Y', 'C')
#define MX_KEY_FISHEYE_RADIUS MX_FOURCC('p', 'a', 'F', 'R')
#define MX_KEY_SCALE MX_FOURCC('s', 'c', 'a', 'F')
#define MX_KEY_EXPAND_TOP MX_FOURCC('c', 'a', 'T', 'o')
#define MX_KEY_EXPAND_BOTTOM MX_FOURCC('c', 'a', 'B', 'o')
#define MX_KEY_EXPAND_LEFT MX_FOURCC('c', 'a', 'L', 'e')
#define MX_KEY_EXPAND_RIGHT MX_FOURCC('c', 'a', 'R', 'i')
#define MX_KEY_ORIENTATION MX_FOURCC('o', 'r', 'I', 'M')
#define MX_KEY_INTERPOLATION MX_FOURCC('i', 'n', 't', 'M')
#define MX_KEY_WIDTH_IN_UNITS MX_FOURCC('c', 'a', 'W', 'i')
#define MX_KEY_CROSSHAIR MX_FOURCC('x', 'H', 'a', 'r')

/* Address keys of the filter's event: the camera facts (a MxExifFacts, one key per field) and
 * the two preview requests (each a MxPreviewRequest). */
#define MX_KEY_EXIF_MAKE MX_FOURCC('e', 'x', 'M', 'a')
#define MX_KEY_EXIF_MODEL MX_FOURCC('e', 'x', 'M', 'o')
#define MX_KEY_EXIF_FOCAL_LENGTH MX_FOURCC('e', 'x', 'F', 'o')
#define MX_KEY_CORRECTED_PREVIEW MX_FOURCC('p', 'r', 'C', 'o')
#define MX_KEY_UNCORRECTED_PREVIEW MX_FOURCC('p', 'r', 'U', 'n')
/* All of them, for an initialiser list. */
#define MX_ADDRESS_KEYS                                                                     \
    MX_KEY_EXIF_MAKE, MX_KEY_EXIF_MODEL, MX_KEY_EXIF_FOCAL_LENGTH, MX_KEY_CORRECTED_PREVIEW, \
        MX_KEY_UNCORRECTED_PREVIEW
enum { mxAddressKeyCount = 5 };

/* Enumerations of the filter's event and their values. */
#define MX_ENUM_INTERPOLATION MX_FOURCC('i', 'n', 't', 'T')
#define MX_INTERPOLATION_BILINEAR MX_FOURCC('b', 'i', 'L', 'i')
#define MX_INTERPOLATION_BICUBIC MX_FOURCC('b', 'i', 'C', 'u')
#define MX_INTERPOLATION_LANCZOS6 MX_FOURCC('l', 'a', '0', '6')
#define MX_INTERPOLATION_LANCZOS8 MX_FOURCC('l', 'a', '0', '8')
#define MX_INTERPOLATION_LANCZOS12 MX_FOURCC('l', 'a', '1', '2')
#define MX_INTERPOLATION_PHASE_PATTERN MX_FOURCC('t', 'a', 'A', 'l')

#define MX_ENUM_ORIENTATION MX_FOURCC('o', 'r', 'I', 'T')
#define MX_ORIENTATION_TOP_NORMAL MX_FOURCC('o', 'r', 'T', 'N')
#define MX_ORIENTATION_LEFT_NORMAL MX_FOURCC('o', 'r', 'L', 'N')
#define MX_ORIENTATION_BOTTOM_NORMAL MX_FOURCC('o', 'r', 'B', 'N')
#define MX_ORIENTATION_RIGHT_NORMAL MX_FOURCC('o', 'r', 'R', 'N')
#define MX_ORIENTATION_TOP_MIRRORED MX_FOURCC('o', 'r', 'T', 'M')
#define MX_ORIENTATION_LEFT_MIRRORED MX_FOURCC('o', 'r', 'L', 'M')
#define MX_ORIENTATION_BOTTOM_MIRRORED MX_FOURCC('o', 'r', 'B', 'M')
#define MX_ORIENTATION_RIGHT_MIRRORED MX_FOURCC('o', 'r', 'R', 'M')

/* Bytes of each camera text buffer, its terminating zero included. */
enum { mxExifTextCapacity = 256 };

/* Camera facts of the document, filled by the filter through three separate addresses. A fact
 * the document does not have is not written, so the requester clears the record before it
 * asks. */
typedef struct MxExifFacts {
    char make[mxExifTextCapacity];  /* zero-terminated */
    char model[mxExifTextCapacity]; /* zero-terminated */
    double focalLength;             /* millimetres */
} MxExifFacts;

/* A picture that the requester asks the filter to render into the requester's memory. The
 * requester allocates and owns the record and its pixels; the filter writes into them only while
 * the requester waits in its play of the filter. */
typedef struct MxPreviewRequest {
    uint8_t requested; /* set by the requester; the filter renders only then, and clears it */
    int32_t width;     /* pixels */
    int32_t height;
    int32_t rowBytes; /* from one row to the next, at least 3 * width */
    uint8_t* pixels;  /* height rows of rowBytes bytes, top first; blue, green, red */
} MxPreviewRequest;

/* The automation plug-in's event. It shares the lens, scale, expansion, orientation and
 * interpolation keys with the filter's event and adds these. */
#define MX_EVENT_AUTOMATION MX_FOURCC('M', 'd', 'x', 'A')
#define MX_KEY_EXPAND_MODE MX_FOURCC('e', 'x', 'p', 'M')
#define MX_KEY_SIZE_LIMIT MX_FOURCC('s', 'i', 'z', 'L')
#define MX_KEY_UNIT_RESOLUTION_X MX_FOURCC('c', 'a', 'X', 'R')
#define MX_KEY_UNIT_RESOLUTION_Y MX_FOURCC('c', 'a', 'Y', 'R')
#define MX_KEY_UNIT_PIXEL_SIZE MX_FOURCC('c', 'a', 'P', 'S')

#define MX_ENUM_EXPAND_MODE MX_FOURCC('e', 'x', 'p', 'T')
#define MX_EXPAND_NONE MX_FOURCC('e', 'x', 'n', 'o')
#define MX_EXPAND_FIT_INNER MX_FOURCC('e', 'x', 'i', 'n')
#define MX_EXPAND_FIT_OUTER MX_FOURCC('e', 'x', 'o', 'u')
#define MX_EXPAND_CUSTOM MX_FOURCC('e', 'x', 'c', 'u')

/* Direct parameter types of the plug-ins' terminology. */
#define MX_TYPE_IMAGE_REFERENCE MX_FOURCC('#', 'I', 'm', 'R')
#define MX_TYPE_NONE MX_FOURCC('n', 'u', 'l', 'l')

/* The editor's canvas size event: a width and a height, each a unit float, and the anchors. */
#define MX_EVENT_CANVAS_SIZE MX_FOURCC('C', 'n', 'v', 'S')
#define MX_KEY_WIDTH MX_FOURCC('W', 'd', 't', 'h')
#define MX_KEY_HEIGHT MX_FOURCC('H', 'g', 'h', 't')
#define MX_KEY_HORIZONTAL MX_FOURCC('H', 'r', 'z', 'n')
#define MX_KEY_VERTICAL MX_FOURCC('V', 'r', 't', 'c')
#define MX_ENUM_HORIZONTAL_LOCATION MX_FOURCC('H', 'r', 'z', 'L')
#define MX_ENUM_VERTICAL_LOCATION MX_FOURCC('V', 'r', 't', 'L')
#define MX_LOCATION_LEFT MX_FOURCC('L', 'e', 'f', 't')
#define MX_LOCATION_RIGHT MX_FOURCC('R', 'g', 'h', 't')
#define MX_LOCATION_TOP MX_FOURCC('T', 'o', 'p', ' ')
#define MX_LOCATION_BOTTOM MX_FOURCC('B', 't', 't', 'm')
#define MX_LOCATION_CENTRE MX_FOURCC('C', 'n', 't', 'r')

/* Units of unit floats. */
#define MX_UNIT_RELATIVE MX_FOURCC('#', 'R', 'l', 't')
#define MX_UNIT_POINTS MX_FOURCC('#', 'P', 'n', 't')
#define MX_UNIT_PIXELS MX_FOURCC('#', 'P', 'x', 'l')
#define MX_UNIT_PERCENT MX_FOURCC('#', 'P', 'r', 'c')
#define MX_UNIT_RESOLUTION MX_FOURCC('#', 'R', 's', 'l')

/* The target document, as a reference names it, and the keys of its descriptor: resolution
 * (unit float in MX_UNIT_RESOLUTION, pixels per inch), width and height (MX_UNIT_PIXELS). */
#define MX_CLASS_DOCUMENT MX_FOURCC('D', 'c', 'm', 'n')
#define MX_REFERENCE_ORDINAL MX_FOURCC('O', 'r', 'd', 'n')
#define MX_ORDINAL_TARGET MX_FOURCC('T', 'r', 'g', 't')
#define MX_KEY_RESOLUTION MX_FOURCC('R', 's', 'l', 't')

MX_END_DECLS

#endif
