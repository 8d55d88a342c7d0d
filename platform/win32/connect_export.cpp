// The export through which a host of ours connects this plug-in's copy of the platform to its
// own (platform/platform_connection.h). Compiled into each plug-in module.

#include "platform/platform_connection.h"

extern "C" __declspec(dllexport) int MaridexConnectPlatform(const maridex::platform::PlatformConnection* connection)
{
    return maridex::platform::acceptPlatformConnection(connection) ? 1 : 0;
}
