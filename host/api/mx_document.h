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
    const MxChannelDescription* targetCompositeChannels; /* composite channels, in order */
} MxDocumentDescription;

/* Memory that pixels are read into: sample s of pixel (x, y) lies at bit
 * bitOffset + y * rowBits + x * colBits from `data`. */
typedef struct MxPixelMemory {
    void* data;
    int32_t rowBits;
    int32_t colBits;
    int32_t bitOffset;
    int32_t depth; /* bits per sample */
} MxPixelMemory;

/* Scaling of a read: `source` in document pixels is resampled onto `destination`. */
typedef struct MxScaling {
    MxRect32 source;
    MxRect32 destination;
} MxScaling;

MX_END_DECLS

#endif
