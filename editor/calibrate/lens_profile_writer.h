// Writing lens profiles: the `.mrd` text that profiles/lens_profile.h reads back, every number
// written so that it reads back to the same double.
#pragma once

#include <string>

#include "profiles/lens_profile.h"

namespace maridex::editor {

// The profile's text: the magic line, the header keys, then one block per entry. Texts are cut
// at the first '#', carriage return or line feed, which the reader would take as their end.
std::string lensProfileText(const LensProfile& profile);

// Writes the text through a temporary file beside `path`, renamed into place when complete.
// False with one line in `error`.
bool writeLensProfile(const std::string& path, const LensProfile& profile, std::string& error);

// The same for a profile's text as lensProfileText made it.
bool writeLensProfileText(const std::string& path, const std::string& text, std::string& error);

}  // namespace maridex::editor
