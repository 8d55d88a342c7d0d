// A temporary folder removed with everything in it, and an environment variable set for the
// length of a scope. On Windows, where the settings store is the registry, setting
// XDG_CONFIG_HOME (the headless store's folder) also gives the scope a current user's registry
// of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace maridex::testing_support {

#ifdef _WIN32
// Ties a folder and environment variables to the life of a C++ object: construction creates or
// sets, destruction removes or restores. The environment and, on Windows, the redirected
// HKEY_CURRENT_USER belong to the whole process, so overlapping scopes must end in the reverse
// order of their start. A null value removes the variable. On Windows an empty string does the
// same, because _putenv_s treats it as removal.
inline void setVariable(const char* name, const char* value) { _putenv_s(name, value ? value : ""); }
#else
inline void setVariable(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}
#endif

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() /
                ("maridex-test-" + std::to_string(random()) + "-" + std::to_string(random()));
            std::error_code status;
            // create_directory returns false without an error when the folder already exists, so a
            // name in use is skipped and another one drawn, never shared.
            if (std::filesystem::create_directory(candidate, status) && !status)
                path_ = candidate.generic_string();
        }
        EXPECT_FALSE(path_.empty());
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        // Copied before the variable changes, since the pointer from getenv may not outlive that.
        if (const char* old = std::getenv(name))
            previous_ = old;
        setVariable(name, value ? value->c_str() : nullptr);
#ifdef _WIN32
        if (name_ == "XDG_CONFIG_HOME")
            privateRegistry();
#endif
    }
    ~ScopedEnvironment()
    {
        setVariable(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
#ifdef _WIN32
        if (registry_) {
            // The redirection has to end first: registryPath_ is relative to the real root and
            // would otherwise be looked up inside the private key.
            RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
            RegCloseKey(registry_);
            RegDeleteTreeW(HKEY_CURRENT_USER, registryPath_.c_str());
            RegDeleteKeyW(HKEY_CURRENT_USER, registryPath_.c_str());
        }
#endif
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
#ifdef _WIN32
    // The current user's root becomes a fresh key for the scope, in this process only.
    void privateRegistry()
    {
        std::random_device random;
        // The process id and the random number keep parallel test processes and successive scopes
        // apart.
        registryPath_ = L"Software\\MaridexTests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(random());
        if (RegCreateKeyExW(HKEY_CURRENT_USER, registryPath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &registry_, nullptr) != ERROR_SUCCESS) {
            registry_ = nullptr;
            ADD_FAILURE() << "no private registry key";
            return;
        }
        EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, registry_), ERROR_SUCCESS);
    }

    HKEY registry_ = nullptr;
    std::wstring registryPath_;
#endif
    std::string name_;
    // Empty when the variable was not set before; the destructor then removes it.
    std::optional<std::string> previous_;
};

}  // namespace maridex::testing_support
