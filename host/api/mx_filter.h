/* The filter protocol: the records that the editor hands a filter plug-in and its entry point.
 *
 * The editor calls the entry with selectors in this order: about (alone, on request); parameters
 * (only when a dialog is wanted); prepare; start; continue until the plug-in answers empty
 * rectangles; finish. Every call happens on the editor's thread. */
#ifndef MX_FILTER_H
#define MX_FILTER_H

#include "mx_basic_suite.h"
#include "mx_descriptors.h"
#include "mx_document.h"
#include "mx_handles.h"

MX_BEGIN_DECLS

enum {
    mxFilterSelectorAbout = 0,
    mxFilterSelectorParameters = 1,
    mxFilterSelectorPrepare = 2,
    mxFilterSelectorStart = 3,
    mxFilterSelectorContinue = 4,
    mxFilterSelectorFinish = 5
};

#define MX_ABOUT_RECORD_VERSION 1

typedef struct MxAboutRecord {
    MxRecordHeader header;
    MxBasicSuite* basicSuite;
    void* platformData; /* the editor's main window (a window handle on Windows), or null */
} MxAboutRecord;

#define MX_BIG_DOCUMENT_VERSION 1

/* 32-bit coordinates. When the plug-in sets pluginUsing32BitCoordinates, the editor reads and
 * writes every rectangle and size through these fields instead of the 16-bit ones. */
typedef struct MxBigDocument {
    MxRecordHeader header;
    uint8_t pluginUsing32BitCoordinates;
    MxPoint32 imageSize32;
    MxRect32 filterRect32;
    MxRect32 inRect32;
    MxRect32 outRect32;
    MxRect32 maskRect32;
} MxBigDocument;

struct MxFilterRecord;

/* Delivers the requested input and output areas into inData and outData; 0 or an error code. */
typedef int16_t(MX_CALL* MxAdvanceStateProc)(struct MxFilterRecord* record);
typedef void(MX_CALL* MxProgressProc)(struct MxFilterRecord* record, int32_t done, int32_t total);
/* Non-zero when the user has asked to stop. */
typedef uint8_t(MX_CALL* MxAbortProc)(struct MxFilterRecord* record);

#define MX_FILTER_RECORD_VERSION 1

typedef struct MxFilterRecord {
    MxRecordHeader header;

    /* Set by the editor. */
    MxHandle parameters;        /* the plug-in's parameter block, kept between calls */
    MxPoint16 imageSize;        /* document rows and columns, when they fit 16 bits */
    int16_t planes;             /* samples per pixel, extra channels included */
    MxRect16 filterRect;        /* the area to filter */
    int16_t depth;              /* bits per sample: 8 or 16 */
    int16_t imageMode;          /* an mxMode value */
    int16_t inTileWidth;        /* suggested input tile size */
    int16_t inTileHeight;
    int16_t outTileWidth;       /* suggested output tile size */
    int16_t outTileHeight;
    void* platformData;         /* the editor's main window, or null */
    MxBasicSuite* basicSuite;
    MxHandleProcs* handleProcs;
    MxDescriptorParameters* descriptorParameters;
    const MxDocumentDescription* documentInfo;
    MxBigDocument* bigDocument; /* null when the editor offers no 32-bit coordinates */
    MxAdvanceStateProc advanceState;
    MxProgressProc updateProgress;
    MxAbortProc abortProc;

    /* Set by the plug-in before advanceState. */
    MxRect16 inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    MxRect16 outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    MxRect16 maskRect;
    int32_t bufferSpace;        /* bytes the plug-in needs for itself (prepare) */
    int32_t maxSpace;           /* bytes the editor may use for tiles (prepare) */

    /* Set by advanceState: planes inLoPlane..inHiPlane interleaved, rows inRowBytes apart. */
    const void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;

    /* Set by the plug-in beside a non-zero result word: its code whole, for the 32-bit codes
     * (a suite's refusal, for example) that the word cannot hold; 0 when the word says it all.
     * The editor clears it before each call. */
    int32_t resultCode;

    /* Set by the editor: non-zero when every area that advanceState delivers with all planes
     * (inLoPlane and outLoPlane 0, inHiPlane and outHiPlane planes - 1) lies in storage that
     * stays in place, and that the editor neither reads nor moves, until the plug-in returns
     * from the call in which it asked for it. The plug-in may then go on writing one output
     * area, on threads of its own, after it has asked for the next. */
    uint8_t areasStayInPlace;

    /* Set by the plug-in before it asks for its first output area: non-zero when it writes every
     * sample of every output area it asks for (each plane asked for, every row and column) and
     * reads none of them first. The editor may then hand out output areas whose samples are
     * undefined, and keeps the document's samples wherever no output area was asked for. */
    uint8_t pluginWritesWholeAreas;
} MxFilterRecord;

/* The filter's entry point. `record` is an MxFilterRecord, or an MxAboutRecord for the about
 * selector; `data` is the plug-in's pointer-sized slot, handed back on every call; the outcome
 * goes into *result. */
typedef void(MX_CALL* MxFilterEntry)(int16_t selector, void* record, intptr_t* data, int16_t* result);

#define MX_FILTER_ENTRY_NAME "PluginMain"

MX_END_DECLS

#endif
