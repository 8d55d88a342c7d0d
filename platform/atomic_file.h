// Replacing a file in one step, for every file the editor and the plug-ins write: the new content
// goes to a temporary file created exclusively beside the target (never through a link planted at
// its name), is flushed to the disk and renamed over the target, and the folder is flushed so that
// the rename lasts. Readers see the old file or the new one, never a part of either; a write that
// fails or is abandoned leaves the target as it was and removes its temporary.
//
// Temporaries are named ".NAME.XXXXXX" after the target's NAME. While one exists it is listed
// where removeUnfinishedFiles finds it, so that a process stopped by a signal leaves none behind.
// Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace maridex::platform {

// One replacement in progress. Discarded (the temporary removed) when the record goes, unless
// it was committed. Not copied or moved: the signal list points at it.
struct AtomicFile {
    std::string target;
    std::string temporary;      // the temporary's path, empty when there is none
    int descriptor = -1;        // the temporary, open for reading and writing (a C runtime descriptor)
    int listed = -1;            // where removeUnfinishedFiles finds it, -1 when not listed
    bool ownerOnly = false;     // a new file is made readable and writable by its owner alone

    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();
};

// Creates the temporary for `target`. False, with a problem that does not name the target ("cannot
// create a temporary file in 'photos/': Permission denied"), when the folder does not take one or
// the target is a folder; the record is then left empty.
bool createAtomicFile(const std::string& target, AtomicFile& file, std::string& problem);

// Writes all of `bytes` at the temporary's current position.
bool writeAtomicFile(AtomicFile& file, std::string_view bytes, std::string& problem);

// Flushes the temporary and renames it over the target. A replaced file keeps its permissions,
// a new one gets what the umask allows (or 0600 with ownerOnly). On failure the temporary is
// removed.
bool commitAtomicFile(AtomicFile& file, std::string& problem);

// Removes the temporary, if any, and leaves the record empty.
void discardAtomicFile(AtomicFile& file);

// The three steps at once for content held in memory.
bool replaceFile(const std::string& target, std::string_view content, std::string& problem, bool ownerOnly = false);

// Removes every temporary of this module that is not yet committed or discarded. Safe to call
// from a signal handler (or, on Windows, a console control handler) on any thread.
void removeUnfinishedFiles() noexcept;

}  // namespace maridex::platform
