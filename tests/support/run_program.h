// Runs a program and waits for it: standard output and error left to the test's own or sent to
// files, and environment variables set for the child alone.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a child process from an argument list, blocks until it ends and returns its exit code,
// with a Windows and a POSIX implementation of the same function. A caller fills a ProgramRun,
// hands it to runProgram and can afterwards read redirected output back with writtenText. Both
// implementations build a separate environment for the child from the parent's entries plus the
// overrides, so the test process keeps its own variables unchanged.
extern char** environ;
#endif

namespace maridex::test_support {

#ifdef _WIN32
// Can be given as outPath or errPath to discard a stream, since both are opened by name for
// writing.
inline constexpr const char* nullDevice = "NUL";
#else
inline constexpr const char* nullDevice = "/dev/null";
#endif

// There must be at least one argument, because the first is also the path that is started; no
// search through PATH is made for it.
struct ProgramRun {
    std::vector<std::string> arguments;  // the program first
    std::string outPath;                 // empty: the test's own
    // Empty works as for outPath. The two paths are opened separately, so naming one file for both
    // gives two independent write positions.
    std::string errPath;
    // Name and value; an entry replaces an inherited variable of that name, compared without case
    // on Windows and exactly elsewhere.
    std::vector<std::pair<std::string, std::string>> variables;
};

// What a program wrote, read as text so that Windows line ends come back as '\n'.
inline std::string writtenText(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

#ifdef _WIN32

inline std::wstring wideText(const std::string& text)
{
    // MultiByteToWideChar treats a zero length as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call only measures. The length is passed explicitly, so no terminator is counted.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return wide;
}

// One argument as the C runtime splits the command line again: quoted when it has spaces, tabs or
// quotes, with backslashes doubled where they come before a quote.
inline void appendQuoted(std::wstring& line, const std::wstring& argument)
{
    // An empty argument still needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        // A backslash is literal unless a run of them meets a quote: a\b stays as it is, while
        // a\"b has one before the quote and gets 1 * 2 + 1 = 3, the last escaping the quote.
        line.append(unit == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += unit;
    }
    // The closing quote follows, so trailing backslashes are doubled to keep them from escaping
    // it.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

inline HANDLE openStandardFile(const std::string& path)
{
    // TRUE makes the handle inheritable; without it the child could not use it.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(wideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The exit code, or -1 when the program could not be run.
inline int runProgram(const ProgramRun& run)
{
    std::wstring line;
    for (const std::string& argument : run.arguments) {
        if (!line.empty())
            line += L' ';
        appendQuoted(line, wideText(argument));
    }
    // The parent's environment with the variables replaced, sorted as the system wants it.
    std::vector<std::wstring> variables;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        // The block is a run of terminated strings ended by an empty one.
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            const std::wstring text(entry);
            bool replaced = false;
            for (const auto& [name, value] : run.variables) {
                // The equals sign belongs to the comparison, so that PATH does not also replace
                // PATHEXT.
                const std::wstring prefix = wideText(name) + L"=";
                replaced = replaced || _wcsnicmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
            }
            if (!replaced)
                variables.push_back(text);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : run.variables)
        variables.push_back(wideText(name) + L"=" + wideText(value));
    std::wstring environment;
    for (const std::wstring& variable : variables)
        environment += variable + L'\0';
    // A second terminator marks the end of the block.
    environment += L'\0';

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // With this flag all three handles are taken from the structure, so the streams that are not
    // redirected must be filled in too.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = run.outPath.empty() ? GetStdHandle(STD_OUTPUT_HANDLE) : openStandardFile(run.outPath);
    startup.hStdError = run.errPath.empty() ? GetStdHandle(STD_ERROR_HANDLE) : openStandardFile(run.errPath);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable buffer.
    const bool started = startup.hStdOutput != INVALID_HANDLE_VALUE && startup.hStdError != INVALID_HANDLE_VALUE &&
                         CreateProcessW(wideText(run.arguments.front()).c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process);
    // Only handles opened here are closed, whether or not the start succeeded; the parent's own
    // standard handles stay open.
    if (!run.outPath.empty() && startup.hStdOutput != INVALID_HANDLE_VALUE)
        CloseHandle(startup.hStdOutput);
    if (!run.errPath.empty() && startup.hStdError != INVALID_HANDLE_VALUE)
        CloseHandle(startup.hStdError);
    if (!started)
        return -1;
    DWORD code = 0;
    const bool finished = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                          GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Codes above the int range turn negative: 0xC0000005 comes back as -1073741819.
    return finished ? static_cast<int>(code) : -1;
}

#else

// The exit code, or -1 when the program could not be run or did not exit.
inline int runProgram(const ProgramRun& run)
{
    // argv wants mutable pointers, so they point into this copy, which must outlive the spawn.
    std::vector<std::string> arguments = run.arguments;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        bool replaced = false;
        // The index is within the entry because the preceding match proves it has at least
        // name.size() characters.
        for (const auto& [name, value] : run.variables)
            replaced = replaced || (std::strncmp(*variable, name.c_str(), name.size()) == 0 &&
                                    (*variable)[name.size()] == '=');
        if (!replaced)
            environment.emplace_back(*variable);
    }
    for (const auto& [name, value] : run.variables)
        environment.push_back(name + "=" + value);
    // Pointers are taken only once the list is complete, since growing it could move the strings.
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    // The opens happen in the child, leaving the parent's descriptors alone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!run.outPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    if (!run.errPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, run.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    pid_t child = 0;
    int code = -1;
    // A child ended by a signal has no exit status, so the code stays -1.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status))
            code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    return code;
}

#endif

} // namespace maridex::test_support
