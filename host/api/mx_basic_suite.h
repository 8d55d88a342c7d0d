/* The basic suite: how a plug-in acquires every other suite by name and version. */
#ifndef MX_BASIC_SUITE_H
#define MX_BASIC_SUITE_H

#include "mx_base.h"

MX_BEGIN_DECLS

#define MX_BASIC_SUITE_VERSION 1

/* Returned by acquireSuite for a name or version that the editor does not offer. */
#define MX_CODE_SUITE_UNAVAILABLE ((int32_t)0x21534E46) /* '!SNF' */

typedef struct MxBasicSuite {
    MxRecordHeader header;
    /* Stores the suite's procedure table in *suite and returns 0, or returns an error code and
     * stores null. Each successful acquire is matched by one release. */
    int32_t(MX_CALL* acquireSuite)(const char* name, int32_t version, const void** suite);
    int32_t(MX_CALL* releaseSuite)(const char* name, int32_t version);
    /* Whether two zero-terminated texts are equal. */
    uint8_t(MX_CALL* isEqual)(const char* first, const char* second);
} MxBasicSuite;

MX_END_DECLS

#endif
