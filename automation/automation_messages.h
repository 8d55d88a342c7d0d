// Message boxes of the automation plug-in: one OK button, the caption "Orvik Maridex", owned by
// the editor's active window (none for now).
#pragma once

namespace maridex::automation {

inline constexpr const char* automationCaption = "Orvik Maridex";

// The window that owns the plug-in's message boxes, or null.
void setMessageOwner(void* owner);

// printf-style; the text is cut at 512 characters.
void showMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace maridex::automation
