// The help tables and what is made of them: the terminal pages, the manual page and the shell
// completions.

#include "editor/help_text.h"

#include <algorithm>
#include <vector>

#ifndef MARIDEX_VERSION
#error "MARIDEX_VERSION must be defined by the build"
#endif

namespace maridex::editor {

namespace {

// Holds two tables, one of options and one of commands, and turns them into text for several
// readers: the pages printed in the terminal, a roff manual page, and completion scripts for bash
// and zsh. A command's option list names its options, and findHelpOption leads from such a name to
// the row with the short spelling, the value and the default text. Small private functions split,
// wrap and escape the text, and the public functions at the end join the pieces. The tables are
// constant and nothing else is shared, so the functions can be called in any order.
constexpr const char* correctionGroup = "Correction";
// The group names are printed as headings as they stand. Rows are matched with them by their
// characters, not by pointer, and a group shows up only once groupOrder lists it too.
constexpr const char* canvasGroup = "Canvas";
constexpr const char* outputGroup = "Output file";
constexpr const char* generalGroup = "General";
constexpr const char* batchGroup = "Many files";
constexpr const char* testingGroup = "Testing";
constexpr const char* lensLibraryGroup = "Lens library";

// What the Windows build leaves out: the reader of the lens database, zstd in TIFF files.
#ifdef _WIN32
#define MARIDEX_WINDOWS_NOTE(text) "\n" text
#else
// Stands beside other string literals, which the compiler joins into one. Here it adds nothing; on
// Windows its leading newline makes the note a paragraph of its own, because lines() splits the
// texts there. The argument has to be a string literal for the joining to work.
#define MARIDEX_WINDOWS_NOTE(text) ""
#endif

// A row gives the long name, the short one or null, the value or null for a plain switch, the
// group and the text. The value's spelling steers the completions: exactly FILE completes file
// names, exactly DIR folders, and a '|' makes a list of choices, so 8|16 offers 8 and 16 while 0-9
// offers nothing. Rows of one group are printed in the order they have here. In a text, a newline
// begins a new paragraph, and a paragraph that starts with two blanks is printed unwrapped.
constexpr OptionHelp options[] = {
    {"--output", "-o", "FILE", generalGroup,
     "The output file (.jpg, .png or .tif); written only when the run succeeds, never over an input or "
     "another output."},
    {"--plugins", nullptr, "DIR", generalGroup,
     "The plug-ins folder (default: $MARIDEX_PLUGINS, else \"plugins\" beside the executable, else the "
     "installed ../lib/orvik-maridex/plugins on Linux)."},
    {"--max-pixels", nullptr, "N", generalGroup,
     "The largest image read, in pixels over all its pages (default 1000000000); a larger one is refused "
     "before its pixels are decoded."},
    {"--tile", nullptr, "WxH", generalGroup, "Suggested output tile size (default 1024x1024)."},
    {"--input-tile", nullptr, "WxH", generalGroup, "Suggested input tile size (default 256x256)."},
    {"--no-big-document", nullptr, nullptr, generalGroup,
     "Offer only 16-bit coordinates; documents above 32767 pixels on a side are then refused."},
    {"--quiet", "-q", nullptr, generalGroup, "No progress bar."},
    {"--verbose", "-v", nullptr, generalGroup, "With --version: the plug-ins' versions too."},
    {"--help", "-h", nullptr, generalGroup, "This text, or with a command that command's page."},
    {"--version", nullptr, nullptr, generalGroup, "The program's version."},
    {"--k1", nullptr, "N", correctionGroup, "Radial coefficient k1 (default 0)."},
    {"--k2", nullptr, "N", correctionGroup, "Radial coefficient k2 (default 0)."},
    {"--k3", nullptr, "N", correctionGroup, "Radial coefficient k3 (default 0)."},
    {"--p1", nullptr, "N", correctionGroup, "Tangential coefficient p1 (default 0)."},
    {"--p2", nullptr, "N", correctionGroup, "Tangential coefficient p2 (default 0)."},
    {"--xc", nullptr, "N", correctionGroup, "Lens centre offset from the image centre, across (default 0)."},
    {"--yc", nullptr, "N", correctionGroup, "Lens centre offset from the image centre, down (default 0)."},
    {"--fisheye-radius", nullptr, "N", correctionGroup, "Image circle radius, 0 for off (default 0)."},
    {"--scale", nullptr, "N", correctionGroup, "Rescaling after the correction (default 1)."},
    {"--width-in-units", nullptr, "N", correctionGroup, "Image width in coefficient units (default 2)."},
    {"--interp", nullptr, "bilinear|bicubic|lanczos6|lanczos8|lanczos12", correctionGroup,
     "The interpolation method (default bicubic)."},
    {"--orientation", nullptr,
     "top-normal|left-normal|bottom-normal|right-normal|top-mirrored|left-mirrored|bottom-mirrored|right-mirrored",
     correctionGroup, "How the camera was held (default top-normal)."},
    {"--channels", nullptr, "LIST", correctionGroup,
     "Target only these colour channels, by name or number from 1, comma-separated (red,green or 1,2; "
     "default all); the others keep their pixels."},
    {"--expand-top", nullptr, "N", canvasGroup,
     "Canvas expansion at the top, in pixels. filter: the expansion the correction works with; filter does "
     "not resize the canvas. correct: a side of --expand custom (negative crops)."},
    {"--expand-bottom", nullptr, "N", canvasGroup, "Canvas expansion at the bottom, in pixels, as --expand-top."},
    {"--expand-left", nullptr, "N", canvasGroup, "Canvas expansion at the left, in pixels, as --expand-top."},
    {"--expand-right", nullptr, "N", canvasGroup, "Canvas expansion at the right, in pixels, as --expand-top."},
    {"--expand", nullptr, "none|inner|outer|custom", canvasGroup,
     "Keep the canvas, fit it inside the corrected image, around all of it, or by the four --expand sides "
     "(default inner)."},
    {"--size-limit", nullptr, "N", canvasGroup,
     "The largest side a fitted canvas may have (default: the longer side plus 3000, in thousands); a limit "
     "below the photograph's own size is applied with a warning."},
    {"--save-action", nullptr, "FILE", canvasGroup, "Write the step as it was recorded, for maridex replay."},
    {"--profile", nullptr, "FILE", canvasGroup,
     "Run the step through its main dialog with this profile (.mrd) chosen with \"File...\"."},
    {"--focal", nullptr, "MM", canvasGroup,
     "The focal length typed into \"Manually set focal length\" before \"Load Parameters\"; needs --profile."},
    {"--preview", nullptr, "FILE", canvasGroup, "Save the dialog's corrected preview picture (.png)."},
    {"--crosshair", nullptr, nullptr, canvasGroup, "Draw the crosshair in the dialog's preview."},
    {"--dialog-script", nullptr, "FILE", canvasGroup,
     "Play a script of dialog actions after the options (see maridex help correct)."},
    {"--auto-lens", nullptr, nullptr, lensLibraryGroup,
     "Find each photo's lens: a profile of the library whose keys name its lens or else its camera, else "
     "the lens database."},
    {"--profiles", nullptr, "DIR", lensLibraryGroup,
     "The profile library, a folder of .mrd profiles (default: $MARIDEX_PROFILES, else share/maridex/profiles "
     "beside the editor's bin folder)."},
    {"--database", nullptr, "DIR", lensLibraryGroup,
     "The folder of the lens database's XML files (default: $MARIDEX_LENS_DATABASE, else "
     "/usr/share/lensfun/version_1, where Debian's package of it installs them)." MARIDEX_WINDOWS_NOTE(
         "The Windows build leaves the lens database out.")},
    {"--maker", nullptr, "M", lensLibraryGroup,
     "The lens's maker as the lens database names it; case and spacing do not matter (default: any maker)."},
    {"--lens", nullptr, "L", lensLibraryGroup,
     "The lens's model as the lens database names it; case and spacing do not matter."},
    {"--crop", nullptr, "C", lensLibraryGroup,
     "The crop factor of the photographs the profile is for (default the calibration's); of a lens calibrated "
     "at several, the calibration nearest C is taken."},
    {"--format", nullptr, "jpeg|png|tiff", outputGroup,
     "Write this format whatever the output's extension (default: the extension's)."},
    {"--quality", nullptr, "N", outputGroup,
     "JPEG quality from 1 to 100 (default: the quality the input JPEG was saved with, as its quantisation "
     "tables tell, else 92)."},
    {"--subsampling", nullptr, "444|422|420", outputGroup,
     "JPEG chroma subsampling (default: the input JPEG's, else 444 at quality 90 and above and 420 below)."},
    {"--compression", nullptr, "0-9", outputGroup, "PNG deflate level from 0 (none) to 9 (smallest; default 6)."},
    {"--tiff-compression", nullptr, "none|lzw|deflate|zstd", outputGroup,
     "TIFF compression (default: the input TIFF's when it is one of these, else lzw)." MARIDEX_WINDOWS_NOTE(
         "The Windows build writes no zstd.")},
    {"--json", nullptr, nullptr, generalGroup, "One JSON object instead of text."},
    {"--output-dir", nullptr, "DIR", batchGroup,
     "Write each result under DIR at the input's path relative to the folder given (a file given on its "
     "own: its name), creating the sub-folders; the same as -o DIR."},
    {"--suffix", nullptr, "TEXT", batchGroup,
     "Put TEXT between each result's name and extension (IMG_1.jpg -> IMG_1_corr.jpg with _corr); without "
     "an output folder the result is written beside its input. Files already named so are left out of "
     "the folders listed."},
    {"--recursive", nullptr, nullptr, batchGroup,
     "Take the image files of the folders' sub-folders too (links to folders and hidden entries are "
     "passed over)."},
    {"--overwrite", nullptr, nullptr, batchGroup,
     "Replace an output that exists; without it such a file is skipped with a word on standard error."},
    {"--jobs", nullptr, "N", batchGroup,
     "Correct N files at once (1 to 64, default 1), each in a worker process of its own with its share of "
     "the processors; the report is the same as with one. On Windows the files run one after the other."},
    {"--dry-run", nullptr, nullptr, batchGroup,
     "List what would be written and skipped; nothing is read, corrected or written."},
    {"--mode", nullptr, "MODE", generalGroup,
     "The document mode the list is checked against: bitmap, grey, indexed, rgb, cmyk, hsl, hsb, "
     "multichannel, duotone or lab (default rgb)."},
    {"--depth", nullptr, "8|16", generalGroup, "The document depth the list is checked against (default 8)."},
    {"--size", nullptr, "WxH", generalGroup, "The test chart's size (default 3000x2000, sides from 256)."},
    {"--inject-fault", nullptr, "KIND:N", testingGroup,
     "Make the N-th call fail (repeatable):\n"
     "  handle-alloc:N  the N-th handle allocation answers null\n"
     "  handle-lock:N   the N-th handle lock answers null\n"
     "  advance:N       the N-th advance state answers -36\n"
     "  abort:N         the abort test answers true from its N-th call on\n"
     "  channel-read:N  the N-th channel read answers -36\n"
     "  suite:N         the N-th suite acquire is refused"},
    {"--exif-as-jpeg", nullptr, nullptr, testingGroup,
     "Hand the EXIF data to the filter inside a JPEG stream instead of as the file holds it."},
};

// The options of the written image file.
#define MARIDEX_OUTPUT_OPTIONS                                                                                 \
    {"--format"}, {"--quality"}, {"--subsampling"}, {"--compression"}, {"--tiff-compression"}
// The options that every filter run shares.
#define MARIDEX_RUN_OPTIONS                                                                                    \
    {"--plugins"}, {"--tile"}, {"--input-tile"}, {"--no-big-document"}, {"--quiet"}
// Expands, like the lists above it, to entries without a closing comma, so the array that uses it
// writes the comma itself. An entry with a name alone carries no text and shows the one from the
// options table.
#define MARIDEX_BATCH_OPTIONS                                                                                  \
    {"--output-dir"}, {"--suffix"}, {"--recursive"}, {"--overwrite"}, {"--jobs"}, {"--dry-run"}
// Shared by filter and correct. --width-in-units stays outside because only filter lists it;
// correct takes the width from the document, as its page says.
#define MARIDEX_LENS_OPTIONS                                                                                   \
    {"--k1"}, {"--k2"}, {"--k3"}, {"--p1"}, {"--p2"}, {"--xc"}, {"--yc"}, {"--fisheye-radius"}, {"--scale"}

// Each name in these lists must have a row in options: spellings, commandHelpText and
// zshCompletionText use the row that findHelpOption returns without testing for null. A second
// string replaces the row's text on this command's page and in its zsh completion. The full help
// and the manual page's OPTIONS section keep the row's own text, which has to serve all the
// commands that take the option.
constexpr CommandOption filterOptions[] = {
    {"--output"},
    MARIDEX_LENS_OPTIONS,
    {"--width-in-units"},
    {"--interp"},
    {"--orientation"},
    {"--channels"},
    {"--expand-top", "Canvas expansion at the top that the correction works with, in pixels; filter does not "
                     "resize the canvas."},
    {"--expand-bottom", "The same at the bottom."},
    {"--expand-left", "The same at the left."},
    {"--expand-right", "The same at the right."},
    MARIDEX_OUTPUT_OPTIONS,
    {"--max-pixels"},
    MARIDEX_RUN_OPTIONS,
    {"--inject-fault"},
};

// Serves the single form and the batch form alike, so the texts say which form they mean where the
// two differ. --orientation and --width-in-units are absent because this command takes both from
// the document. The order here is the order on the command's page.
constexpr CommandOption correctOptions[] = {
    {"--output", "The output file (.jpg, .png or .tif), written only when the run succeeds and never over an "
                 "input or another output; for a batch the output folder, as --output-dir."},
    MARIDEX_LENS_OPTIONS,
    {"--interp"},
    {"--expand"},
    {"--expand-top", "The top side of --expand custom, in pixels (negative crops)."},
    {"--expand-bottom", "The bottom side of --expand custom."},
    {"--expand-left", "The left side of --expand custom."},
    {"--expand-right", "The right side of --expand custom."},
    {"--size-limit"},
    {"--save-action"},
    {"--profile", "Run the step through its main dialog with this profile (.mrd) chosen with \"File...\"; in the "
                  "batch form, correct each photo with this profile's coefficients for its focal length."},
    {"--focal"},
    {"--preview"},
    {"--crosshair"},
    {"--dialog-script"},
    {"--auto-lens", "Batch form: find each photo's lens in the profile library, else in the lens database."},
    {"--profiles", "Batch form with --auto-lens: the profile library (default: $MARIDEX_PROFILES, else "
                   "share/maridex/profiles beside the editor's bin folder)."},
    {"--database"},
    {"--json", "Batch form: the summary as one JSON object, an entry for each photo."},
    MARIDEX_BATCH_OPTIONS,
    MARIDEX_OUTPUT_OPTIONS,
    {"--max-pixels"},
    MARIDEX_RUN_OPTIONS,
    {"--inject-fault"},
};

// Names the output options one by one instead of through the macro, because --format needs a text
// of its own here and the macro would add it with the table's text. The lens coefficients are
// absent: what is played is the saved step.
constexpr CommandOption replayOptions[] = {
    {"--output", "The output folder, as --output-dir."},
    {"--size-limit", "Apply this largest side to every photograph; auto: each photograph's own limit."},
    {"--format", "Write this format, the output names taking its extension (default: each input's)."},
    {"--quality"}, {"--subsampling"}, {"--compression"}, {"--tiff-compression"},
    MARIDEX_BATCH_OPTIONS,
    {"--max-pixels"},
    MARIDEX_RUN_OPTIONS,
    {"--inject-fault"},
};

// Takes --plugins singly rather than through the run options. Those would bring --quiet, and with
// it the notes on running the filter at the foot of the page.
constexpr CommandOption pluginsOptions[] = {{"--mode"}, {"--depth"}, {"--plugins"}};
constexpr CommandOption aboutOptions[] = {{"--plugins"}};
// --json and --recursive have texts of their own because the table describes them for other
// commands: one object for the whole run there, one object a line for each file here.
constexpr CommandOption infoOptions[] = {
    {"--json", "One JSON object a line for each file (JSON Lines) instead of text."},
    {"--recursive", "Describe the image files of the folders' sub-folders too."},
    {"--plugins"}, {"--inject-fault"}, {"--exif-as-jpeg"}};
// The run options bring in --quiet, which is also the mark by which commandHelpText adds the notes
// about decimal points and Ctrl-C.
constexpr CommandOption demoOptions[] = {
    {"--interp"}, {"--size"}, MARIDEX_RUN_OPTIONS,
};
// --profile needs its own text: the table describes a profile chosen in the dialog of a correction
// step, while here it is only the source of the coefficients.
constexpr CommandOption lensOptions[] = {
    {"--profile", "Take the coefficients from this profile (.mrd) instead of the library and the database."},
    {"--profiles"},
    {"--database"},
    {"--json", "One JSON array instead of text, an object for each photo."},
};
// The table's --size speaks of the test chart and its default of 3000x2000. Here the option means
// the size of the photographs, so without the text of its own this page would show the wrong
// meaning and default.
constexpr CommandOption profileOptions[] = {
    {"--maker"},
    {"--lens"},
    {"--output", "The profile written (.mrd); nothing is written when an entry is refused."},
    {"--crop"},
    {"--size", "The size in pixels of the photographs the fit is made for (default 4000 wide in the "
               "calibration's aspect ratio)."},
    {"--database"},
};
// --version is a row of the commands table as well, which gives it a page and completions like the
// others. No other command lists --version or --verbose, so takenBy answers just "--version" for
// both, a case that helpText leaves unprinted.
constexpr CommandOption versionOptions[] = {{"--version"}, {"--verbose"}, {"--plugins", "The plug-ins folder that -v reads."}};

#undef MARIDEX_OUTPUT_OPTIONS
#undef MARIDEX_RUN_OPTIONS
#undef MARIDEX_LENS_OPTIONS
#undef MARIDEX_BATCH_OPTIONS

// A row gives the name, the usage, a one-line summary for zsh, the long text and the options. A
// newline in the usage separates forms of the command, each of which is printed with the program's
// name before it, so no form may contain that name itself. Empty braces mean a command with no
// listed options: its page then shows --help alone, and the manual page leaves out its "Options:"
// line. The row order is the order in the help, the manual page and the completions.
const CommandHelp commands[] = {
    {"filter", "filter IN -o OUT [options]", "correct the lens distortion of an image file",
     "Plays the correction filter's event on IN with the options given and writes the result to OUT. The "
     "output keeps the input's EXIF data, ICC profile, XMP, IPTC and comments as far as its format holds "
     "them (a line names what is left out), states the new size in them and leaves out the EXIF thumbnail; "
     "a JPEG is written at the input JPEG's quality and subsampling unless --quality or --subsampling says "
     "otherwise. correct and replay write their outputs the same way.",
     filterOptions},
    {"correct",
     "correct IN -o OUT [options] [--save-action FILE]\n"
     "correct IN -o OUT --profile FILE.mrd [--focal MM] [--preview FILE.png] [--crosshair] "
     "[--dialog-script FILE] [options]\n"
     "correct IN|FOLDER... -o OUTDIR|--output-dir DIR|--suffix TEXT [--profile FILE.mrd | --auto-lens "
     "[--profiles DIR] [--database DIR]] [--json] [--recursive] [--overwrite] [--jobs N] [--dry-run] [options]",
     "correct as one step of the automation plug-in, fitting the canvas",
     "The same as one step of the automation plug-in \"Orvik Maridex...\", which also fits the canvas to the "
     "corrected image; --save-action writes the step as it was recorded, for replay. The orientation and the "
     "width in units are taken from the document.\n"
     "With --profile, --preview or --dialog-script the step runs through its main dialog, played as a user "
     "would: the profile chosen with \"File...\", --focal typed into \"Manually set focal length\", then "
     "\"Load Parameters\" (for the EXIF focal length unless --focal is given), the options typed into their "
     "fields, the expand mode and interpolation chosen, \"Execute\". A message that the dialog shows is "
     "printed and ends the command; nothing is written. --dialog-script plays a script of dialog actions "
     "after the options (without --profile too), one a line, '#' for comments:\n"
     "  type|set CONTROL TEXT   close\n"
     "  click|check|uncheck CONTROL\n"
     "  choose PATH (answers the open-file dialog)\n"
     "  wait MS   expect CONTROL = TEXT\n"
     "  expect CONTROL checked|unchecked|enabled|disabled|visible|hidden|focused\n"
     "CONTROL is an id or a label (\"K1\", \"Load Parameters\"); see docs/dialog-script.md.\n"
     "Several inputs, a folder, an output folder (-o OUTDIR, --output-dir, an -o that ends in / or names a "
     "folder) or any option of the \"Many files\" group make it a batch: every image file is corrected "
     "with the options given, each result written under the output folder or beside its input with --suffix. "
     "An output that exists is skipped unless --overwrite; no output may be an input or another output. A "
     "file that fails is reported and the others go on; a summary line \"N done, N skipped, N failed\" ends "
     "the run, whose exit code is 1 when a file failed. --preview, --dialog-script, --focal, --crosshair and "
     "--save-action belong to a single correct.\n"
     "The batch form with --profile FILE.mrd (and several photos or an output folder) or with --auto-lens "
     "corrects each photo with the coefficients for its own EXIF focal length: from FILE.mrd, or with "
     "--auto-lens from the profile library (a profile whose keys name the photo's lens, else its camera), else "
     "from the lens database. A photo with no focal length or no match is reported and skipped and the others "
     "go on, and the summary names the profile and focal length each photo got (--json: one JSON object, an "
     "entry for each photo). This form is taken with --auto-lens, --profiles, --database or --json too. Its "
     "coefficients and centre (--k1, --k2, --k3, --p1, --p2, --xc, --yc, --fisheye-radius) come from the "
     "profile, and --focal, --preview, --crosshair, --dialog-script and --save-action belong to a single "
     "correct." MARIDEX_WINDOWS_NOTE(
         "The Windows build leaves the lens database out: --auto-lens uses the profile library alone."),
     correctOptions},
    {"replay",
     "replay ACTION IN|FOLDER... -o OUTDIR|--output-dir DIR|--suffix TEXT [--size-limit N|auto] [--recursive] "
     "[--overwrite] [--jobs N] [--dry-run]",
     "play a saved step on many files",
     "Plays a saved step without dialog on every input file and every image file of the folders given, each "
     "written under OUTDIR at its path relative to the folder given (a file given on its own: its name) or, "
     "with --suffix alone, beside its input; an output that exists is skipped unless --overwrite. A file "
     "that fails is reported and the others still run; a summary line \"N done, N skipped, N failed\" ends "
     "the run. A recorded size limit smaller than a photograph "
     "is not applied to it (a warning says so); --size-limit N applies N, auto the photograph's own limit.",
     replayOptions},
    {"plugins", "plugins [--mode MODE --depth 8|16]", "list the plug-ins found",
     "Lists the plug-ins found and whether each is enabled for a document of that mode and depth (default "
     "RGB 8).",
     pluginsOptions},
    {"about", "about PLUGIN", "show the about box of a plug-in",
     "Shows the about box of a plug-in, given by its file name or name.", aboutOptions},
    {"info", "info IN|FOLDER... [--recursive] [--json]", "describe image files and their cameras",
     "Prints the size, mode, depth, channels and resolution of each image file (and of the image files of "
     "the folders given), and the camera make, model and focal length as the correction filter reads them "
     "from its EXIF data. With --json, one JSON object a line for each file (JSON Lines), the make and "
     "model without their trailing blanks. A file that cannot be read is reported and the others go on; "
     "the exit code is then 1.",
     infoOptions},
    {"demo", "demo OUTDIR [--interp METHOD] [--size WxH]", "correct a distorted test chart",
     "Renders a test chart, distorts it with a known barrel lens and corrects it back with a correction "
     "fitted to that lens, each as maridex correct --expand none runs it, writes chart.png, distorted.png "
     "and corrected.png into OUTDIR and prints how straight the grid lines are in each (default 3000x2000, "
     "bicubic).",
     demoOptions},
    {"calibrate",
     "calibrate PHOTO... -o lens.mrd --pattern chessboard:COLSxROWS|grid | --lines [--k3] [--tangential] "
     "[--fixed-centre] [--focal MM] [--camera TEXT] [--lens TEXT]\n"
     "calibrate --check lens.mrd PHOTO... --pattern ...|--lines",
     "fit a lens profile to photographs of straight lines",
     "Fits a lens profile to photographs of straight lines: a chessboard's inner corners (COLS x ROWS of "
     "them), a chart of dark grid lines, or with --lines the long straight edges of ordinary photographs "
     "(buildings, horizons; edges that no lens straightens are left out). Fits k1, k2 and the lens centre "
     "(--k3 adds k3, --tangential p1 and p2, --fixed-centre keeps the centre in the middle), one entry per "
     "EXIF focal length (--focal for photographs without one); --camera and --lens name them in the "
     "profile. Prints the coefficients with their standard errors and every photograph's and line's "
     "deviation before and after in pixels; a fit that removes less than it leaves is refused and nothing "
     "is written.\n"
     "With --check, measures how straight the photographs' lines come out when corrected with that "
     "profile.\n"
     "The command needs OpenCV, which finds the chessboard corners; a build made without it (the Windows "
     "build among them) says that it is not available.",
     {}},
    {"lens", "lens PHOTO... [--profile FILE.mrd] [--profiles DIR] [--database DIR] [--json]",
     "say which lens profile and coefficients each photo gets",
     "Prints each photo's camera, lens and focal length as its EXIF data give them, and which profile and "
     "coefficients it gets and why: a profile of the library whose keys name its lens, else one that names "
     "its camera, else the lens database's entry for its lens with the crop factor it is converted for; or "
     "why none fits (exit code 1 if any photo gets none). With --profile, what that profile gives each "
     "photo." MARIDEX_WINDOWS_NOTE("The Windows build leaves the lens database out: lens uses the profile "
                                     "library alone."),
     lensOptions},
    {"profile", "profile import --maker M --lens L -o FILE.mrd [--crop C] [--size WxH] [--database DIR]",
     "write a zoom profile from the lens database",
     "Writes a zoom profile (.mrd) from all the entries of one lens of the lens database, converted into our "
     "coefficients for photographs of WxH pixels at crop factor C. Entries that our coefficients hold exactly "
     "are converted exactly, the others fitted by least squares over the image radius; each focal length is "
     "printed with how it was converted and the fit's largest residual in pixels. An entry whose fit leaves "
     "more than 0.5 px is refused with its figure, and nothing is written; so is a lens that is not in the "
     "database. See docs/lens-coefficients.md." MARIDEX_WINDOWS_NOTE(
         "The Windows build leaves the lens database out: there profile import is not available."),
     profileOptions},
    {"help", "help [COMMAND]\nCOMMAND --help", "this text, or one command's page",
     "Prints the whole help, or one command's page with exactly the options it takes.", {}},
    {"--version", "--version [-v]", "the program's version",
     "Prints \"maridex\" and the version; with -v also each plug-in's name and version, read from the "
     "plug-ins' own resources.",
     versionOptions},
};

#undef MARIDEX_WINDOWS_NOTE

// Said of every command that runs the filter: those that take --quiet.
constexpr const char* runNotesText =
    "Numbers take '.' as the decimal point. Ctrl-C stops a running filter; nothing is written. Ctrl-C at any "
    "other moment, SIGTERM and SIGHUP remove the unfinished files and end the run.";

// Has no heading in it, because helpText puts "Exit codes: " in front and the manual page sets it
// under a section title.
constexpr const char* exitCodesText =
    "0 done, 1 the run failed, 2 bad command line, 130 cancelled or interrupted (SIGINT), 143 terminated "
    "(SIGTERM), 129 hung up (SIGHUP).";

// Decides the order of the sections in the full help and the manual page. Both loop over this list
// and pick the options whose group matches, so the options of a group that is missing here would
// appear in neither.
constexpr const char* groupOrder[] = {correctionGroup, canvasGroup, lensLibraryGroup, batchGroup, outputGroup,
                                       generalGroup, testingGroup};

// The column, counted from 0, where the texts begin in the full help and in option lists. A head
// of up to 38 characters fits before it with at least one blank between.
constexpr std::size_t textColumn = 39;
// With the text starting at column 39, 61 characters a line are left for it. Only wrapped
// paragraphs keep to the width; literal ones may run past it.
constexpr std::size_t pageWidth = 100;

// Splits a text at its newlines, which separate paragraphs in the table texts and forms in a
// usage. The newlines themselves are dropped. The result has one more piece than there are
// newlines, so it is never empty.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    // Runs while start equals the size as well, so a text that ends in a newline yields a last
    // empty piece and an empty text yields one empty piece; substr accepts a start equal to the
    // size.
    while (start <= text.size()) {
        // Without a further newline find answers npos, which min cuts down to the size. "a\nb" has
        // size 3: the first piece ends at 1, the second starts at 2 and ends at 3, and start
        // becomes 4, which ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Two leading blanks in a table text mark a line whose layout matters, such as the fault kinds or
// the script actions. The terminal pages and the manual page both rely on this mark, so an
// ordinary paragraph must not begin with two blanks.
bool isLiteral(const std::string& paragraph)
{
    return paragraph.starts_with("  ");
}

// Fills the words of `paragraph` into lines of at most `width` characters after `indent`.
std::string wrapped(const std::string& paragraph, std::size_t indent, std::size_t width)
{
    std::string result;
    std::string line;
    std::size_t start = 0;
    // Takes one word in each round and puts it on the current line while it fits. A full line
    // moves to the result with its indent; width counts only the characters after the indent. A
    // paragraph without words gives an empty string, not a blank line.
    while (start < paragraph.size()) {
        std::size_t end = paragraph.find(' ', start);
        if (end == std::string::npos)
            end = paragraph.size();
        const std::string word = paragraph.substr(start, end - start);
        start = end + 1;
        // Blanks in a row produce empty words here; passing over them makes such a run count as a
        // single blank.
        if (word.empty())
            continue;
        // The 1 is the blank that would join the word to the line. With a width of 61, a line of
        // 55 characters still takes a word of 5 (55 + 1 + 5 = 61), but one of 6 starts a new line.
        // The test for an empty line keeps a word longer than the width from leaving a blank line
        // before it; such a word is not split and overruns the width.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            result += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += line.empty() ? word : " " + word;
    }
    // The loop writes a line out only when the next word does not fit, so the last one is still
    // waiting here.
    if (!line.empty())
        result += std::string(indent, ' ') + line + "\n";
    return result;
}

// Lays out a whole table text paragraph by paragraph. Literal paragraphs keep their own two blanks
// after the indent and are not wrapped. Each line that comes out starts with the full indent, and
// optionEntry depends on this when it cuts the indent off the first line.
std::string textBlock(const std::string& text, std::size_t indent, std::size_t width)
{
    std::string result;
    for (const std::string& paragraph : lines(text))
        result += isLiteral(paragraph) ? std::string(indent, ' ') + paragraph + "\n" : wrapped(paragraph, indent, width);
    return result;
}

// Gives the plain form for the terminal, for instance "-o, --output FILE", or "--recursive" alone
// for a switch without a short name. roffOptionHead builds the same parts for the manual page.
std::string optionHead(const OptionHelp& option)
{
    std::string head = option.shortName != nullptr ? std::string(option.shortName) + ", " : std::string();
    head += option.name;
    if (option.value != nullptr)
        head += std::string(" ") + option.value;
    return head;
}

// An option's head and its text beside it, the text wrapped in its column.
std::string optionEntry(const OptionHelp& option, const char* text)
{
    // The body is built first with every line indented to the text column; the head then takes the
    // place of the first line's indent if it is short enough.
    const std::string head = "  " + optionHead(option);
    const std::string body = textBlock(text, textColumn, pageWidth - textColumn);
    // "  -o, --output FILE" has 19 characters, so 20 blanks follow and the body is joined on
    // without its first 39. The + 1 keeps at least one blank between head and text. A longer head,
    // such as that of --interp with its choices, gets a line of its own above the text. The test
    // for an empty body matters because substr throws when the start lies past the end.
    if (head.size() + 1 <= textColumn && !body.empty())
        return head + std::string(textColumn - head.size(), ' ') + body.substr(textColumn);
    return head + "\n" + body;
}

// Finds the commands by searching their option lists, so the note under an option cannot disagree
// with the commands' own pages. The names come in table order, separated by commas. --help gets
// all commands, because commandTakesOption answers true for it whatever the list says.
std::string takenBy(const OptionHelp& option)
{
    std::string list;
    for (const CommandHelp& command : commands) {
        if (commandTakesOption(command, option.name))
            list += list.empty() ? command.name : std::string(", ") + command.name;
    }
    return list;
}

// Puts the program's name before each form of the usage, which the table leaves out. Every line
// ends in a newline; the manual page calls it with an empty indent and depends on that newline
// before its next request.
std::string usageLines(const CommandHelp& command, const char* indent)
{
    std::string result;
    for (const std::string& line : lines(command.usage))
        result += std::string(indent) + "maridex " + line + "\n";
    return result;
}

// roff: backslashes and hyphens escaped, and no line that starts with a control character.
std::string roff(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        // A lone backslash would start an escape and a bare hyphen may be set as a typographic
        // one, which could not be copied into a shell. "\e" prints the backslash and "\-" a minus
        // sign.
        if (c == '\\')
            result += "\\e";
        else if (c == '-')
            result += "\\-";
        else
            result += c;
    }
    // A '.' or a quote at the start of a line would be read as a request; "\&" prints nothing but
    // moves it away from the start. Only the first character of the whole string is looked at, so
    // a text of several lines passed here must not have a later line that begins so. The usage
    // lines meet this, as each begins with the program's name.
    if (!result.empty() && (result[0] == '.' || result[0] == '\''))
        result.insert(0, "\\&");
    return result;
}

// The manual page's counterpart of textBlock. It leaves the wrapping to roff and marks only where
// filled and literal paragraphs begin and end.
std::string roffBlock(const std::string& text)
{
    std::string result;
    bool literal = false;
    for (const std::string& paragraph : lines(text)) {
        // Writes a request only where the kind changes: the text of --inject-fault gives one
        // filled paragraph, then .nf, then its six literal lines. These must not be filled, or
        // roff would run them together.
        if (isLiteral(paragraph) != literal) {
            result += isLiteral(paragraph) ? ".nf\n" : ".fi\n";
            literal = isLiteral(paragraph);
        } else if (!literal && !result.empty()) {
            // Two filled paragraphs in a row need .PP, since a plain newline is only a word space
            // to roff. None is written before the first, and none after a literal block, where .fi
            // already breaks the line.
            result += ".PP\n";
        }
        result += roff(paragraph) + "\n";
    }
    // A text that ends in literal lines has to switch filling on again, or all that follows in the
    // page would be set unfilled.
    if (literal)
        result += ".fi\n";
    return result;
}

// Sets the names in bold and the value in italics. The font escapes are added around text that has
// already been through roff(); escaping the finished head instead would print them as characters.
std::string roffOptionHead(const OptionHelp& option)
{
    std::string head = option.shortName != nullptr ? "\\fB" + roff(option.shortName) + "\\fR, " : std::string();
    head += "\\fB" + roff(option.name) + "\\fR";
    // A long list of choices may break after each '|'.
    if (option.value != nullptr) {
        // The break marks go in after the escaping for the same reason. "8|16" has its bar at 1,
        // so "\:" is put at 2, giving "8|\:16", and the search resumes at 4, past the bar and the
        // two characters added.
        std::string value = roff(option.value);
        for (std::size_t at = value.find('|'); at != std::string::npos; at = value.find('|', at + 3))
            value.insert(at + 1, "\\:");
        head += " \\fI" + value + "\\fR";
    }
    return head;
}

// Splits a value such as "444|422|420" into its three words, with the same loop as lines(). An
// option without a value, or whose value has no '|', gives an empty list, and both completion
// scripts take that as the sign to go on to the other kinds of value.
std::vector<std::string> choicesOf(const OptionHelp& option)
{
    std::vector<std::string> choices;
    if (option.value == nullptr || std::string_view(option.value).find('|') == std::string_view::npos)
        return choices;
    std::string value = option.value;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find('|', start), value.size());
        choices.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return choices;
}

// Only the exact word counts, so a value named in another way is treated as free text by the
// completions even when it stands for a file.
bool takesFile(const OptionHelp& option)
{
    return option.value != nullptr && std::string_view(option.value) == "FILE";
}

// As with FILE, the comparison is exact. It lets the completions offer folders only, not the files
// in them.
bool takesFolder(const OptionHelp& option)
{
    return option.value != nullptr && std::string_view(option.value) == "DIR";
}

// The blank is what compgen -W and zsh's lists of choices split at, so a word that contained one
// would be offered as two.
std::string joined(const std::vector<std::string>& words)
{
    std::string result;
    for (const std::string& word : words)
        result += result.empty() ? word : " " + word;
    return result;
}

// The options a command takes, each spelling, and --help, which every command takes.
std::vector<std::string> spellings(const CommandHelp& command)
{
    std::vector<std::string> words;
    // The row in options supplies the short spelling, which the command's own list does not hold.
    // For the --version command the result is --version, --verbose, -v, --plugins and --help.
    for (const CommandOption& entry : command.options) {
        const OptionHelp* option = findHelpOption(entry.name);
        words.push_back(option->name);
        if (option->shortName != nullptr)
            words.push_back(option->shortName);
    }
    // --help is in no command's list, so it is added here by hand, as it is on the commands' pages
    // and in the zsh script.
    words.push_back("--help");
    return words;
}

// The first sentence of an option's text, without what zsh reads as syntax.
std::string shortDescription(const char* text)
{
    std::string result;
    // Stops at the end of the first paragraph at the latest, so a note added after a newline never
    // gets into a description.
    for (const char* c = text; *c != '\0' && *c != '\n'; ++c) {
        // A full stop ends the sentence only before a blank, a newline or the end; the one in
        // ".mrd" does not. Reading c[1] stays within the string, because c points at a '.' here
        // and at worst the terminating zero follows.
        if (*c == '.' && (c[1] == ' ' || c[1] == '\0' || c[1] == '\n'))
            break;
        // The descriptions end up inside single quotes, between brackets and beside colons that
        // separate fields, so any of these characters would end a field early. They are dropped,
        // not escaped: "one command's page" comes out as "one commands page".
        if (*c == '[' || *c == ']' || *c == ':' || *c == '\'' || *c == '"' || *c == '\\' || *c == '$' ||
            *c == '`')
            continue;
        result += *c;
    }
    // Cuts from the first opening bracket on, which takes away defaults and remarks: "PNG deflate
    // level from 0 (none) to 9 (smallest; default 6)." becomes "PNG deflate level from 0".
    if (const std::size_t cut = result.find(" ("); cut != std::string::npos)
        result.erase(cut);
    return result;
}

}  // namespace

// The span refers to the static table itself, so it stays valid for the whole run and nothing is
// copied.
std::span<const OptionHelp> helpOptions()
{
    return options;
}

std::span<const CommandHelp> helpCommands()
{
    return commands;
}

// Accepts the long name or the short one, dashes included, so "--output" and "-o" lead to the same
// row. The pointer leads into the static table and must not be freed; an unknown name gives null.
const OptionHelp* findHelpOption(std::string_view name)
{
    for (const OptionHelp& option : options) {
        if (name == option.name || (option.shortName != nullptr && name == option.shortName))
            return &option;
    }
    return nullptr;
}

// Matches the whole name only, with no abbreviations. "--version" is found as well, being a row of
// the table; "--help" is not and gives null.
const CommandHelp* findHelpCommand(std::string_view name)
{
    for (const CommandHelp& command : commands) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

// Compares with the long names that the lists hold, so "-o" is not found even where --output is
// taken; a short spelling has to go through findHelpOption first. --help is answered before the
// search because no list contains it.
bool commandTakesOption(const CommandHelp& command, std::string_view option)
{
    if (option == "--help")
        return true;
    return std::any_of(command.options.begin(), command.options.end(),
                       [&](const CommandOption& entry) { return option == entry.name; });
}

std::string programVersionText()
{
    // Starting from a std::string makes the + a joining of strings; the macro has to expand to a
    // string for this.
    return std::string("maridex ") + MARIDEX_VERSION;
}

// The page for all commands: first each command's usage with its text below it in the text column,
// then the options by group, then the notes and exit codes. Options show the table's own text
// here, not the variants that single commands give.
std::string helpText()
{
    std::string text = "Usage: maridex COMMAND ... [options]\n\nCommands:\n";
    for (const CommandHelp& command : commands) {
        text += usageLines(command, "  ");
        text += textBlock(command.text, textColumn, pageWidth - textColumn);
    }
    text += "\n\"maridex help COMMAND\" or \"maridex COMMAND --help\" shows one command's page with exactly the "
            "options it takes.\n";
    for (const char* group : groupOrder) {
        text += std::string("\n") + group + ":\n";
        for (const OptionHelp& option : options) {
            // The group names are compared as text through a string_view; comparing two char
            // pointers would ask only whether they are the same address.
            if (std::string_view(option.group) != group)
                continue;
            const std::string users = takenBy(option);
            text += optionEntry(option, option.text);
            // The list of commands is left out where it tells nothing: for --version and --verbose
            // it would be just "--version", and for --help it would name every command. The manual
            // page makes no such exception.
            if (!users.empty() && users != "--version" && std::string_view(option.name) != "--help")
                text += std::string(textColumn, ' ') + "(" + users + ")\n";
        }
    }
    text += "\n" + wrapped(runNotesText, 0, pageWidth);
    text += "\n" + wrapped(std::string("Exit codes: ") + exitCodesText, 0, pageWidth);
    return text;
}

// Expects a row of the commands table, or one whose options all have rows in the options table,
// since the rows found below are used without a test.
std::string commandHelpText(const CommandHelp& command)
{
    std::string text = "Usage:\n" + usageLines(command, "  ") + "\n" + textBlock(command.text, 2, pageWidth - 2);
    text += "\nOptions:\n";
    for (const CommandOption& entry : command.options) {
        const OptionHelp* option = findHelpOption(entry.name);
        // The command's own wording goes first, and the table's text fills in where the entry has
        // none.
        text += optionEntry(*option, entry.text != nullptr ? entry.text : option->text);
    }
    text += optionEntry(*findHelpOption("--help"), "This page.");
    // Taking --quiet stands for running the filter: filter, correct, replay and demo get the
    // notes, the others do not.
    if (commandTakesOption(command, "--quiet"))
        text += "\n" + wrapped(runNotesText, 0, pageWidth);
    return text;
}

// The version and date come from the caller, so the same arguments always give the same page. Text
// from the tables goes through roff() or roffBlock(), while the fixed strings are already roff and
// carry their escapes themselves; passing those through roff() would spoil them.
std::string manPageText(const std::string& version, const std::string& date)
{
    std::string page = ".TH MARIDEX 1 \"" + roff(date) + "\" \"maridex " + roff(version) + "\" \"User Commands\"\n";
    // .nh turns hyphenation off, so that no option name or path is broken with a hyphen that does
    // not belong to it.
    page += ".nh\n.SH NAME\nmaridex \\- correct the lens distortion of photographs\n";
    page += ".SH SYNOPSIS\n";
    for (const CommandHelp& command : commands) {
        // Each form of the usage becomes the bold program name followed by its arguments. The .br
        // keeps the next form from being filled into the same line.
        for (const std::string& line : lines(command.usage))
            page += ".B maridex\n" + roff(line) + "\n.br\n";
    }
    page += ".SH DESCRIPTION\n"
            "maridex runs the correction filter and the automation plug-in on image files (JPEG, PNG and "
            "TIFF): one command per run, each with the options listed under it.\n";
    page += ".SH COMMANDS\n";
    for (const CommandHelp& command : commands) {
        // The usage is set between .nf and .fi to keep one form to a line. usageLines ends with a
        // newline, so .fi starts a line of its own, as a request must.
        page += ".SS " + roff(command.name) + "\n.nf\n" + roff(usageLines(command, "")) + ".fi\n.PP\n";
        page += roffBlock(command.text);
        if (!command.options.empty()) {
            // Only the names are listed here; their texts follow once for all commands under
            // OPTIONS. A command's own wording for an option therefore does not appear in the
            // manual page.
            page += ".PP\nOptions:";
            bool first = true;
            for (const CommandOption& entry : command.options) {
                page += std::string(first ? " " : ", ") + "\\fB" + roff(entry.name) + "\\fR";
                first = false;
            }
            page += ".\n";
        }
    }
    page += ".SH OPTIONS\n";
    for (const char* group : groupOrder) {
        page += ".SS " + std::string(group) + "\n";
        for (const OptionHelp& option : options) {
            if (std::string_view(option.group) != group)
                continue;
            // .TP takes the very next line as the tag and sets what follows as the indented text,
            // so the head has to stay on a single line.
            page += ".TP\n" + roffOptionHead(option) + "\n" + roffBlock(option.text);
            const std::string users = takenBy(option);
            // Unlike the full help this names the commands for every option that has one,
            // --version and --help included.
            if (!users.empty())
                page += ".br\n(" + roff(users) + ")\n";
        }
    }
    page += ".SH NOTES\n" + roff(runNotesText) + "\n";
    page += ".SH EXIT STATUS\n" + roff(exitCodesText) + "\n";
    page += ".SH ENVIRONMENT\n.TP\n.B MARIDEX_PLUGINS\nThe plug-ins folder when \\fB\\-\\-plugins\\fR is not given.\n";
    page += ".TP\n.B MARIDEX_PROFILES\nThe profile library when \\fB\\-\\-profiles\\fR is not given.\n"
            ".TP\n.B MARIDEX_LENS_DATABASE\nThe lens database's folder when \\fB\\-\\-database\\fR is not given.\n";
    page += ".SH FILES\n.TP\n.I ../lib/orvik\\-maridex/plugins\n"
            "The installed plug-ins, found relative to the executable.\n";
    return page;
}

// Builds the script as text, with the words taken from the tables. The function it defines works
// in three steps: find the command, complete the value of the option before the cursor, and
// otherwise offer the command's options or file names.
std::string bashCompletionText()
{
    std::vector<std::string> names;
    for (const CommandHelp& command : commands)
        names.push_back(command.name);
    // These names are offered while no command has been typed. The --version row is among them
    // already; --help has no row and is added.
    names.push_back("--help");
    // The loop in the script looks at the words before the cursor only, so a half-typed command is
    // not taken for a finished one. It stops at the first word that is a command.
    std::string script = "# bash completion for maridex\n_maridex()\n{\n"
                         "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                         "    local command= i\n"
                         "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                         "        case ${COMP_WORDS[i]} in\n";
    std::string verbs;
    std::string verbWords;
    for (const CommandHelp& command : commands) {
        // --version is kept out because verbWords is what completes "help", and the pattern below
        // adds it separately.
        if (std::string_view(command.name) == "--version")
            continue;
        verbs += verbs.empty() ? command.name : std::string("|") + command.name;
        verbWords += verbWords.empty() ? command.name : std::string(" ") + command.name;
    }
    script += "            " + verbs + "|--version) command=${COMP_WORDS[i]}; break ;;\n"
              "        esac\n    done\n"
              "    case $prev in\n";
    std::vector<std::string> fileOptions;
    std::vector<std::string> folderOptions;
    std::vector<std::string> valueOptions;
    for (const OptionHelp& option : options) {
        std::vector<std::string> spelled{option.name};
        if (option.shortName != nullptr)
            spelled.push_back(option.shortName);
        // Becomes the pattern of a case arm, such as "--output|-o", so that either spelling before
        // the cursor gets the same completion.
        std::string pattern;
        for (const std::string& word : spelled)
            pattern += pattern.empty() ? word : "|" + word;
        // The order of these tests matters: a value that is none of choices, FILE or DIR falls
        // through to the last one, while a switch without a value matches none and gets no arm.
        // Choices need an arm for each option, as the words differ; the other kinds are collected
        // and share one arm each.
        if (const std::vector<std::string> choices = choicesOf(option); !choices.empty())
            script += "        " + pattern + ") COMPREPLY=($(compgen -W \"" + joined(choices) +
                      "\" -- \"$cur\")); return ;;\n";
        else if (takesFile(option))
            fileOptions.push_back(pattern);
        else if (takesFolder(option))
            folderOptions.push_back(pattern);
        else if (option.value != nullptr)
            valueOptions.push_back(pattern);
    }
    const auto alternatives = [](const std::vector<std::string>& patterns) {
        std::string result;
        for (const std::string& pattern : patterns)
            result += result.empty() ? pattern : "|" + pattern;
        return result;
    };
    // Each of the three lists must hold at least one pattern, as it does with the present table.
    // With an empty list the arm would begin with a bare ")", which bash does not accept, and the
    // whole script would fail to load.
    script += "        " + alternatives(fileOptions) + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    script += "        " + alternatives(folderOptions) + ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
    // After an option with a free value, such as --jobs, the function returns without offering
    // anything, so that no file names are proposed for a number.
    script += "        " + alternatives(valueOptions) + ") return ;;\n";
    script += "    esac\n    local words\n    case $command in\n";
    for (const CommandHelp& command : commands) {
        // "help" is followed by a command's name, so its arm answers and returns at once. The
        // other arms only set words and leave the offering to the end of the script.
        if (std::string_view(command.name) == "help")
            script += "        help) COMPREPLY=($(compgen -W \"" + verbWords + "\" -- \"$cur\")); return ;;\n";
        else
            script += "        " + std::string(command.name) + ") words=\"" + joined(spellings(command)) + "\" ;;\n";
    }
    // The last arm is reached when no command was found, and it offers the commands. After the
    // case, a word that begins with '-' is completed from the command's options and anything else
    // as a file name. "-o filenames" has bash treat the results as file names, quoting blanks and
    // adding a slash to folders.
    script += "        *) COMPREPLY=($(compgen -W \"" + joined(names) + "\" -- \"$cur\")); return ;;\n"
              "    esac\n"
              "    if [[ $cur == -* ]]; then\n"
              "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
              "    else\n"
              "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
              "    fi\n"
              "}\n"
              "complete -o filenames -F _maridex maridex\n";
    return script;
}

// Builds the zsh script from the same tables, with a description beside each word. Unlike the bash
// script it looks for the command only in the second word and gives _arguments one specification
// for each option spelling.
std::string zshCompletionText()
{
    std::string script = "#compdef maridex\n# zsh completion for maridex\n_maridex()\n{\n"
                         "    local -a commands\n    commands=(\n";
    for (const CommandHelp& command : commands) {
        // Each entry has the form 'name:summary', split at the colon. --version is left out here
        // because the script adds it together with --help through compadd, where "--" ends
        // compadd's own options and lets words with leading hyphens count as candidates.
        if (std::string_view(command.name) != "--version")
            script += "        '" + std::string(command.name) + ":" + shortDescription(command.summary) + "'\n";
    }
    script += "    )\n"
              "    if (( CURRENT == 2 )); then\n"
              "        _describe -t commands 'maridex command' commands\n"
              "        compadd -- --help --version\n"
              "        return\n"
              "    fi\n"
              "    case $words[2] in\n";
    for (const CommandHelp& command : commands) {
        const std::string name = command.name;
        // Needs no option list: the array of commands that the script has already built completes
        // its argument.
        if (name == "help") {
            script += "        help) _describe -t commands 'maridex command' commands ;;\n";
            continue;
        }
        script += "        " + name + ")\n            _arguments -s \\\n";
        std::vector<const CommandOption*> entries;
        for (const CommandOption& entry : command.options)
            entries.push_back(&entry);
        for (const CommandOption* entry : entries) {
            const OptionHelp* option = findHelpOption(entry->name);
            std::string action;
            // The action is the ":message:completion" part of a specification. name + 2 skips the
            // two leading hyphens, so --expand gives ":expand:(none inner outer custom)"; this
            // relies on long names beginning with "--". A free value gets its name as the message
            // and a blank completion, as in ":N: ". A switch keeps an empty action, which tells
            // zsh that no value follows.
            if (const std::vector<std::string> choices = choicesOf(*option); !choices.empty())
                action = ":" + std::string(option->name + 2) + ":(" + joined(choices) + ")";
            else if (takesFile(*option))
                action = ":file:_files";
            else if (takesFolder(*option))
                action = ":folder:_files -/";
            else if (option->value != nullptr)
                action = ":" + shortDescription(option->value) + ": ";
            // shortDescription is what makes either text fit to stand between the brackets of a
            // single-quoted specification. --jobs becomes '--jobs[Correct N files at once]:N: '.
            const std::string description = shortDescription(entry->text != nullptr ? entry->text : option->text);
            // A leading '*' lets zsh offer the option again after it has been used; --inject-fault
            // may be given several times, the others are offered once.
            const std::string repeat = std::string_view(option->name) == "--inject-fault" ? "*" : "";
            script += "                '" + repeat + option->name + "[" + description + "]" + action + "' \\\n";
            // The short spelling gets a specification of its own, with the same description and
            // action.
            if (option->shortName != nullptr)
                script += "                '" + repeat + option->shortName + "[" + description + "]" + action +
                          "' \\\n";
        }
        script += "                '--help[this page]' \\\n";
        // Every line before this one ends in a backslash, so the whole _arguments call is one
        // command and this line has to end it. '*:file:_files' completes the remaining words as
        // files, which --version does not take.
        script += name == "--version" ? "                && return 0\n" : "                '*:file:_files' && return 0\n";
        script += "            ;;\n";
    }
    // Calls the function at the end, since zsh loads the file on first use and would otherwise
    // only define it without completing anything that time.
    script += "    esac\n}\n_maridex \"$@\"\n";
    return script;
}

}  // namespace maridex::editor
