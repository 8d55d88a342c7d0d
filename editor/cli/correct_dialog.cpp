// The main dialog's controls that the options of `maridex correct` fill, by their ids, and the
// actions that fill them in the order a user would: the profile first, so that typed values
// override what it loads, then the fields, then the radios, which refresh the preview.

#include "editor/cli/correct_dialog.h"
#include "host/api/mx_events.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace maridex::editor {

namespace {

constexpr std::int32_t executeButton = 1;
constexpr std::int32_t chooseFileButton = 1014;
constexpr std::int32_t loadParametersButton = 1021;
constexpr std::int32_t setFocalLengthButton = 1031;
constexpr std::int32_t focalLengthField = 1030;  // of the focal length dialog
constexpr std::int32_t okButton = 1;
constexpr std::int32_t fisheyeBox = 1029;
constexpr std::int32_t fisheyeRadiusField = 1015;
constexpr std::int32_t crosshairBox = 1042;
constexpr std::int32_t correctedRadio = 1034;

// Time for the edit timer and the preview to follow the last change, on the virtual clock.
constexpr std::int32_t settleMilliseconds = 1000;

struct FieldOfOption {
    const char* option;
    std::int32_t control;
};

constexpr FieldOfOption fieldsOfOptions[] = {
    {"--k1", 1001},           {"--k2", 1002},           {"--k3", 1027},
    {"--p1", 1028},           {"--p2", 1030},           {"--xc", 1005},
    {"--yc", 1006},           {"--scale", 1017},        {"--size-limit", 1023},
    {"--expand-top", 1004},   {"--expand-bottom", 1003}, {"--expand-left", 1026},
    {"--expand-right", 1016},
};

struct RadioOfCode {
    MxFourCC code;
    std::int32_t control;
};

constexpr RadioOfCode expandRadios[] = {
    {MX_EXPAND_NONE, 1024}, {MX_EXPAND_FIT_OUTER, 1018},
    {MX_EXPAND_FIT_INNER, 1019}, {MX_EXPAND_CUSTOM, 1020},
};

constexpr RadioOfCode interpolationRadios[] = {
    {MX_INTERPOLATION_BILINEAR, 1007}, {MX_INTERPOLATION_BICUBIC, 1008},
    {MX_INTERPOLATION_LANCZOS6, 1046}, {MX_INTERPOLATION_LANCZOS8, 1009},
    {MX_INTERPOLATION_LANCZOS12, 1010},
};

bool isExpansionSide(const std::string& option)
{
    return option.starts_with("--expand-");
}

DialogAction action(DialogActionKind kind, std::int32_t control, std::string source, std::string text = {})
{
    DialogAction made;
    made.kind = kind;
    made.control.id = control;
    made.text = std::move(text);
    made.source = std::move(source);
    return made;
}

template <std::size_t count>
void clickRadio(std::vector<DialogAction>& actions, const RadioOfCode (&radios)[count], MxFourCC code,
                const char* source)
{
    for (const RadioOfCode& radio : radios)
        if (radio.code == code)
            actions.push_back(action(DialogActionKind::click, radio.control, source));
}

}  // namespace

bool correctDialogActions(const CommandLine& commandLine, std::vector<DialogAction>& actions,
                          std::vector<DialogAction>& finish, std::string& error)
{
    std::vector<DialogAction> made;
    if (!commandLine.profile.empty()) {
        // The remembered path outlives the run, so it is kept whole.
        // Names are UTF-8 on every system, whatever the narrow code page of std::filesystem.
        const std::filesystem::path given(std::u8string(commandLine.profile.begin(), commandLine.profile.end()));
        std::error_code status;
        std::filesystem::path path = std::filesystem::absolute(given, status);
        if (status)
            path = given;
        const std::u8string whole = path.u8string();
        made.push_back(action(DialogActionKind::click, chooseFileButton, "--profile"));
        made.push_back(action(DialogActionKind::choose, 0, "--profile", std::string(whole.begin(), whole.end())));
        // The focal length comes before the load that it is meant for.
        if (commandLine.hasFocalLength) {
            made.push_back(action(DialogActionKind::click, setFocalLengthButton, "--focal"));
            made.push_back(action(DialogActionKind::set, focalLengthField, "--focal", commandLine.focalLength));
            made.push_back(action(DialogActionKind::click, okButton, "--focal"));
        }
        made.push_back(action(DialogActionKind::click, loadParametersButton, "--profile"));
    }

    // The radio before the fields, so that the sides of a custom canvas can be typed.
    clickRadio(made, expandRadios, commandLine.expandMode, "--expand");
    for (const CommandLine::TypedOption& typed : commandLine.typedOptions) {
        if (typed.option == "--fisheye-radius") {
            const bool on = commandLine.correction.fisheyeRadius > 0.0;
            made.push_back(action(on ? DialogActionKind::check : DialogActionKind::uncheck, fisheyeBox, typed.option));
            if (on)
                made.push_back(action(DialogActionKind::set, fisheyeRadiusField, typed.option, typed.text));
            continue;
        }
        for (const FieldOfOption& field : fieldsOfOptions)
            if (typed.option == field.option && !isExpansionSide(typed.option))
                made.push_back(action(DialogActionKind::set, field.control, typed.option, typed.text));
    }
    // A custom canvas has the four sides given, 0 for those not given, whatever the fit showed.
    if (commandLine.expandMode == MX_EXPAND_CUSTOM) {
        for (const FieldOfOption& field : fieldsOfOptions) {
            if (!isExpansionSide(field.option))
                continue;
            std::string text = "0";
            for (const CommandLine::TypedOption& typed : commandLine.typedOptions)
                if (typed.option == field.option)
                    text = typed.text;
            made.push_back(action(DialogActionKind::set, field.control, field.option, text));
        }
    }
    clickRadio(made, interpolationRadios, commandLine.correction.interpolation, "--interp");
    made.push_back(action(commandLine.crosshair ? DialogActionKind::check : DialogActionKind::uncheck, crosshairBox,
                          "--crosshair"));

    if (!commandLine.dialogScript.empty()) {
        std::vector<DialogAction> script;
        if (!readDialogScript(commandLine.dialogScript, script, error))
            return false;
        made.insert(made.end(), script.begin(), script.end());
    }

    std::vector<DialogAction> closing;
    if (!commandLine.preview.empty()) {
        closing.push_back(action(DialogActionKind::check, correctedRadio, "--preview"));
        DialogAction settle = action(DialogActionKind::wait, 0, "--preview");
        settle.milliseconds = settleMilliseconds;
        closing.push_back(settle);
    }
    closing.push_back(action(DialogActionKind::click, executeButton, "Execute"));
    actions = std::move(made);
    finish = std::move(closing);
    return true;
}

}  // namespace maridex::editor
