// The command line's parsing (strict numbers whatever the locale, one message per bad value),
// the descriptor it plays the filter with, and the finding and loading of plug-in files.

#include "editor/cli/command_line.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "editor/host/plugin_loader.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace maridex::editor {
namespace {

// Turns a brace list of literals into the vector of strings that parseCommandLine and
// runCommandLine take. No program name goes in front: the command, or a stray option such as --k1,
// is the first element. A null pointer in the list would be undefined behaviour, as std::string is
// built from it.
std::vector<std::string> words(std::initializer_list<const char*> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

// One long line mixes the spellings the parser has to accept: a value as the next word, a value
// after '=' (--k2=1e-3), a leading '+', an exponent, and values that begin with '-', such as
// -0.125 and -12, which must not be taken for options.
TEST(CommandLine, FilterOptionsAreReadStrictly)
{
    // A locale with a decimal comma must not change how numbers are read.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    CommandLine line;
    std::string error;
    // ASSERT rather than EXPECT, since the fields compared below mean something only after a
    // successful parse; the parser's own message is printed if it refuses.
    ASSERT_TRUE(parseCommandLine(words({"filter", "in.tif", "-o", "out.png", "--k1", "-0.125", "--k2=1e-3",
                                        "--scale", "+1.5", "--interp", "lanczos8", "--orientation", "right-mirrored",
                                        "--expand-left", "-12", "--tile", "64x32", "--inject-fault", "abort:3",
                                        "--no-big-document", "-q"}),
                                 line, error))
        << error;
    // The locale belongs to the whole process, so it goes back to "C" before later tests read or
    // print numbers.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(line.verb, Verb::filter);
    EXPECT_EQ(line.input, "in.tif");
    EXPECT_EQ(line.output, "out.png");
    // Exact equality is meant. -0.125 and 1.5 have exact binary forms; 1e-3 has not, so the next
    // check holds only if the parser rounds to the same double as the compiler does for the
    // literal.
    EXPECT_EQ(line.correction.k1, -0.125);
    EXPECT_EQ(line.correction.k2, 1e-3);
    EXPECT_EQ(line.correction.scale, 1.5);
    // Method and orientation names are stored as four-character codes at parse time: lanczos8
    // becomes 'la08' and right-mirrored becomes 'orRM'. The descriptor test further down finds the
    // default method as the same kind of code, 'biCu'.
    EXPECT_EQ(line.correction.interpolation, MX_FOURCC('l', 'a', '0', '8'));
    EXPECT_EQ(line.correction.orientation, MX_FOURCC('o', 'r', 'R', 'M'));
    // A negative expansion is a valid value. The filter command takes --expand-left by itself,
    // while correct refuses the four side options without --expand custom.
    EXPECT_EQ(line.correction.expandLeft, -12);
    // 64x32 is read width first. --tile fills outputTile; --input-tile is an option of its own.
    EXPECT_EQ(line.outputTile.width, 64);
    EXPECT_EQ(line.outputTile.height, 32);
    // Faults are kept as a list, and abort:3 must add exactly one entry to it, of the kind named
    // before the colon. The size is asserted because the next line indexes the list.
    ASSERT_EQ(line.faults.size(), 1u);
    EXPECT_EQ(line.faults[0].kind, FaultKind::abort);
    // The option is worded as a negative but the field as a positive, so giving --no-big-document
    // has to leave false here.
    EXPECT_FALSE(line.bigDocument);
    EXPECT_TRUE(line.quiet);
}

// Rows here name only the telling part of a message; the test of exact wordings further down holds
// full texts. A new row should have a single thing wrong with it, or the fragment may come from a
// different check than the one intended.
TEST(CommandLine, BadValuesAreUsageErrorsWithOneMessage)
{
    // Some rows differ by little but take different paths. An empty word after --k1 is a value
    // that is no number ("needs a finite"), while nothing after it is a missing value ("needs a
    // value"). 1e999 is well formed but overflows a double, so it is refused as not finite, like
    // nan. For tiles, 0x64 fails on the zero side and 64x40000 on the upper limit of 32767.
    const struct {
        std::vector<std::string> arguments;
        // Looked up inside the parser's message with find, so it need not be the whole text.
        const char* message;
    } cases[] = {
        {words({"filter", "in.png", "-o", "out.png", "--k1", "0,5"}), "'.' as the decimal point, not '0,5'"},
        {words({"filter", "in.png", "-o", "out.png", "--k1", "nan"}), "finite"},
        {words({"filter", "in.png", "-o", "out.png", "--k1", "1e999"}), "finite"},
        {words({"filter", "in.png", "-o", "out.png", "--k1", ""}), "--k1 needs a finite"},
        {words({"filter", "in.png", "-o", "out.png", "--k1"}), "--k1 needs a value"},
        {words({"filter", "in.png", "-o", "out.png", "--scale", "0"}), "--scale must not be 0"},
        {words({"filter", "in.png", "-o", "out.png", "--width-in-units", "-2"}), "more than 0"},
        {words({"filter", "in.png", "-o", "out.png", "--fisheye-radius", "-1"}), "0 (off) or more"},
        {words({"filter", "in.png", "-o", "out.png", "--expand-top", "1.5"}), "whole number"},
        {words({"filter", "in.png", "-o", "out.png", "--expand-top", "3000000"}), "from -2000000 to 2000000"},
        {words({"filter", "in.png", "-o", "out.png", "--interp", "nearest"}), "bilinear, bicubic"},
        {words({"filter", "in.png", "-o", "out.png", "--orientation", "up"}), "top-normal"},
        {words({"filter", "in.png", "-o", "out.png", "--tile", "0x64"}), "WIDTHxHEIGHT"},
        {words({"filter", "in.png", "-o", "out.png", "--input-tile", "64x40000"}), "1 to 32767"},
        {words({"filter", "in.png", "-o", "out.png", "--inject-fault", "disk:1"}), "unknown fault kind"},
        {words({"filter", "in.png", "-o", "out.png", "--frobnicate"}), "unknown option --frobnicate"},
        {words({"filter", "in.png"}), "usage: maridex filter IN -o OUT"},
        {words({"filter", "-o", "out.png"}), "usage: maridex filter IN -o OUT"},
        {words({"plugins", "--depth", "12"}), "8 or 16"},
        {words({"plugins", "--mode", "sepia"}), "--mode takes"},
        {words({"about"}), "usage: maridex about PLUGIN"},
        {words({"paint"}), "unknown command 'paint'"},
        {words({"filter", "in.png", "-o", "out.png", "--size", "800x600"}), "--size belongs to maridex demo"},
        {words({"correct", "in.png", "-o", "out.png", "--json"}), "--json belongs to maridex info"},
    };
    // The options and the message are new for each row, so nothing left by one refusal can satisfy
    // the checks of the next.
    for (const auto& c : cases) {
        CommandLine line;
        std::string error;
        // EXPECT lets the remaining rows run after a failure, and the expected fragment printed
        // with it tells which row failed.
        EXPECT_FALSE(parseCommandLine(c.arguments, line, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A line break would mean a second message or a dump of the help text; a refusal must stay
        // on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::string error;
    CommandLine line;
    // The accepted counterpart of the two refused plugins rows. The mode is taken as Lab with a
    // capital, whereas --format refuses JPEG in capitals in the next test.
    EXPECT_TRUE(parseCommandLine(words({"plugins", "--mode", "Lab", "--depth", "16"}), line, error)) << error;
    EXPECT_EQ(line.listMode, ImageMode::lab);
    EXPECT_EQ(line.listDepth, 16);
    // Goes through the whole command rather than the parser alone: a refused value must come out
    // as the usage exit code. The test creates no in.png, so the bad --k1 has to settle the
    // result.
    EXPECT_EQ(runCommandLine(words({"filter", "in.png", "-o", "out.png", "--k1", "x"})), exitUsage);
    EXPECT_NE(helpText().find("Testing:"), std::string::npos);
    EXPECT_NE(helpText().find("--inject-fault KIND:N"), std::string::npos);
}

// Covers the options that shape the written file: the values they take, what is stored when they
// are left out, and the limits on both sides.
TEST(CommandLine, OutputFileOptionsAreReadAndTheirBadValuesRefused)
{
    CommandLine line;
    std::string error;
    // JPEG, PNG and TIFF settings are given together with --format tiff and still parse, so the
    // parser does not match these settings against the chosen format. The name out.dat does not
    // matter here because the format is stated.
    ASSERT_TRUE(parseCommandLine(words({"correct", "in.jpg", "-o", "out.dat", "--format", "tiff", "--quality", "100",
                                        "--subsampling", "422", "--compression", "0", "--tiff-compression", "zstd"}),
                                 line, error))
        << error;
    EXPECT_EQ(line.write.format, FileFormat::tiff);
    // 100 is the highest quality and, two lines below, 0 is the lowest PNG compression: both ends
    // of a range belong to it.
    EXPECT_EQ(line.write.jpegQuality, 100);
    EXPECT_EQ(line.write.jpegSubsampling, JpegSubsampling::s422);
    EXPECT_EQ(line.write.pngCompression, 0);
    EXPECT_EQ(line.write.tiffCompression, TiffCompression::zstd);
    // Left out, each takes what the source file had.
    ASSERT_TRUE(parseCommandLine(words({"filter", "in.jpg", "-o", "out.jpg"}), line, error)) << error;
    // The same line object still holds tiff, 100, 422 and zstd from the first parse. These checks
    // therefore also prove that parseCommandLine starts from the defaults instead of adding to
    // what it is handed.
    EXPECT_EQ(line.write.format, FileFormat::none);
    // 0 can stand for "not given" because --quality accepts nothing below 1.
    EXPECT_EQ(line.write.jpegQuality, 0);
    EXPECT_EQ(line.write.jpegSubsampling, JpegSubsampling::source);
    EXPECT_EQ(line.write.tiffCompression, TiffCompression::source);

    // The numeric rows sit one step outside each range: 0 and 101 for quality, -1 and 10 for
    // compression. -1 must be read as the value of --compression, not as an unknown option. The
    // last two rows use valid values, so the refusal there comes from the command alone.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {words({"filter", "in.png", "-o", "out.jpg", "--quality", "0"}), "--quality needs a whole number from 1 to 100, not '0'"},
        {words({"filter", "in.png", "-o", "out.jpg", "--quality", "101"}), "from 1 to 100, not '101'"},
        {words({"filter", "in.png", "-o", "out.jpg", "--quality", "high"}), "from 1 to 100, not 'high'"},
        {words({"filter", "in.png", "-o", "out.jpg", "--quality"}), "--quality needs a value"},
        {words({"filter", "in.png", "-o", "out.jpg", "--subsampling", "411"}),
         "--subsampling takes one of 444, 422, 420, not '411'"},
        {words({"filter", "in.png", "-o", "out.png", "--compression", "10"}), "--compression needs a whole number from 0 to 9"},
        {words({"filter", "in.png", "-o", "out.png", "--compression", "-1"}), "from 0 to 9, not '-1'"},
        {words({"filter", "in.png", "-o", "out.tif", "--tiff-compression", "jpeg"}),
         "--tiff-compression takes one of none, lzw, deflate, zstd, not 'jpeg'"},
        {words({"filter", "in.png", "-o", "out.tif", "--format", "gif"}), "--format takes one of jpeg, png, tiff, not 'gif'"},
        {words({"filter", "in.png", "-o", "out.tif", "--format", "JPEG"}), "not 'JPEG'"},
        {words({"info", "in.png", "--quality", "80"}), "--quality does not belong to maridex info"},
        {words({"demo", "--format", "png"}), "--format does not belong to maridex demo"},
    };
    // Here line and error are shared by all rows, so a refusal has to replace the message of the
    // one before it.
    for (const auto& c : cases) {
        EXPECT_FALSE(parseCommandLine(c.arguments, line, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // An output name without a known extension needs --format.
    EXPECT_EQ(runCommandLine(words({"filter", "in.png", "-o", "out.dat", "--quiet"})), exitUsage);
}


TEST(CommandLine, CorrectTakesItsBatchFormFromSeveralInputsAFolderOrABatchOption)
{
    // A folder that really exists is needed, because the parser looks at the disk to choose
    // between the single and the batch form.
    const test_support::ScratchFolder scratch;
    const std::string& folder = scratch.text();
    // The rows are written as string lists without words(), which takes only literals, because two
    // of them hold the scratch folder's path.
    const struct {
        std::vector<std::string> arguments;
        // The first row is the single form. Each of the others has one or more reasons to be a
        // batch: two inputs, an input that is a folder, an output that is an existing folder, an
        // output ending in '/' (out/ need not exist), a --suffix, or an --output-dir.
        bool batch;
    } forms[] = {
        {{"correct", "in.png", "-o", "out.png"}, false},
        {{"correct", "a.png", "b.png", "-o", "out"}, true},
        {{"correct", folder, "-o", "out.png"}, true},
        {{"correct", "in.png", "-o", folder}, true},
        {{"correct", "in.png", "-o", "out/"}, true},
        {{"correct", "in.png", "--suffix", "_corr"}, true},
        {{"correct", "in.png", "--output-dir", "out", "--jobs", "4", "--dry-run"}, true},
    };
    for (const auto& form : forms) {
        CommandLine line;
        std::string error;
        ASSERT_TRUE(parseCommandLine(form.arguments, line, error)) << error;
        EXPECT_EQ(line.batch, form.batch) << form.arguments[1] << " " << form.arguments.back();
        // The batch form collects its inputs in the list; nothing is asked of that list for the
        // single form.
        if (form.batch) {
            EXPECT_FALSE(line.inputs.empty());
        }
    }
    CommandLine line;
    std::string error;
    // For replay the first argument is the action file and the inputs come after it, so a single
    // input, a, is enough here; --output-dir makes it a batch.
    ASSERT_TRUE(parseCommandLine(words({"replay", "step.json", "a", "--output-dir", "out", "--overwrite",
                                        "--recursive"}),
                                 line, error))
        << error;
    // --output-dir lands in the same field as -o, which is why giving both is refused below.
    EXPECT_EQ(line.output, "out");
    EXPECT_TRUE(line.overwrite && line.recursive && line.batch);

    // Several inputs, or a replay, need somewhere to put the results, so leaving out the
    // destination gives the usage line. A suffix becomes part of a file name (IMG_1 with _corr
    // gives IMG_1_corr.JPG), so it may hold no path separator. Jobs are tried just outside both
    // ends, 0 and 65. --save-action and --preview are refused as soon as the form is a batch, even
    // with one input.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } refusals[] = {
        {words({"correct", "a.png", "b.png"}), "usage: maridex correct IN... -o OUTDIR|--output-dir DIR|--suffix"},
        {words({"correct", "a.png", "-o", "out", "--output-dir", "out2"}), "give one of them"},
        {words({"correct", "a.png", "--suffix", "x/y"}), "without '/' or '\\'"},
        {words({"correct", "a.png", "--suffix", ""}), "--suffix needs text"},
        {words({"correct", "a.png", "-o", "out/", "--jobs", "0"}), "--jobs needs a whole number from 1 to 64"},
        {words({"correct", "a.png", "-o", "out/", "--jobs", "65"}), "from 1 to 64"},
        {words({"correct", "a.png", "b.png", "-o", "out", "--save-action", "s.json"}), "are for a single correct"},
        {words({"correct", "a.png", "-o", "out/", "--preview", "p.png"}), "are for a single correct"},
        {words({"replay", "step.json", "a.png"}), "usage: maridex replay ACTION IN..."},
        {words({"filter", "in.png", "-o", "out.png", "--recursive"}), "does not belong to maridex filter"},
        {words({"info", "in.png", "--jobs", "2"}), "does not belong to maridex info"},
    };
    for (const auto& c : refusals) {
        EXPECT_FALSE(parseCommandLine(c.arguments, line, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Each refusal of the parser, word for word: the option's value, the command it belongs to, the
// options it needs beside it, the command's own arguments.
TEST(CommandLine, EachRefusalSaysWhatIsWrongInItsOwnWords)
{
    // Neighbouring rows show which check comes first. A depth of 7 fails the range 8 to 16, while
    // 12 passes it and is then refused as neither 8 nor 16. "--quality=" gives an empty value,
    // quoted as '', whereas a final -o has no value at all. Only long options are split at '=':
    // --frob=1 is reported as --frob, but -o=x as the whole word. The list " , " holds a separator
    // and blanks, hence no channel.
    const struct {
        std::vector<std::string> arguments;
        // The complete message this time, so rewording a refusal in the parser means changing its
        // row here too.
        const char* message;
    } cases[] = {
        {words({"filter", "in.png", "-o"}), "-o needs a value"},
        {words({"filter", "in.png", "-o", "out.png", "--plugins="}), "--plugins needs a folder"},
        {words({"filter", "in.png", "-o", "out.png", "--channels", " , "}),
         "--channels needs a list of channels, for example red,green or 1,2"},
        {words({"filter", "in.png", "-o", "out.png", "--max-pixels", "0"}),
         "--max-pixels needs a whole number from 1 to 4000000000000, not '0'"},
        {words({"filter", "in.png", "-o", "out.png", "--quality="}), "--quality needs a whole number from 1 to 100, not ''"},
        {words({"filter", "in.png", "-o", "out.png", "--frob=1"}), "unknown option --frob (see maridex --help)"},
        {words({"filter", "in.png", "-o", "out.png", "-o=x"}), "unknown option -o=x (see maridex --help)"},
        {words({"filter", "in.png", "-o", "out.png", "--auto-lens"}),
         "--auto-lens does not belong to maridex filter (see maridex help filter)"},
        {words({"--k1", "0.1"}), "--k1 needs a command: maridex COMMAND ... --k1 (see maridex --help)"},
        {words({"correct", "in.png", "-o", "out.png", "--channels", "red"}),
         "--channels belongs to maridex filter; a correction step works on the colour channels"},
        {words({"correct", "in.png", "-o", "out.png", "--size-limit", "0"}),
         "--size-limit needs a whole number from 1 to 2000000, not '0'"},
        {words({"filter", "in.png", "-o", "out.png", "--size-limit", "100"}),
         "--size-limit belongs to maridex correct and maridex replay"},
        {words({"correct", "in.png", "-o", "out.png", "--size-limit", "auto"}),
         "--size-limit auto belongs to maridex replay; without --size-limit, correct takes the photograph's own "
         "limit"},
        {words({"correct", "in.png", "-o", "out.png", "--expand", "middle"}),
         "--expand takes one of none, inner, outer, custom, not 'middle'"},
        {words({"filter", "in.png", "-o", "out.png", "--expand", "none"}),
         "--expand, --save-action and the dialog's options (--profile, --focal, --preview, --crosshair, "
         "--dialog-script) belong to maridex correct"},
        {words({"info", "in.png", "--crosshair"}),
         "--expand, --save-action and the dialog's options (--profile, --focal, --preview, --crosshair, "
         "--dialog-script) belong to maridex correct"},
        {words({"correct", "in.png", "-o", "out.png", "--save-action="}), "--save-action needs a file"},
        {words({"correct", "in.png", "-o", "out.png", "--profile="}), "--profile needs a file"},
        {words({"correct", "in.png", "-o", "out.png", "--preview="}), "--preview needs a file"},
        {words({"correct", "in.png", "-o", "out.png", "--dialog-script="}), "--dialog-script needs a file"},
        {words({"correct", "in.png", "-o", "out.png", "--profile", "p.mrd", "--focal", "3,5"}),
         "--focal needs a finite decimal number with '.' as the decimal point, not '3,5'"},
        {words({"correct", "in.png", "-o", "out.png", "--focal", "35"}),
         "--focal is the focal length that --profile is loaded for; it needs --profile"},
        {words({"correct", "in.png", "-o", "out.png", "--crosshair"}),
         "--crosshair is drawn in the dialog's preview; it needs --profile, --preview or --dialog-script"},
        {words({"correct", "in.png", "-o", "out.png", "--expand-top", "4"}),
         "--expand-top, --expand-bottom, --expand-left and --expand-right need --expand custom"},
        {words({"correct", "in.png", "-o", "out.png", "--profiles", "library"}),
         "--profiles is read by the batch form: maridex correct PHOTO... --profile FILE.mrd | --auto-lens -o OUTDIR"},
        {words({"correct", "in.png", "--output-dir="}), "--output-dir needs a folder"},
        {words({"demo", "out", "--size", "100x100"}), "--size needs WIDTHxHEIGHT with sides from 256 to 10000, not '100x100'"},
        {words({"demo", "out", "--size", "300"}), "--size needs WIDTHxHEIGHT with sides from 256 to 10000, not '300'"},
        {words({"plugins", "--depth", "12"}), "--depth takes 8 or 16, not '12'"},
        {words({"plugins", "--depth", "7"}), "--depth needs a whole number from 8 to 16, not '7'"},
        {words({"plugins", "--mode", "sepia"}),
         "--mode takes bitmap, grey, indexed, rgb, cmyk, hsl, hsb, multichannel, duotone or lab, not 'sepia'"},
        {words({"plugins", "extra"}), "usage: maridex plugins [--mode MODE --depth 8|16]"},
        {words({"info"}), "usage: maridex info IN... [--recursive] [--json]"},
        {words({"demo"}), "usage: maridex demo OUTDIR [--interp METHOD] [--size WxH]"},
        {words({"about", "a", "b"}), "usage: maridex about PLUGIN"},
        {words({"filter", "in.png", "-o", "out.png", "--version"}), "--version takes no command or file (see maridex help --version)"},
        {words({"paint"}), "unknown command 'paint' (filter, correct, replay, plugins, about, info, demo or help)"},
    };
    for (const auto& c : cases) {
        CommandLine line;
        std::string error;
        EXPECT_FALSE(parseCommandLine(c.arguments, line, error)) << c.message;
        // Compares the text, not the pointers, since error is a std::string. A missing or
        // additional word fails, which the searches with find in the other tables would let pass.
        EXPECT_EQ(error, c.message);
    }
}

// Fixes the keys, their types and their order in the descriptor that correctionDescriptor builds,
// then samples a few values, both set and default.
TEST(CommandLine, TheDescriptorCarriesEveryKeyWithNullAddresses)
{
    // Only k1 and expandBottom are changed; the remaining items must appear all the same, filled
    // from the defaults.
    CorrectionOptions options;
    options.k1 = -0.1;
    options.expandBottom = 7;
    const Descriptor descriptor = correctionDescriptor(options);
    // The order counts: entry i is compared with descriptor item i, so a key added to the
    // descriptor needs its row at the same place.
    const struct {
        MxFourCC key;
        MxFourCC type;
    } expected[] = {
        {MX_FOURCC('p', 'a', 'K', '1'), MX_TYPE_FLOAT},      {MX_FOURCC('p', 'a', 'K', '2'), MX_TYPE_FLOAT},
        {MX_FOURCC('p', 'a', 'K', '3'), MX_TYPE_FLOAT},      {MX_FOURCC('p', 'a', 'P', '1'), MX_TYPE_FLOAT},
        {MX_FOURCC('p', 'a', 'P', '2'), MX_TYPE_FLOAT},      {MX_FOURCC('p', 'a', 'X', 'C'), MX_TYPE_FLOAT},
        {MX_FOURCC('p', 'a', 'Y', 'C'), MX_TYPE_FLOAT},      {MX_FOURCC('p', 'a', 'F', 'R'), MX_TYPE_FLOAT},
        {MX_FOURCC('s', 'c', 'a', 'F'), MX_TYPE_FLOAT},      {MX_FOURCC('c', 'a', 'T', 'o'), MX_TYPE_INTEGER},
        {MX_FOURCC('c', 'a', 'B', 'o'), MX_TYPE_INTEGER},    {MX_FOURCC('c', 'a', 'L', 'e'), MX_TYPE_INTEGER},
        {MX_FOURCC('c', 'a', 'R', 'i'), MX_TYPE_INTEGER},    {MX_FOURCC('o', 'r', 'I', 'M'), MX_TYPE_ENUMERATED},
        {MX_FOURCC('i', 'n', 't', 'M'), MX_TYPE_ENUMERATED}, {MX_FOURCC('c', 'a', 'W', 'i'), MX_TYPE_FLOAT},
        {MX_FOURCC('x', 'H', 'a', 'r'), MX_TYPE_INTEGER},    {MX_FOURCC('e', 'x', 'M', 'a'), MX_TYPE_TEXT},
        {MX_FOURCC('e', 'x', 'M', 'o'), MX_TYPE_TEXT},       {MX_FOURCC('e', 'x', 'F', 'o'), MX_TYPE_TEXT},
        {MX_FOURCC('p', 'r', 'C', 'o'), MX_TYPE_TEXT},       {MX_FOURCC('p', 'r', 'U', 'n'), MX_TYPE_TEXT},
    };
    // Asserted first, so that the loop cannot index past the end of a shorter descriptor.
    ASSERT_EQ(descriptor.items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(descriptor.items[i].key, expected[i].key) << i;
        EXPECT_EQ(descriptor.items[i].type, expected[i].type) << i;
        // Text items carry an address printed as text. How a null pointer is printed differs
        // between C libraries, so the text is read back with %p instead of being compared with a
        // fixed string.
        if (expected[i].type == MX_TYPE_TEXT) {
            // Starts as a non-null value, so a null afterwards can only have come from sscanf.
            void* address = reinterpret_cast<void*>(1);
            EXPECT_EQ(std::sscanf(descriptor.items[i].text.c_str(), "%p", &address), 1);
            EXPECT_EQ(address, nullptr);
        }
    }
    // -0.1 has no exact binary form; equality holds because the option reaches the item as a
    // double. A detour through float would already change it.
    EXPECT_EQ(findItem(descriptor, MX_FOURCC('p', 'a', 'K', '1'))->number, -0.1);
    EXPECT_EQ(findItem(descriptor, MX_FOURCC('c', 'a', 'B', 'o'))->integer, 7);
    // Neither this width nor the method on the next line was set above, so 2.0 and 'biCu' are the
    // defaults of CorrectionOptions arriving in the descriptor.
    EXPECT_EQ(findItem(descriptor, MX_FOURCC('c', 'a', 'W', 'i'))->number, 2.0);
    EXPECT_EQ(findItem(descriptor, MX_FOURCC('i', 'n', 't', 'M'))->enumValue, MX_FOURCC('b', 'i', 'C', 'u'));
}

// One folder holds three kinds of file: one that cannot be loaded, one passed over for its name,
// and a real library without plug-in resources. Loading must go on after a failure and report each
// bad file separately.
TEST(PluginLoader, FilesThatAreNotPluginsAreReportedByNameAndTheRestStillLoad)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the folder is loaded.
    std::ofstream(folder / "garbage.8bf") << "not a shared library";
    std::ofstream(folder / "notes.txt") << "ignored: not a plug-in name";
    // The library's path comes from the build as a macro. Its copy loads as a shared library, so
    // it gets past the point where garbage.8bf fails and is refused for its lack of resources.
    std::filesystem::copy_file(MARIDEX_PLAIN_LIBRARY, folder / "platform.8li");

    PluginSet set = loadPluginFolder(folder.string());
    EXPECT_TRUE(set.plugins.empty());
    // Two, not three: notes.txt is skipped without a report. The indexes below rely on garbage.8bf
    // being reported before platform.8li.
    ASSERT_EQ(set.failures.size(), 2u);
    EXPECT_NE(set.failures[0].message.find("cannot load plug-in " + (folder / "garbage.8bf").string() + ": "),
              std::string::npos)
        << set.failures[0].message;
    EXPECT_NE(set.failures[0].message.find("garbage.8bf: "), std::string::npos) << "dlerror's text follows";
#ifdef _WIN32
    // The refusal names what was looked for, and that differs by platform: a PiPL resource on
    // Windows, MaridexPluginResources elsewhere.
    const std::string noResources = "no plug-in resource (type PiPL)";
#else
    const std::string noResources = "no resources (MaridexPluginResources)";
#endif
    EXPECT_NE(set.failures[1].message.find(noResources), std::string::npos) << set.failures[1].message;

    // A folder that does not exist gives a set with one failure in it, so the caller reads this
    // error in the same place as those of single files.
    PluginSet missing = loadPluginFolder((folder / "absent").string());
    ASSERT_EQ(missing.failures.size(), 1u);
    EXPECT_NE(missing.failures[0].message.find("cannot read the plug-ins folder"), std::string::npos);
}

TEST(PluginLoader, HiddenPluginsAreFoundByTheirEventOnly)
{
    // The set is filled by hand and no library is loaded: listing and lookup have to work from the
    // file name and the resources alone.
    PluginSet set;
    set.plugins.push_back(std::make_unique<LoadedPlugin>());
    set.plugins.back()->fileName = "OrvikMaridexFilter.8bf";
    set.plugins.back()->resources.name = "Orvik Maridex Filter...";
    // The category is what keeps this plug-in out of the list; the second one has none set and is
    // listed.
    set.plugins.back()->resources.category = hiddenCategory;
    set.plugins.back()->resources.hasTerminologyReference = true;
    // Supplies the event 'MdxF' that the lookup below must match; 'MdxA' is in neither plug-in and
    // has to give null.
    set.plugins.back()->resources.terminologyReference = {0, MX_FOURCC('M', 'd', 'x', 'F'), MX_FOURCC('M', 'd', 'x', 'F'),
                                                          16000, "scope"};
    set.plugins.push_back(std::make_unique<LoadedPlugin>());
    set.plugins.back()->fileName = "Other.8bf";
    set.plugins.back()->resources.name = "Other";

    EXPECT_FALSE(isListedPlugin(*set.plugins[0]));
    EXPECT_TRUE(isListedPlugin(*set.plugins[1]));
    // Compares addresses, so the lookup must return the set's own object and not a copy. The set
    // keeps ownership, and the pointer is good only as long as the plug-in stays in it.
    EXPECT_EQ(findPluginByEvent(set, MX_FOURCC('M', 'd', 'x', 'F')), set.plugins[0].get());
    EXPECT_EQ(findPluginByEvent(set, MX_FOURCC('M', 'd', 'x', 'A')), nullptr);
    // Being hidden does not keep a plug-in from being found by name. Three spellings work: the
    // file name without its extension, the menu name without its final "...", and the full file
    // name.
    EXPECT_EQ(findPluginByFileOrName(set, "OrvikMaridexFilter"), set.plugins[0].get());
    EXPECT_EQ(findPluginByFileOrName(set, "Orvik Maridex Filter"), set.plugins[0].get());
    EXPECT_EQ(findPluginByFileOrName(set, "Other.8bf"), set.plugins[1].get());
    EXPECT_EQ(findPluginByFileOrName(set, "Nothing"), nullptr);
}

// Walks down the order of precedence: the option, then MARIDEX_PLUGINS, then a built-in default
// when both are empty.
TEST(PluginLoader, TheFolderOptionWinsOverTheEnvironment)
{
    test_support::setVariable("MARIDEX_PLUGINS", "/from/environment");
    EXPECT_EQ(pluginFolder("/from/option"), "/from/option");
    EXPECT_EQ(pluginFolder(""), "/from/environment");
    // Null removes the variable, which makes the default reachable below and keeps the value from
    // leaking into later tests of the same process.
    test_support::setVariable("MARIDEX_PLUGINS", nullptr);
#ifdef _WIN32
    // Only the ending is compared, with the platform's own separator, as the leading part of the
    // default path is not fixed by this test.
    EXPECT_TRUE(pluginFolder("").ends_with("\\plugins"));
#else
    EXPECT_TRUE(pluginFolder("").ends_with("/plugins"));
#endif
}

}  // namespace
}  // namespace maridex::editor
