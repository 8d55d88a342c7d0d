// A plug-in's message boxes: one OK button under the plug-in's caption, owned by the window the
// editor named for the current call. Each plug-in keeps one of these; the box itself is shown by
// the function it was made with, the platform's.
#pragma once

namespace maridex {

class PluginMessages {
public:
    using ShowBox = void (*)(void* owner, const char* caption, const char* text);

    constexpr PluginMessages(const char* caption, ShowBox showBox) noexcept
        : caption_(caption), showBox_(showBox)
    {
    }
    PluginMessages(const PluginMessages&) = delete;
    PluginMessages& operator=(const PluginMessages&) = delete;

    const char* caption() const noexcept { return caption_; }

    // The window that owns the boxes from now on, or null.
    void setOwner(void* owner) noexcept { owner_ = owner; }

    // printf-style; the text is cut at 512 characters.
    void show(const char* format, ...) const
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

private:
    const char* caption_;
    ShowBox showBox_;
    void* owner_ = nullptr;
};

}  // namespace maridex
