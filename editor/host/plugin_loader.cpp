// Plug-in loading with dlopen: RTLD_NOW so that a missing symbol fails at load instead of in the
// middle of a run, RTLD_LOCAL so that plug-ins cannot see each other's symbols.

#include "editor/host/plugin_loader.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace maridex::editor {

namespace {

#ifndef _WIN32
std::string lastError()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}
#endif

bool hasPluginExtension(const std::filesystem::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".8bf" || extension == ".8li";
}

}  // namespace

std::string pluginKindName(MxFourCC kind)
{
    if (kind == MX_KIND_FILTER)
        return "filter";
    if (kind == MX_KIND_AUTOMATION)
        return "automation";
    return fourCCText(kind);
}

#ifdef _WIN32
// plugin_loader_win32.cpp: LoadLibraryExW and the module's resources.
std::string executableFolder();
#else
bool loadPlugin(const std::string& path, LoadedPlugin& plugin, std::string& error)
{
    plugin = LoadedPlugin{};
    plugin.path = path;
    plugin.fileName = std::filesystem::path(path).filename().string();
    dlerror();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        error = "cannot load plug-in " + path + ": " + lastError();
        return false;
    }
    const auto fail = [&](const std::string& message) {
        error = "plug-in " + path + ": " + message;
        dlclose(library);
        return false;
    };
    dlerror();
    void* resourcesSymbol = dlsym(library, MX_RESOURCES_ENTRY_NAME);
    if (resourcesSymbol == nullptr)
        return fail(std::string("no resources (") + MX_RESOURCES_ENTRY_NAME + "): " + lastError());
    const auto resourcesEntry = reinterpret_cast<MxResourcesEntry>(resourcesSymbol);
    std::string message;
    if (!readResourceDirectory(resourcesEntry(), plugin.resources, message))
        return fail(message);
    const MxFourCC kind = plugin.resources.kind;
    if (kind != MX_KIND_FILTER && kind != MX_KIND_AUTOMATION)
        return fail("unknown kind '" + fourCCText(kind) + "'");
    dlerror();
    void* entry = dlsym(library, plugin.resources.entryPoint.c_str());
    if (entry == nullptr)
        return fail("no entry point " + plugin.resources.entryPoint + ": " + lastError());
    if (kind == MX_KIND_FILTER)
        plugin.filterEntry = reinterpret_cast<MxFilterEntry>(entry);
    else
        plugin.automationEntry = reinterpret_cast<MxAutomationEntry>(entry);
    plugin.library = library;
    return true;
}

void unloadPlugin(LoadedPlugin& plugin)
{
    if (plugin.library != nullptr)
        dlclose(plugin.library);
    plugin.library = nullptr;
    plugin.filterEntry = nullptr;
    plugin.automationEntry = nullptr;
}
#endif

PluginSet loadPluginFolder(const std::string& folder)
{
    PluginSet set;
    std::error_code status;
    std::vector<std::filesystem::path> files;
    std::filesystem::directory_iterator entries(folder, status);
    if (status) {
        set.failures.push_back({folder, "cannot read the plug-ins folder " + folder + ": " + status.message()});
        return set;
    }
    for (const auto& entry : entries) {
        std::error_code fileStatus;
        if (entry.is_regular_file(fileStatus) && hasPluginExtension(entry.path()))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        auto plugin = std::make_unique<LoadedPlugin>();
        std::string error;
        if (loadPlugin(file.string(), *plugin, error))
            set.plugins.push_back(std::move(plugin));
        else
            set.failures.push_back({file.string(), error});
    }
    return set;
}

void unloadPlugins(PluginSet& set)
{
    for (auto& plugin : set.plugins)
        unloadPlugin(*plugin);
    set.plugins.clear();
}

std::string pluginFolder(const std::string& option)
{
    if (!option.empty())
        return option;
    if (const char* variable = std::getenv("MARIDEX_PLUGINS"); variable != nullptr && *variable != '\0')
        return variable;
#ifdef _WIN32
    const std::string folder = executableFolder();
    return folder.empty() ? std::string("plugins") : folder + "\\plugins";
#else
    std::error_code status;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", status);
    if (status)
        return "plugins";
    // A build runs with its plug-ins beside it; an installed copy keeps them under lib/.
    const std::filesystem::path besides = executable.parent_path() / "plugins";
    if (std::filesystem::is_directory(besides, status))
        return besides.string();
    return (executable.parent_path().parent_path() / installedPluginFolder).string();
#endif
}

bool isListedPlugin(const LoadedPlugin& plugin)
{
    return plugin.resources.category != hiddenCategory;
}

LoadedPlugin* findPluginByEvent(const PluginSet& set, MxFourCC event)
{
    for (const auto& plugin : set.plugins) {
        const PluginResources& resources = plugin->resources;
        if (resources.hasTerminologyReference && resources.terminologyReference.eventId == event)
            return plugin.get();
    }
    return nullptr;
}

LoadedPlugin* findPluginByFileOrName(const PluginSet& set, std::string_view text)
{
    for (const auto& plugin : set.plugins) {
        const std::string stem = std::filesystem::path(plugin->fileName).stem().string();
        std::string_view name = plugin->resources.name;
        if (name.ends_with("..."))
            name.remove_suffix(3);
        if (text == plugin->fileName || text == stem || text == plugin->resources.name || text == name)
            return plugin.get();
    }
    return nullptr;
}

}  // namespace maridex::editor
