// A shared library with code but no plug-in resource.

extern "C" __declspec(dllexport) int PlainModuleAnswer()
{
    return 42;
}
