// The main dialog's procedure: initialisation of the fields from the parameter block, the
// watching of typed numbers, and the commands of its buttons, check boxes and radios. Every
// command writes straight into the parameter block; nothing is checked before "Execute".

#include "ui/main_dialog.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "automation/automation_messages.h"
#include "automation/profile_loading.h"
#include "engine/resampling.h"
#include "ui/bitmaps.h"
#include "ui/dialog_templates.h"
#include "ui/focal_length_dialog.h"
#include "ui/last_file.h"
#include "ui/web_addresses.h"
#include "host/api/mx_events.h"

namespace maridex::ui {

namespace {

using platform::Notification;
using platform::Window;

constexpr const char* helpFailedFormat = "Help File Error\nCould not find help file:\n%s";
constexpr const char* webFailedMessage = "Could not open web page";
constexpr const char* zeroScaleMessage = "Scale must not be 0";

// The edits that take numbers; only these are watched while the user types.
constexpr std::int32_t watchedEdits[] = {
    control::k1,         control::k2,         control::k3,         control::p1,
    control::p2,         control::centreX,    control::centreY,    control::fisheyeRadius,
    control::scale,      control::sizeLimit,  control::expandTop,  control::expandBottom,
    control::expandLeft, control::expandRight, control::shiftRise, control::shiftFall,
    control::shiftLeft,  control::shiftRight,
};

// These four fields are switched as one group and are open to typing only in the "Custom"
// expansion mode. In the other modes showCanvasFields fills them from the parameter block.
constexpr std::int32_t expansionFields[] = {control::expandTop, control::expandBottom, control::expandLeft,
                                            control::expandRight};

// Ties a radio button to the number it stands for in the parameter block. The tables are read both
// ways: init looks up the stored value to find the button, clicked looks up the button to find the
// value.
struct RadioValue {
    std::int32_t controlId;
    std::int32_t value;
};

// A stored value that is not in this table matches no button, so init then leaves the group as the
// template set it.
constexpr RadioValue interpolationRadios[] = {
    {control::bilinear, interpolationBilinear},   {control::bicubic, interpolationBicubic},
    {control::lanczos6, interpolationLanczos6},   {control::lanczos8, interpolationLanczos8},
    {control::lanczos12, interpolationLanczos12},
};

constexpr RadioValue expandModeRadios[] = {
    {control::expandNone, expandNone},
    {control::expandFitInner, expandFitInner},
    {control::expandFitOuter, expandFitOuter},
    {control::expandCustom, expandCustom},
};

// The camera pictures of orientations 0 to 3: top, left, bottom and right normal.
constexpr std::int32_t orientationBitmapIds[] = {cameraTopNormalBitmap, cameraLeftNormalBitmap,
                                                 cameraBottomNormalBitmap, cameraRightNormalBitmap};

// An edit missing from watchedEdits is neither cut to length nor does it start the preview timer,
// so a new numeric field has to be added there too.
bool isWatched(std::int32_t controlId)
{
    for (const std::int32_t id : watchedEdits)
        if (id == controlId)
            return true;
    return false;
}

// Declared apart from its definition because GCC does not take the attribute in this place on a
// definition. With it the compiler checks the arguments against a literal format.
std::string formatted(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

std::string formatted(const char* format, ...)
{
    // vsnprintf cuts the result at 127 characters and ends it with a zero. That is ample for the
    // short number and unit texts built here, but not for paths or addresses.
    char text[128];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// "%g" keeps six significant digits, so 0.0123456789 appears as 0.0123457. As readDialogFields
// takes the block's values from the fields, the shown digits are the ones that count afterwards.
void showDecimal(Window window, std::int32_t controlId, double value)
{
    setFieldIfChanged(window, controlId, formatted("%g", value));
}

// Takes 64 bits because the canvas sums in showCanvasFields can exceed the 32-bit range.
void showInteger(Window window, std::int32_t controlId, std::int64_t value)
{
    setFieldIfChanged(window, controlId, formatted("%lld", static_cast<long long>(value)));
}

// The first `limit` characters of UTF-8 text, or the whole text when it is not longer.
std::string_view firstCharacters(std::string_view text, std::size_t limit)
{
    // Counts characters, not bytes, so that a cut never splits a multi-byte character.
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // Bytes of the form 10xxxxxx continue a character and are not counted. The test compares
        // the count before raising it, so it stops at the first byte of character limit + 1. With
        // limit 2, "aéb" (bytes 61 C3 A9 62) counts 61 and C3, passes over A9 and stops at 62,
        // which leaves the three bytes of "aé".
        if ((byte & 0xC0) != 0x80 && characters++ == limit)
            return text.substr(0, at);
    }
    return text;
}

// atof takes the number at the start and ignores the rest: "12abc" gives 12, while "abc" and an
// empty field give 0. decimalFieldsFinite and readDialogFields both read through here, so the
// number that is checked is the number that is stored.
double decimalField(Window window, std::int32_t controlId)
{
    const std::string text = platform::controlText(window, controlId);
    const std::string head(text.substr(0, numberTextLimit));
    return std::atof(head.c_str());
}

// The label serves only the message of decimalFieldsFinite. The table has to name each field that
// readDialogFields reads with decimalField; one left out could bring an infinite or NaN value into
// the parameter block.
struct DecimalField {
    std::int32_t controlId;
    const char* label;
};

// The decimal fields by the labels beside them.
constexpr DecimalField decimalFields[] = {
    {control::k1, "K1"},         {control::k2, "K2"},          {control::k3, "K3"},
    {control::p1, "P1"},         {control::p2, "P2"},          {control::centreX, "xp"},
    {control::centreY, "yp"},    {control::shiftRise, "rise"}, {control::shiftFall, "fall"},
    {control::shiftLeft, "L"},   {control::shiftRight, "R"},   {control::scale, "Scale"},
    {control::fisheyeRadius, "Fish eye radius"},
};

// Whether the text starts, after blanks and a sign, with "inf" or "nan" in any case. Some C
// libraries' atof reads those as 0, others as infinity or NaN; the field is refused on both.
bool spellsNonFinite(std::string_view text)
{
    // These are the blanks atof itself skips, so the word is looked for where atof would start
    // reading. A text of blanks only has no word and reads as 0.
    std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string_view::npos)
        return false;
    if (text[at] == '+' || text[at] == '-')
        ++at;
    // Past the end of the text this yields a zero character, so short texts such as "in" or "-"
    // match neither word and are not read out of range.
    const auto lower = [&](std::size_t i) {
        const char c = at + i < text.size() ? text[at + i] : '\0';
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // Three letters are enough to cover the longer forms: "  -Infinity" skips the blanks and the
    // sign, then gives "inf". Any other text beginning with these letters is refused as well.
    const char word[3] = {lower(0), lower(1), lower(2)};
    return std::string_view(word, 3) == "inf" || std::string_view(word, 3) == "nan";
}

// Shows which field holds a number that is not finite ("nan", "inf", "1e999") and answers false,
// or answers true when every field that is read holds a finite number or none.
bool decimalFieldsFinite(Window window)
{
    for (const DecimalField& field : decimalFields) {
        // With the box unchecked readDialogFields stores 0 and ignores this text, so whatever it
        // holds must not block "Execute".
        if (field.controlId == control::fisheyeRadius && !platform::isControlChecked(window, control::fisheye))
            continue;
        const std::string text = platform::controlText(window, field.controlId);
        // Two tests are needed: the spelling test catches the words even where atof turns them
        // into 0, and isfinite catches numbers made of digits that are too large for a double.
        if (spellsNonFinite(text) || !std::isfinite(decimalField(window, field.controlId))) {
            // Only the first offending field is reported, and its text is quoted up to 20
            // characters. The temporary string lives until the call to show has returned, so its
            // c_str() stays valid for the call.
            automation::automationMessages.show("The field %s holds \"%s\", which is not a finite number", field.label,
                                                std::string(firstCharacters(text, editTextLimit)).c_str());
            return false;
        }
    }
    return true;
}

// As atoi, with values beyond the 32-bit range held at its ends instead of undefined.
std::int32_t integerField(Window window, std::int32_t controlId)
{
    const std::string text = platform::controlText(window, controlId);
    const std::string head(text.substr(0, numberTextLimit));
    // strtoll itself stops at the ends of the 64-bit range, so even a very long row of digits
    // arrives as a large value and is held below. "3000000000" gives 2147483647, "12.9" gives 12
    // and an empty field gives 0.
    const long long value = std::strtoll(head.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// The part of a path after its last separator.
std::string_view fileNameOf(std::string_view path)
{
    // Both separators count, so "C:\lens/wide.mrd" gives "wide.mrd". A path without one is
    // returned whole, and a path ending in one gives an empty name.
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Reads a fixed-size buffer as text without going past its capacity, even when no terminating zero
// is present. The view points into the buffer and is valid only as long as the buffer is
// unchanged.
std::string_view fixedText(const char* text, std::size_t capacity)
{
    return {text, strnlen(text, capacity)};
}

void setExpansionFieldsEnabled(Window window, bool enabled)
{
    for (const std::int32_t id : expansionFields)
        platform::setControlEnabled(window, id, enabled);
}

// Only the file name is displayed; the full path stays in the state, where loading and storing use
// it. Call it after each change of the path, because it also decides whether the load button can
// be pressed.
void showFileName(MainDialog& dialog)
{
    const char* path = dialog.state.lastFilePath;
    const std::string_view name = fileNameOf(fixedText(path, automation::profilePathCapacity));
    platform::setControlText(dialog.window, control::fileName, name);
    platform::setControlEnabled(dialog.window, control::loadParameters, path[0] != '\0');
}

// The facts are filled during the first preview, so init calls this after refreshPreview. The make
// and model are fixed arrays and are read up to their size at most.
void showCameraFacts(MainDialog& dialog)
{
    const MxExifFacts& facts = dialog.state.preview.exifFacts;
    platform::setControlText8Bit(dialog.window, control::make, fixedText(facts.make, sizeof facts.make));
    platform::setControlText8Bit(dialog.window, control::model, fixedText(facts.model, sizeof facts.model));
    showDecimal(dialog.window, control::focalLength, facts.focalLength);
}

// Turns dialog events into changes of the parameter block. It holds only a reference to the
// MainDialog, which must outlive it, and "Execute", "Cancel" and the close box all leave through
// finish.
class MainDialogProcedure final : public platform::DialogProcedure {
public:
    explicit MainDialogProcedure(MainDialog& dialog) : dialog_(dialog) {}

    void init(Window window) override;
    void command(Window window, std::int32_t controlId, Notification notification) override;
    void timer(Window window, std::int32_t timerId) override;
    void close(Window window) override { finish(window, platform::dialogResultCancel); }

private:
    void finish(Window window, std::int32_t result)
    {
        // Set before the timer is stopped and the dialog ended: a timer event that still arrives
        // finds the flag in timer and starts no refresh on a dialog that is going away.
        dialog_.closing = true;
        platform::killTimer(window, editDebounceTimer);
        platform::endDialog(window, result);
    }

    void edited(Window window, std::int32_t controlId);
    void clicked(Window window, std::int32_t controlId);
    void execute(Window window);
    void chooseProfile(Window window);
    void openAddress(const std::string& address, bool help);

    MainDialog& dialog_;
};

void MainDialogProcedure::init(Window window)
{
    MainDialog& dialog = dialog_;
    AutomationParameters& parameters = *dialog.state.parameters;
    // Has to come first, because the show functions below find their controls through
    // dialog.window.
    dialog.window = window;
    // The preview takes over the rectangle of the placeholder control, so another template can
    // resize it. It is created before the first refreshPreview below.
    createPreviewWindow(dialog, platform::controlRect(window, control::previewPlaceholder));
    platform::setControlText(window, control::web, "WWW");

    showLensFields(dialog);
    // Runs before the expansion radio is checked. Once "Custom" is checked, showCanvasFields
    // passes over the four expansion fields, and the stored custom values would not appear.
    showCanvasFields(dialog);
    for (const RadioValue& radio : interpolationRadios)
        if (radio.value == parameters.interpolation)
            platform::checkRadioButton(window, radio.controlId);
    for (const RadioValue& radio : expandModeRadios)
        if (radio.value == parameters.expandMode)
            platform::checkRadioButton(window, radio.controlId);
    setExpansionFieldsEnabled(window, parameters.expandMode == expandCustom);

    showDecimal(window, control::scale, parameters.lens.scale);
    platform::checkRadioButton(window, control::original);
    if (dialog.state.lastFilePath[0] != '\0')
        showFileName(dialog);
    // Written here because neither showLensFields nor showCanvasFields touches the size limit.
    showInteger(window, control::sizeLimit, parameters.sizeLimit);

    // The first preview also fetches the camera facts shown after it.
    refreshPreview(dialog);
    showOrientation(dialog);
    showCameraFacts(dialog);
    platform::setWindowCaption(window, mainDialogCaption);
}

void MainDialogProcedure::command(Window window, std::int32_t controlId, Notification notification)
{
    if (notification == Notification::editChanged)
        edited(window, controlId);
    else if (notification == Notification::clicked)
        clicked(window, controlId);
}

void MainDialogProcedure::edited(Window window, std::int32_t controlId)
{
    // Changes made by the program come while the focus is elsewhere.
    if (!isWatched(controlId) || platform::keyboardFocus(window) != controlId)
        return;
    const std::string text = platform::controlText(window, controlId);
    const std::string_view kept = firstCharacters(text, editTextLimit);
    // The kept text is a prefix of the whole, so comparing byte sizes is enough to tell that
    // something was cut. If setting the text reports another change, the text fits by then and
    // only the timer is started again.
    if (kept.size() < text.size()) {
        platform::setControlText(window, controlId, kept);
        platform::setEditSelection(window, controlId, -1, -1);
    }
    platform::setTimer(window, editDebounceTimer, editDebounceMilliseconds);
}

void MainDialogProcedure::timer(Window window, std::int32_t timerId)
{
    if (timerId != editDebounceTimer)
        return;
    // Stopped before the refresh, so one pause in typing gives one refresh instead of a repeating
    // one.
    platform::killTimer(window, editDebounceTimer);
    if (!dialog_.closing)
        refreshPreview(dialog_);
}

// The radio groups are looked up in their tables first and return at once; the switch handles the
// remaining controls and ignores ids it does not know.
void MainDialogProcedure::clicked(Window window, std::int32_t controlId)
{
    MainDialog& dialog = dialog_;
    AutomationParameters& parameters = *dialog.state.parameters;

    for (const RadioValue& radio : interpolationRadios) {
        if (radio.controlId == controlId) {
            // Previews are always bicubic: nothing to renew.
            parameters.interpolation = radio.value;
            return;
        }
    }
    for (const RadioValue& radio : expandModeRadios) {
        if (radio.controlId == controlId) {
            // readDialogFields does not read the radio groups, so a click has to store its value
            // here. The same holds for the interpolation above and the orientation below.
            parameters.expandMode = radio.value;
            setExpansionFieldsEnabled(window, radio.value == expandCustom);
            refreshPreview(dialog);
            return;
        }
    }

    switch (controlId) {
    case control::execute:
        execute(window);
        break;
    case control::cancel:
        finish(window, platform::dialogResultCancel);
        break;
    case control::help:
        openAddress(dialog.helpAddress, true);
        break;
    case control::web:
        openAddress(dialog.firmWebAddress, false);
        break;
    case control::chooseFile:
        chooseProfile(window);
        break;
    case control::loadParameters:
        // The loaded values must go into the fields straight away: "Execute" reads the fields back
        // into the block, and old texts would overwrite the profile. The orientation button is
        // renewed too, since its picture and enabled state depend on the block.
        automation::loadLensProfile(parameters, dialog.state.lastFilePath, dialog.state.preview.exifFacts.focalLength);
        showLensFields(dialog);
        refreshPreview(dialog);
        showOrientation(dialog);
        break;
    case control::fisheye:
        platform::setControlEnabled(window, control::fisheyeRadius,
                                    platform::isControlChecked(window, control::fisheye));
        refreshPreview(dialog);
        break;
    case control::crosshair:
        refreshPreview(dialog);
        break;
    case control::original:
    case control::corrected:
        if (platform::isControlChecked(window, controlId))
            refreshPreview(dialog);
        break;
    case control::orientation: {
        // Half a turn of the camera.
        std::int32_t& orientation = parameters.lens.orientation;
        // Flipping bit 1 swaps opposite sides: 0 (top) with 2 (bottom), 1 (left) with 3 (right),
        // so a second click restores the first state. A value outside this range is left alone.
        if (orientation >= orientationTopNormal && orientation <= orientationRightNormal)
            orientation ^= 2;
        refreshPreview(dialog);
        showOrientation(dialog);
        break;
    }
    case control::setFocalLength:
        // The new focal length is handed to loadLensProfile at the next press of the load button.
        // Nothing is recalculated here, so the preview is not renewed.
        if (runFocalLengthDialog(dialog.state))
            showDecimal(window, control::focalLength, dialog.state.preview.exifFacts.focalLength);
        break;
    default:
        break;
    }
}

// Each refusal returns with the dialog still open, so the user can correct the entry. The finite
// check comes before readDialogFields so that a refused number does not reach the block from here.
void MainDialogProcedure::execute(Window window)
{
    // The canvas is judged as the fields read now, also when the edit timer has not fired yet.
    // The run fits and checks it once more before it applies it.
    if (!decimalFieldsFinite(window))
        return;
    readDialogFields(dialog_);
    // An empty or zero scale would shrink the whole image into a corner.
    if (dialog_.state.parameters->lens.scale == 0.0) {
        automation::automationMessages.show("%s", zeroScaleMessage);
        return;
    }
    // The expansions have to be worked out from the fields just read before the size is judged. On
    // refusal the fields are renewed to show the canvas that was turned down.
    automation::computeCanvasExpansion(dialog_.state);
    if (!automation::checkCanvasSize(dialog_.state)) {
        showCanvasFields(dialog_);
        return;
    }
    finish(window, platform::dialogResultOk);
}

// Only remembers the path; the profile is read when the load button is pressed. The path is not
// part of the parameter block, so it survives "Cancel".
void MainDialogProcedure::chooseProfile(Window window)
{
    char* path = dialog_.state.lastFilePath;
    platform::OpenFileRequest request;
    request.owner = window;
    request.title = "Open";
    request.filters = {{"Maridex files (*.mrd)", "*.mrd"}, {"All files (*.*)", "*.*"}};
    request.selectedFilter = 0;
    request.initialPath = std::string(fixedText(path, automation::profilePathCapacity));
    request.maxPathUnits = 1024;
    request.options = platform::openFilePathMustExist | platform::openFileHideReadOnly;
    const std::optional<std::string> chosen = platform::chooseOpenFile(request);
    // A path that would not fit whole is not taken.
    if (!chosen || chosen->empty() || chosen->size() >= automation::profilePathCapacity ||
        chosen->find('\0') != std::string::npos)
        return;
    // The extra byte is the terminating zero. The size test above leaves room for it: the longest
    // path taken is one byte shorter than the capacity. A path with a zero inside is refused
    // because it would later be read only up to that zero.
    std::memcpy(path, chosen->c_str(), chosen->size() + 1);
    showFileName(dialog_);
}

// The help message names the address that failed, the web message does not. Fixed messages go
// through "%s" so that their text is not taken as a format.
void MainDialogProcedure::openAddress(const std::string& address, bool help)
{
    if (platform::shellOpen(address))
        return;
    if (help)
        automation::automationMessages.show(helpFailedFormat, address.c_str());
    else
        automation::automationMessages.show("%s", webFailedMessage);
}

}  // namespace

void setFieldIfChanged(Window window, std::int32_t controlId, std::string_view text)
{
    // Texts are compared, not numbers: a field holding "0.50" is rewritten when the value formats
    // as "0.5".
    if (platform::controlText(window, controlId) != text)
        platform::setControlText(window, controlId, text);
}

// Writes the fields that readDialogFields reads back, so a lens value added to one belongs in the
// other.
void showLensFields(MainDialog& dialog)
{
    const Window window = dialog.window;
    const AutomationParameters& parameters = *dialog.state.parameters;
    const LensParameters& lens = parameters.lens;
    showDecimal(window, control::k1, lens.k1);
    showDecimal(window, control::k2, lens.k2);
    showDecimal(window, control::k3, lens.k3);
    showDecimal(window, control::p1, lens.p1);
    showDecimal(window, control::p2, lens.p2);
    showDecimal(window, control::centreX, parameters.profileCentreX);
    showDecimal(window, control::centreY, parameters.profileCentreY);
    showDecimal(window, control::shiftRise, parameters.shiftRise);
    showDecimal(window, control::shiftFall, parameters.shiftFall);
    showDecimal(window, control::shiftLeft, parameters.shiftLeft);
    showDecimal(window, control::shiftRight, parameters.shiftRight);

    // The block has no separate fisheye flag: a radius above 0 means on. Zero or a negative radius
    // leaves the box unchecked, the field disabled and 0 shown.
    const bool fisheye = lens.fisheyeRadius > 0.0;
    platform::setControlChecked(window, control::fisheye, fisheye);
    platform::setControlEnabled(window, control::fisheyeRadius, fisheye);
    showDecimal(window, control::fisheyeRadius, fisheye ? lens.fisheyeRadius : 0.0);

    platform::setControlChecked(window, control::crosshair, parameters.crosshair != 0);
    showDecimal(window, control::scale, lens.scale);
    // Both formats must take exactly one double. With a resolution set and a width of 36 the text
    // is "mm  (width=36)".
    const char* unitsFormat = parameters.unitResolutionX != 0 ? "mm  (width=%g)" : "width/2  (width=%g)";
    setFieldIfChanged(window, control::units, formatted(unitsFormat, lens.widthInUnits));
}

void showCanvasFields(MainDialog& dialog)
{
    const Window window = dialog.window;
    const AutomationParameters& parameters = *dialog.state.parameters;
    // In "Custom" the four fields belong to the user and are not overwritten; the resulting size
    // below is shown in each mode.
    if (!platform::isControlChecked(window, control::expandCustom)) {
        showInteger(window, control::expandTop, parameters.expandTop);
        showInteger(window, control::expandBottom, parameters.expandBottom);
        showInteger(window, control::expandLeft, parameters.expandLeft);
        showInteger(window, control::expandRight, parameters.expandRight);
    }
    // Widening the first term makes the whole sum 64-bit. Two expansions at 2147483647 and a width
    // of 6000 give 4294973294, which a 32-bit sum could not hold.
    showInteger(window, control::canvasWidth,
                std::int64_t{parameters.expandLeft} + parameters.expandRight + parameters.lens.width);
    showInteger(window, control::canvasHeight,
                std::int64_t{parameters.expandTop} + parameters.expandBottom + parameters.lens.height);
    // A clear flag passes no colour instead of a fixed one, so a field that is within the limit
    // again loses the red.
    const auto colour = [](bool over) { return over ? std::optional(overLimitColour) : std::nullopt; };
    platform::setControlTextColour(window, control::canvasWidth, colour(dialog.widthOverLimit));
    platform::setControlTextColour(window, control::canvasHeight, colour(dialog.heightOverLimit));
}

// Stores whatever the fields read as, without judging it; execute calls decimalFieldsFinite first
// for that reason. Expansion mode, interpolation and orientation are not read here, as their
// clicks store them directly.
void readDialogFields(MainDialog& dialog)
{
    const Window window = dialog.window;
    AutomationParameters& parameters = *dialog.state.parameters;
    LensParameters& lens = parameters.lens;
    lens.k1 = decimalField(window, control::k1);
    lens.k2 = decimalField(window, control::k2);
    lens.k3 = decimalField(window, control::k3);
    lens.p1 = decimalField(window, control::p1);
    lens.p2 = decimalField(window, control::p2);
    parameters.profileCentreX = decimalField(window, control::centreX);
    parameters.profileCentreY = decimalField(window, control::centreY);
    parameters.shiftRise = decimalField(window, control::shiftRise);
    parameters.shiftFall = decimalField(window, control::shiftFall);
    parameters.shiftLeft = decimalField(window, control::shiftLeft);
    parameters.shiftRight = decimalField(window, control::shiftRight);
    // The sign is dropped, so "-1.5" is stored as 1.5. Zero stays zero and is refused by execute.
    lens.scale = std::fabs(decimalField(window, control::scale));
    // Works on the block alone, so the centre and shift fields have to be stored before it is
    // called.
    automation::updateEffectiveCentre(parameters);

    // Read in each mode, not only in "Custom"; execute runs computeCanvasExpansion afterwards.
    parameters.expandTop = integerField(window, control::expandTop);
    parameters.expandBottom = integerField(window, control::expandBottom);
    parameters.expandLeft = integerField(window, control::expandLeft);
    parameters.expandRight = integerField(window, control::expandRight);
    // Zero is how the block says "no fisheye", so an unchecked box must store it even while the
    // field still holds a number.
    lens.fisheyeRadius =
        platform::isControlChecked(window, control::fisheye) ? decimalField(window, control::fisheyeRadius) : 0.0;
    parameters.crosshair = platform::isControlChecked(window, control::crosshair) ? 1 : 0;
    parameters.sizeLimit = integerField(window, control::sizeLimit);
}

void showOrientation(MainDialog& dialog)
{
    const AutomationParameters& parameters = *dialog.state.parameters;
    // The mask keeps the index within the four pictures whatever the block holds: 5 shows picture
    // 1 and -1 shows picture 3. The stored orientation is not changed.
    const std::int32_t turn = parameters.lens.orientation & 3;
    platform::setControlBitmap(dialog.window, control::orientation, dialog.orientationBitmaps[turn]);
    platform::setControlEnabled(dialog.window, control::orientation, parameters.unitPixelSize == 0.0);
}

bool runMainDialog(automation::AutomationState& state)
{
    return runMainDialog(state, mainDialogTemplate());
}

bool runMainDialog(automation::AutomationState& state, const platform::DialogTemplate& dialogTemplate)
{
    // A full copy, because clicks and readDialogFields change the block in place while the dialog
    // runs. It covers the block only: the chosen path and a focal length typed by hand lie
    // elsewhere in the state and outlast "Cancel".
    const AutomationParameters saved = *state.parameters;
    MainDialog dialog(state);
    // The buffers and pictures go once the dialog has ended, also when something threw.
    struct Release {
        // Declared after the dialog, so it is destroyed first and its reference is still valid
        // when the destructor runs.
        MainDialog& dialog;
        ~Release()
        {
            freePreviewBuffers(dialog);
            for (platform::Bitmap& bitmap : dialog.orientationBitmaps) {
                platform::destroyBitmap(bitmap);
                bitmap = nullptr;
            }
        }
    } release{dialog};

    // Needed before runModalDialog, since init creates the preview window while that call is
    // running.
    registerPreviewWindowClass();
    // Read before the dialog opens, because init looks at the path to show the file name and
    // enable loading. With nothing stored the path already in the state is used.
    readLastFilePath(state);
    dialog.helpAddress = helpAddressSetting();
    dialog.firmWebAddress = firmWebAddressSetting();
    // Loaded ahead of the dialog because init already shows one of them. The array index is the
    // orientation, so the order of orientationBitmapIds matters.
    for (std::size_t turn = 0; turn < 4; ++turn)
        dialog.orientationBitmaps[turn] = loadBitmap(orientationBitmapIds[turn]);

    MainDialogProcedure procedure(dialog);
    const std::int32_t result = platform::runModalDialog(dialogTemplate, platform::activeWindow(), procedure);
    storeLastFilePath(state);
    // Only "Execute" goes on; a dialog that could not be shown counts as cancelled.
    if (result != platform::dialogResultOk) {
        *state.parameters = saved;
        return false;
    }
    return true;
}

}  // namespace maridex::ui
