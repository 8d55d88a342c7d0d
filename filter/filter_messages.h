// Message boxes of the filter: one OK button, the caption "Orvik Maridex Filter", owned by the
// editor's main window.
#pragma once

namespace maridex {

inline constexpr const char* filterCaption = "Orvik Maridex Filter";

// The window that owns the filter's message boxes for the current call, or null.
void setMessageOwner(void* owner);

// printf-style; the text is cut at 512 characters.
void showMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace maridex
