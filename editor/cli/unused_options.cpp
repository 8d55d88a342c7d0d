/*
 * Pairs each format that has options of its own with the ones given, and compares it with the
 * format outputFormat finds for each output. An option counts as given when its value is not the
 * neutral one: 0, source or a negative number. A format with a given option and at least one
 * output of another format yields a line; an empty list of outputs yields none.
 */
#include "editor/cli/unused_options.h"

namespace maridex::editor {

std::vector<std::string> unusedOutputOptions(const WriteOptions& options, const std::vector<std::string>& outputs)
{
    const struct {
        FileFormat format;
        std::vector<const char*> given;
    } groups[] = {
        {FileFormat::jpeg,
         [&] {
             std::vector<const char*> given;
             if (options.jpegQuality != 0)
                 given.push_back("--quality");
             if (options.jpegSubsampling != JpegSubsampling::source)
                 given.push_back("--subsampling");
             return given;
         }()},
        {FileFormat::png, options.pngCompression >= 0 ? std::vector<const char*>{"--compression"}
                                                      : std::vector<const char*>{}},
        {FileFormat::tiff, options.tiffCompression != TiffCompression::source
                               ? std::vector<const char*>{"--tiff-compression"}
                               : std::vector<const char*>{}},
    };
    std::vector<std::string> lines;
    for (const auto& group : groups) {
        if (group.given.empty())
            continue;
        // Points into `outputs`, which stays unchanged while the line is built.
        std::vector<const std::string*> others;
        for (const std::string& output : outputs)
            if (outputFormat(output, options) != group.format)
                others.push_back(&output);
        if (others.empty())
            continue;
        const std::string wanted = formatName(group.format);
        // A group holds at most two options, so given[0] and given[1] cover them.
        const bool several = group.given.size() > 1;
        std::string line = group.given[0];
        if (several)
            line += std::string(" and ") + group.given[1];
        line += (several ? " apply to " : " applies to ") + wanted + " output; '" + *others.front() + "' ";
        const FileFormat first = outputFormat(*others.front(), options);
        // FileFormat::none is no format to name, so that output is only said not to be of the
        // wanted one.
        if (others.size() == 1 && first != FileFormat::none)
            line += std::string("is a ") + formatName(first) + " file";
        else if (others.size() == 1)
            line += "is not a " + wanted + " file";
        else
            line += "and " + std::to_string(others.size() - 1) +
                    (others.size() == 2 ? " other output" : " other outputs") + " are not " + wanted + " files";
        line += several ? ", so they are not used" : ", so it is not used";
        // With one JPEG and one PNG output, --quality still serves the JPEG, so the line ends "so
        // it is not used for it".
        if (others.size() < outputs.size())
            line += others.size() == 1 ? " for it" : " for them";
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace maridex::editor
