/* Handles: blocks of memory that the editor owns and the plug-ins borrow. A plug-in keeps its
 * persistent blocks in handles and locks them only for the length of one call.
 * All procedures are called on the editor's thread. */
#ifndef MX_HANDLES_H
#define MX_HANDLES_H

#include "mx_base.h"

MX_BEGIN_DECLS

typedef struct MxHandleRecord* MxHandle;

#define MX_HANDLE_PROCS_VERSION 1

typedef struct MxHandleProcs {
    MxRecordHeader header;
    /* A new handle of `size` bytes, zero-filled; null when memory cannot be had. */
    MxHandle(MX_CALL* newHandle)(int32_t size);
    /* Frees a handle; null is ignored. A locked handle is unlocked first. */
    void(MX_CALL* disposeHandle)(MxHandle handle);
    /* Size in bytes, or 0 for null. */
    int32_t(MX_CALL* getSize)(MxHandle handle);
    /* Resizes an unlocked handle, keeping its first bytes; 0 or mxOutOfMemory. */
    int16_t(MX_CALL* setSize)(MxHandle handle, int32_t size);
    /* Locks and returns the block's address (moveHigh is a placement hint); null on failure. */
    void*(MX_CALL* lock)(MxHandle handle, uint8_t moveHigh);
    /* Ends a lock; the address from lock is no longer valid. */
    void(MX_CALL* unlock)(MxHandle handle);
} MxHandleProcs;

MX_END_DECLS

#endif
