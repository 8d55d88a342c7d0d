// The interface headers compile on their own as C++ too.
#include "host/api/mx_api.h"

static_assert(MX_FOURCC('M', 'd', 'x', 'F') == 0x4D647846u);
