// The files a batch works on and where each one's result goes.
//
// Inputs are given as files and folders. A file is taken as it is named; a folder gives the
// image files in it (.jpg, .jpeg, .png, .tif, .tiff in any case), and with `recursive` those of
// its sub-folders, in the order of their paths. Hidden entries (a name that starts with '.') and
// links to folders are passed over, and so are a folder's files that are already results of the
// batch: the output folder when it lies inside an input folder, and names that end in the suffix.
//
// A result keeps the input's extension. With an output folder it goes under that folder at the
// input's path relative to the folder given (a file given on its own: its name); without one it
// goes beside the input. The suffix, when there is one, is put between the name and the
// extension: "IMG_1.jpg" with "_corr" is "IMG_1_corr.jpg".
#pragma once

#include <string>
#include <vector>

#include "editor/document.h"

namespace maridex::editor {

struct BatchInput {
    std::string path;       // as it is opened
    std::string relative;   // the path under the folder it was found in, or the file's name
    std::string problem;    // a folder that could not be listed: the file stands for it and fails
};

// Whether the name ends in one of the image extensions, in any case.
bool isImageFileName(const std::string& name);

struct BatchListing {
    bool recursive = false;
    std::string outputFolder;   // left out of the folders listed; empty for none
    std::string suffix;         // names ending in it are left out of the folders listed
};

// The inputs, in order: each file given, each folder's image files in place of the folder.
std::vector<BatchInput> listBatchInputs(const std::vector<std::string>& given, const BatchListing& listing);

// Where the result of `input` goes: under `outputFolder`, or beside the input when it is empty,
// with `suffix` before the extension and, with a `format`, that format's extension.
std::string batchOutputPath(const BatchInput& input, const std::string& outputFolder, const std::string& suffix,
                            FileFormat format = FileFormat::none);

}  // namespace maridex::editor
