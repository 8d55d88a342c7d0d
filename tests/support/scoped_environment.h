// An environment variable set for the length of a scope. On Windows, where the settings store is
// the registry, setting XDG_CONFIG_HOME (the headless store's folder) also gives the scope a
// current user's registry of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace maridex::test_support {

#ifdef _WIN32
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

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name)
    {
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
    std::optional<std::string> previous_;
};

}  // namespace maridex::test_support
