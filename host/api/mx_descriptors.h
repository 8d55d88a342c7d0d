/* Descriptor parameters of a filter call: the descriptor it is played with, read key by key,
 * and the descriptor it records at finish. Descriptors travel as handles (mx_handles.h).
 * All procedures are called on the editor's thread during a filter call. */
#ifndef MX_DESCRIPTORS_H
#define MX_DESCRIPTORS_H

#include "mx_handles.h"

MX_BEGIN_DECLS

/* Value types of descriptor items. */
#define MX_TYPE_INTEGER MX_FOURCC('l', 'o', 'n', 'g')
#define MX_TYPE_FLOAT MX_FOURCC('d', 'o', 'u', 'b')
#define MX_TYPE_UNIT_FLOAT MX_FOURCC('U', 'n', 't', 'F')
#define MX_TYPE_ENUMERATED MX_FOURCC('e', 'n', 'u', 'm')
#define MX_TYPE_TEXT MX_FOURCC('T', 'E', 'X', 'T')

/* Play info: whether the plug-in is asked to show its dialog. */
enum { mxDialogDontDisplay = 0, mxDialogDisplay = 1, mxDialogSilent = 2 };
/* Record info: how a recorded step's dialog is to be treated on replay. */
enum { mxRecordDialogOptional = 0, mxRecordDialogRequired = 1, mxRecordDialogNone = 2 };

typedef struct MxReadTokenRecord* MxReadToken;
typedef struct MxWriteTokenRecord* MxWriteToken;

/* A length-prefixed text of at most 255 bytes: byte 0 holds the length. */
typedef uint8_t MxShortString[256];

#define MX_READ_DESCRIPTOR_PROCS_VERSION 1

typedef struct MxReadDescriptorProcs {
    MxRecordHeader header;
    /* Opens `descriptor` for reading; `expectedKeys` is a list ended by 0. Null when refused. */
    MxReadToken(MX_CALL* openRead)(MxHandle descriptor, const MxFourCC* expectedKeys);
    /* Ends reading; the token is no longer valid. Returns 0 or an error code. */
    int16_t(MX_CALL* closeRead)(MxReadToken token);
    /* Hands out the next key with its type; 0 when there is none left. */
    uint8_t(MX_CALL* getKey)(MxReadToken token, MxFourCC* key, MxFourCC* type, int32_t* flags);
    /* Read the value of the key last handed out; 0 or an error code (wrong type included). */
    int16_t(MX_CALL* getInteger)(MxReadToken token, int32_t* value);
    int16_t(MX_CALL* getFloat)(MxReadToken token, double* value);
    int16_t(MX_CALL* getEnumerated)(MxReadToken token, MxFourCC* value);
    int16_t(MX_CALL* getString)(MxReadToken token, MxShortString value);
} MxReadDescriptorProcs;

#define MX_WRITE_DESCRIPTOR_PROCS_VERSION 1

typedef struct MxWriteDescriptorProcs {
    MxRecordHeader header;
    /* Opens a new, empty descriptor for writing; null when refused. */
    MxWriteToken(MX_CALL* openWrite)(void);
    /* Ends writing and hands the new descriptor out through `descriptor`. 0 or an error code. */
    int16_t(MX_CALL* closeWrite)(MxWriteToken token, MxHandle* descriptor);
    int16_t(MX_CALL* putInteger)(MxWriteToken token, MxFourCC key, int32_t value);
    int16_t(MX_CALL* putFloat)(MxWriteToken token, MxFourCC key, const double* value);
    int16_t(MX_CALL* putEnumerated)(MxWriteToken token, MxFourCC key, MxFourCC type, MxFourCC value);
    int16_t(MX_CALL* putString)(MxWriteToken token, MxFourCC key, const MxShortString value);
} MxWriteDescriptorProcs;

#define MX_DESCRIPTOR_PARAMETERS_VERSION 1

typedef struct MxDescriptorParameters {
    MxRecordHeader header;
    int16_t playInfo;       /* mxDialogDisplay when the dialog is to be shown */
    int16_t recordInfo;     /* set by the plug-in at finish */
    MxHandle descriptor;    /* the descriptor played with; the plug-in consumes it */
    MxReadDescriptorProcs* readProcs;
    MxWriteDescriptorProcs* writeProcs;
} MxDescriptorParameters;

MX_END_DECLS

#endif
