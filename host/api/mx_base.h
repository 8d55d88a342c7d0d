/* Base types of the interface between the editor and its plug-ins: fixed-width integers, four
 * character codes, rectangles, result codes, the record header and the export macros.
 *
 * Every record that crosses the interface starts with an MxRecordHeader giving its size in bytes
 * and its version. A reader refuses a record whose version it does not know or whose size is
 * smaller than the version's layout, instead of reading past its end. */
#ifndef MX_BASE_H
#define MX_BASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define MX_EXTERN_C extern "C"
#define MX_BEGIN_DECLS extern "C" {
#define MX_END_DECLS }
#else
#define MX_EXTERN_C
#define MX_BEGIN_DECLS
#define MX_END_DECLS
#endif

/* Calling convention of every procedure in the interface and of the plug-in entry points. */
#if defined(_WIN32) && defined(_M_IX86) || defined(_WIN32) && defined(__i386__)
#define MX_CALL __cdecl
#else
#define MX_CALL
#endif

/* Marks a plug-in's exported entry points; nothing else is exported. */
#if defined(_WIN32)
#define MX_EXPORT MX_EXTERN_C __declspec(dllexport)
#else
#define MX_EXPORT MX_EXTERN_C __attribute__((visibility("default")))
#endif

MX_BEGIN_DECLS

typedef uint32_t MxFourCC;

/* 'abcd' as a number: the first character in the most significant byte. */
#define MX_FOURCC(a, b, c, d) \
    ((MxFourCC)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | \
                ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

/* Result codes. Filter results are 16-bit; automation results and suite results are 32-bit. */
enum {
    mxNoError = 0,
    mxUserCancelled = -128,
    mxOutOfMemory = -108,
    mxMissingParameter = -1715,
    mxBadParameters = -30100,
    mxHostInsufficient = -30900,
    mxBadDocumentSize = -23
};

/* Thrown inside plug-ins when the basic suite is missing ('Parm'); automation failures ('PARM'). */
#define MX_CODE_NO_BASIC_SUITE ((int32_t)0x5061726D)
#define MX_CODE_AUTOMATION_FAILED ((int32_t)0x5041524D)

typedef struct MxRecordHeader {
    uint32_t size;    /* bytes of the whole record, as the writer built it */
    uint32_t version; /* layout version; each record type names its current one */
} MxRecordHeader;

/* Rectangles in document pixels: bottom and right exclusive. */
typedef struct MxRect16 {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} MxRect16;

typedef struct MxRect32 {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
} MxRect32;

typedef struct MxPoint16 {
    int16_t v;
    int16_t h;
} MxPoint16;

typedef struct MxPoint32 {
    int32_t v;
    int32_t h;
} MxPoint32;

/* Image modes, as the document description and the enable expression name them. */
enum {
    mxModeBitmap = 0,
    mxModeGrayScale = 1,
    mxModeIndexed = 2,
    mxModeRGB = 3,
    mxModeCMYK = 4,
    mxModeHSL = 5,
    mxModeHSB = 6,
    mxModeMultichannel = 7,
    mxModeDuotone = 8,
    mxModeLab = 9,
    mxModeGray16 = 10,
    mxModeRGB48 = 11,
    mxModeLab48 = 12,
    mxModeCMYK64 = 13,
    mxModeDeepMultichannel = 14,
    mxModeDuotone16 = 15
};

MX_END_DECLS

#endif
