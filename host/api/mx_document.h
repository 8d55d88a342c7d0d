/* The document as a plug-in sees it beyond the filter's tiles: its description with the list of
 * target composite channels, each with a port from which the channel ports suite reads. */
#ifndef MX_DOCUMENT_H
#define MX_DOCUMENT_H

#include "mx_base.h"

MX_BEGIN_DECLS

typedef struct MxChannelPortRecord* MxChannelPort;

#define MX_CHANNEL_DESCRIPTION_VERSION 1

typedef struct MxChannelDescription {
    MxRecordHeader header;
    int32_t depth;         /* bits per sample */
    MxRect32 bounds;       /* the channel's extent in document pixels */
    uint8_t targeted;      /* the user has this channel selected for change */
    uint8_t shown;
    int16_t channelType;   /* 0 for a colour channel, 1 for an extra (alpha) channel */
    MxChannelPort port;    /* for the channel ports suite */
    const char* name;      /* zero-terminated, UTF-8 */
    const struct MxChannelDescription* next;
} MxChannelDescription;

#define MX_DOCUMENT_DESCRIPTION_VERSION 1

typedef struct MxDocumentDescription {
    MxRecordHeader header;
    int32_t imageMode;     /* an mxMode value */
    int32_t depth;         /* bits per sample */
    MxRect32 bounds;       /* (0, 0, height, width) */
    double resolution;     /* pixels per inch */
    /* The channels of the composite image, in order (red, green, blue; cyan to black; ...), or
     * null when the document has no composite (multichannel). */
    const MxChannelDescription* targetCompositeChannels;
    /* The channels outside the composite, in order: extra (alpha) channels, and every channel of
     * a multichannel document; or null. */
    const MxChannelDescription* otherChannels;
} MxDocumentDescription;

/* Memory that pixels are read into: the sample of pixel (x, y), counted from the top-left corner
 * of the area read, lies at bit bitOffset + y * rowBits + x * colBits from `data`. Offsets and
 * steps are whole bytes; nothing is written at or beyond byteCount bytes from `data`. */
typedef struct MxPixelMemory {
    void* data;
    int32_t rowBits;
    int32_t colBits;
    int32_t bitOffset;
    int32_t depth;      /* bits per sample: 8, or 16 for values 0..32768 in native byte order */
    uint64_t byteCount; /* bytes at data that may be written */
} MxPixelMemory;

/* Scaling of a read: `source` in document pixels is resampled onto `destination`. */
typedef struct MxScaling {
    MxRect32 source;
    MxRect32 destination;
} MxScaling;

MX_END_DECLS

#endif
