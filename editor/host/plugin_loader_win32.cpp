// Plug-in loading on Windows: LoadLibraryExW with the plug-in's own folder searched first for
// what it depends on, the plug-in resource and terminology read from the module's resources of
// the types "PiPL" and "aete", the entry point found with GetProcAddress. A plug-in of ours
// carries its own copy of the platform; it is connected to the editor's, so that the dialog
// driver, message sink and shell-open handler installed here reach its dialogs and messages.

#include "editor/host/plugin_loader.h"
#include "platform/platform_connection.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <filesystem>

namespace maridex::editor {

namespace {

using platform::win32::systemMessage;

// Plug-in paths may be longer than the file functions' short limit: the loader takes long paths.
bool widenPath(const std::string& path, std::wstring& wide)
{
    if (path.empty() || path.size() > 32767 || path.find('\0') != std::string::npos)
        return false;
    const std::optional<std::wstring> converted = platform::win32::widen(path);
    if (!converted)
        return false;
    wide = *converted;
    return true;
}

struct ResourceList {
    MxFourCC type;
    std::vector<MxResource>* resources;
};

BOOL CALLBACK collectResource(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR context)
{
    auto* list = reinterpret_cast<ResourceList*>(context);
    if (!IS_INTRESOURCE(name))
        return TRUE;  // ours are numbered
    HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return TRUE;
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return TRUE;
    list->resources->push_back({list->type, static_cast<std::int32_t>(reinterpret_cast<ULONG_PTR>(name)),
                                size, static_cast<const std::uint8_t*>(bytes)});
    return TRUE;
}

}  // namespace

bool loadPlugin(const std::string& path, LoadedPlugin& plugin, std::string& error)
{
    plugin = LoadedPlugin{};
    plugin.path = path;
    plugin.fileName = std::filesystem::path(std::u8string(path.begin(), path.end())).filename().string();
    std::wstring widePath;
    if (!widenPath(path, widePath)) {
        error = "cannot load plug-in " + path + ": the path is not valid UTF-8";
        return false;
    }
    HMODULE module = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        error = "cannot load plug-in " + path + ": " + systemMessage(GetLastError());
        return false;
    }
    const auto fail = [&](const std::string& message) {
        error = "plug-in " + path + ": " + message;
        FreeLibrary(module);
        return false;
    };
    // The resources live in the module as long as it is loaded; the decoded copy outlives it.
    std::vector<MxResource> resources;
    ResourceList plugins{MX_RESOURCE_PLUGIN, &resources};
    EnumResourceNamesW(module, L"PiPL", collectResource, reinterpret_cast<LONG_PTR>(&plugins));
    if (resources.empty())
        return fail("no plug-in resource (type PiPL)");
    ResourceList terms{MX_RESOURCE_TERMINOLOGY, &resources};
    EnumResourceNamesW(module, L"aete", collectResource, reinterpret_cast<LONG_PTR>(&terms));
    MxResourceDirectory directory{};
    directory.header.size = sizeof directory;
    directory.header.version = MX_RESOURCE_DIRECTORY_VERSION;
    directory.count = static_cast<std::uint32_t>(resources.size());
    directory.resources = resources.data();
    std::string message;
    if (!readResourceDirectory(&directory, plugin.resources, message))
        return fail(message);
    const MxFourCC kind = plugin.resources.kind;
    if (kind != MX_KIND_FILTER && kind != MX_KIND_AUTOMATION)
        return fail("unknown kind '" + fourCCText(kind) + "'");
    FARPROC entry = GetProcAddress(module, plugin.resources.entryPoint.c_str());
    if (!entry)
        return fail("no entry point " + plugin.resources.entryPoint + ": " + systemMessage(GetLastError()));
    if (kind == MX_KIND_FILTER)
        plugin.filterEntry = reinterpret_cast<MxFilterEntry>(reinterpret_cast<void*>(entry));
    else
        plugin.automationEntry = reinterpret_cast<MxAutomationEntry>(reinterpret_cast<void*>(entry));
    plugin.library = module;
    // A plug-in without the export (not one of ours) keeps to the system's own services.
    platform::connectPlatformOf(reinterpret_cast<platform::Module>(module));
    return true;
}

void unloadPlugin(LoadedPlugin& plugin)
{
    if (plugin.library != nullptr)
        FreeLibrary(static_cast<HMODULE>(plugin.library));
    plugin.library = nullptr;
    plugin.filterEntry = nullptr;
    plugin.automationEntry = nullptr;
}

std::string executableFolder()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::string();
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        if (buffer.size() >= 32768)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    const std::u8string folder = std::filesystem::path(buffer).parent_path().u8string();
    return std::string(folder.begin(), folder.end());
}

}  // namespace maridex::editor
