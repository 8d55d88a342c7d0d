/* The interface headers compile on their own as C. */
#include "host/api/mx_api.h"

#include <string.h>

int mxApiHeadersCompileAsC(void)
{
    MxFilterRecord record;
    memset(&record, 0, sizeof record);
    record.header.size = sizeof record;
    record.header.version = MX_FILTER_RECORD_VERSION;
    return MX_FOURCC('M', 'd', 'x', 'F') == 0x4D647846u ? (int)record.header.version : 0;
}
