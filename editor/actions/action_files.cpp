// Action files over the strict JSON reader: the shape of the file is checked member by member,
// and every refusal names the line of the value it is about.

#include "editor/actions/action_files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <system_error>

#include "editor/suites/action_descriptor_suite.h"
#include "editor/host/json_text.h"
#include "platform/regular_file.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

namespace {

// The one list of address keys, scanned by isAddressKey for both directions: item() refuses a file
// that holds such a key, and actionFileText leaves it out.
constexpr MxFourCC addressKeys[] = {MX_ADDRESS_KEYS};

// Reads a code as exactly four bytes. `code` is set only on success, so a refused text leaves the
// caller's value alone.
bool codeFromText(std::string_view text, MxFourCC& code)
{
    if (text.size() != 4)
        return false;
    // Bytes above 127 are refused whether char is signed or not: a signed one is negative and
    // falls below the space, an unsigned one lies above '~'.
    for (const char c : text)
        if (c < ' ' || c > '~')
            return false;
    code = MX_FOURCC(text[0], text[1], text[2], text[3]);
    return true;
}

// The reverse of codeFromText, from the highest byte down: 0x4D647841 gives 4D 'M', 64 'd', 78
// 'x', 41 'A', so "MdxA". On failure `text` keeps the characters before the unprintable byte, so
// callers use it only after true.
bool codeText(MxFourCC code, std::string& text)
{
    text.clear();
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((code >> shift) & 0xFFu);
        if (c < ' ' || c > '~')
            return false;
        text.push_back(c);
    }
    return true;
}

// A member name as messages show it: "value".
std::string named(std::string_view name)
{
    std::string text;
    text.reserve(name.size() + 2);
    text.push_back('"');
    text.append(name);
    text.push_back('"');
    return text;
}

// Walks the parsed JSON and builds the step. The methods stop at the first refusal and pass false
// or null straight up, so `error`, which belongs to the caller, describes that first problem.
struct Checker {
    ActionFileError& error;

    // The result is false in every case, so that a check can record its reason and leave with
    // `return fail(...)`.
    bool fail(const JsonValue& at, std::string reason)
    {
        error.line = at.line;
        error.reason = std::move(reason);
        return false;
    }

    // An object with exactly the members named, in any order.
    bool onlyMembers(const JsonValue& value, std::initializer_list<std::string_view> names, const std::string& what)
    {
        // Only surplus members are caught here; an absent one passes and is reported by
        // required(). The callers therefore need both checks. memberNames and memberValues run in
        // parallel, so one index serves both.
        for (std::size_t i = 0; i < value.memberNames.size(); ++i) {
            const std::string& name = value.memberNames[i];
            const JsonValue& member = value.memberValues[i];
            bool known = false;
            for (const std::string_view allowed : names)
                known = known || name == allowed;
            if (!known)
                return fail(member, what + " has the unknown member \"" + name + "\"");
        }
        return true;
    }

    // Finds a member and checks its kind. A missing member has no line of its own, so the message
    // points at the enclosing object; a member of the wrong kind is reported at its own line.
    const JsonValue* required(const JsonValue& object, std::string_view name, JsonValue::Kind kind,
                              const std::string& what, const char* kindName)
    {
        const JsonValue* member = object.member(name);
        if (member == nullptr) {
            fail(object, what + " has no " + named(name));
            return nullptr;
        }
        if (member->kind != kind) {
            fail(*member, named(name) + " of " + what + " must be " + kindName);
            return nullptr;
        }
        return member;
    }

    bool code(const JsonValue& object, std::string_view name, const std::string& what, MxFourCC& out)
    {
        const JsonValue* member = required(object, name, JsonValue::Kind::string, what, "a string");
        if (member == nullptr)
            return false;
        if (!codeFromText(member->text, out))
            return fail(*member, named(name) + " of " + what +
                                     " must be a code of four characters from space to '~', not " +
                                     jsonQuoted(member->text));
        return true;
    }

    // Turns one descriptor member into an item. The key is judged first, then the value's shape,
    // then its "type", which decides the other members allowed; that is why onlyMembers is called
    // separately in each branch. `out` is assigned only once the whole item has passed.
    bool item(const std::string& keyText, const JsonValue& value, DescriptorItem& out)
    {
        const std::string what = "the item \"" + keyText + "\"";
        MxFourCC key = 0;
        if (!codeFromText(keyText, key))
            return fail(value, "the descriptor key " + jsonQuoted(keyText) +
                                   " is not a code of four characters from space to '~'");
        // Tested before the value is looked at, so an address key is refused whatever type or
        // value it comes with.
        if (isAddressKey(key))
            return fail(value, "the descriptor key \"" + keyText +
                                   "\" carries a memory address and is never taken from a file");
        if (value.kind != JsonValue::Kind::object)
            return fail(value, what + " must be an object with \"type\" and \"value\"");
        const JsonValue* type = required(value, "type", JsonValue::Kind::string, what, "a string");
        if (type == nullptr)
            return false;
        const std::string& name = type->text;
        if (name == "integer") {
            const JsonValue* number = required(value, "value", JsonValue::Kind::number, what, "a number");
            if (number == nullptr || !onlyMembers(value, {"type", "value"}, what))
                return false;
            // The range must be tested while the number is still a double, because converting a
            // double outside the int32 range is undefined behaviour. Both limits are exactly
            // representable as doubles, so -2147483648 and 2147483647 themselves are accepted.
            if (!number->integral || number->number < std::numeric_limits<std::int32_t>::min() ||
                number->number > std::numeric_limits<std::int32_t>::max())
                return fail(*number, "\"value\" of " + what + " must be a whole number from -2147483648 to "
                                     "2147483647, not " + number->text);
            out = integerItem(key, static_cast<std::int32_t>(number->number));
        } else if (name == "float" || name == "unitFloat") {
            // The two float types share a branch and differ only in "unit": required for
            // unitFloat, but an unknown member for a plain float, which is refused if it carries
            // one.
            const bool unit = name == "unitFloat";
            const JsonValue* number = required(value, "value", JsonValue::Kind::number, what, "a number");
            if (number == nullptr)
                return false;
            MxFourCC unitCode = 0;
            if (unit ? !onlyMembers(value, {"type", "unit", "value"}, what) || !code(value, "unit", what, unitCode)
                     : !onlyMembers(value, {"type", "value"}, what))
                return false;
            out = unit ? unitFloatItem(key, unitCode, number->number) : floatItem(key, number->number);
        } else if (name == "enumerated") {
            // Here "value" is itself a four-character code, so it is read with code() and must be
            // a JSON string, not a number.
            MxFourCC enumType = 0;
            MxFourCC enumValue = 0;
            if (!onlyMembers(value, {"type", "enumType", "value"}, what) || !code(value, "enumType", what, enumType) ||
                !code(value, "value", what, enumValue))
                return false;
            out = enumeratedItem(key, enumType, enumValue);
        } else if (name == "string") {
            const JsonValue* text = required(value, "value", JsonValue::Kind::string, what, "a string");
            if (text == nullptr || !onlyMembers(value, {"type", "value"}, what))
                return false;
            if (text->text.size() > actionDescriptorTextLimit || text->text.find('\0') != std::string::npos)
                return fail(*text, "\"value\" of " + what + " is too long or holds a zero character");
            out = textItem(key, text->text);
        } else {
            return fail(*type, "\"type\" of " + what + " must be integer, float, unitFloat, enumerated or string, "
                               "not " + jsonQuoted(name));
        }
        return true;
    }

    // Fills `out` as it goes, so a refusal halfway leaves the earlier items in it; parseActionFile
    // clears them.
    bool step(const JsonValue& root, ActionStep& out)
    {
        if (root.kind != JsonValue::Kind::object)
            return fail(root, "an action file holds one object with \"event\" and \"descriptor\"");
        if (!onlyMembers(root, {"event", "descriptor"}, "the action") || !code(root, "event", "the action", out.event))
            return false;
        const JsonValue* descriptor =
            required(root, "descriptor", JsonValue::Kind::object, "the action", "an object");
        if (descriptor == nullptr)
            return false;
        // Items are appended in file order, and each gets its line at the same index in itemLines.
        // checkActionTerminology pairs the two lists by that index to name the line of a bad item,
        // so they must grow together.
        for (std::size_t i = 0; i < descriptor->memberNames.size(); ++i) {
            DescriptorItem parsed{};
            if (!item(descriptor->memberNames[i], descriptor->memberValues[i], parsed))
                return false;
            out.descriptor.items.push_back(std::move(parsed));
            out.itemLines.push_back(descriptor->memberValues[i].line);
        }
        return true;
    }
};

}  // namespace

std::string placedActionFileError(const std::string& path, const ActionFileError& error)
{
    return error.line > 0 ? path + ":" + std::to_string(error.line) + ": " + error.reason
                          : path + ": " + error.reason;
}

bool isAddressKey(MxFourCC key)
{
    for (const MxFourCC address : addressKeys)
        if (key == address)
            return true;
    return false;
}

// Both outputs are reset first, so nothing from an earlier call survives, and each failure handled
// here ends with an empty step.
bool parseActionFile(std::string_view text, ActionStep& step, ActionFileError& error)
{
    step = ActionStep{};
    error = ActionFileError{};
    // The limit applies to the text itself, so callers that did not come through readActionFile
    // are held to it too. The line stays 0, as the problem has no place in the text.
    if (text.size() > actionFileSizeLimit) {
        error.reason = "an action file holds at most " + std::to_string(actionFileSizeLimit) + " bytes";
        return false;
    }
    try {
        JsonValue root;
        JsonError syntax;
        if (!parseJson(text, root, syntax)) {
            error.line = syntax.line;
            error.reason = syntax.reason;
            return false;
        }
        Checker checker{error};
        if (!checker.step(root, step)) {
            step = ActionStep{};
            return false;
        }
    } catch (const std::bad_alloc&) {
        // The JSON tree is already gone here, destroyed as the exception left the try block; the
        // partly built step lives with the caller and has to be dropped by hand.
        step = ActionStep{};
        error = ActionFileError{0, "not enough memory to read the action"};
        return false;
    }
    return true;
}

// Builds the JSON by hand, one line per item. `text` is untouched if the event code fails but is
// left half built if an item fails, so it may be used only after true.
bool actionFileText(const ActionStep& step, std::string& text, std::string& error)
{
    std::string code;
    if (!codeText(step.event, code)) {
        error = "the event code is not four printable characters";
        return false;
    }
    text = "{\n  \"event\": " + jsonQuoted(code) + ",\n  \"descriptor\": {";
    bool first = true;
    for (const DescriptorItem& item : step.descriptor.items) {
        // Skipped without an error and before `first` changes, so a leading address key leaves no
        // stray comma.
        if (isAddressKey(item.key))
            continue;
        if (!codeText(item.key, code)) {
            error = "a descriptor key is not four printable characters";
            return false;
        }
        std::string entry = "\n    " + jsonQuoted(code) + ": {\"type\": ";
        std::string number;
        // Unit and enumeration codes go into strings of their own, because `code` must keep the
        // item's key for the error messages.
        std::string extra;
        if (item.type == MX_TYPE_INTEGER) {
            entry += "\"integer\", \"value\": " + std::to_string(item.integer);
        } else if (item.type == MX_TYPE_FLOAT || item.type == MX_TYPE_UNIT_FLOAT) {
            if (!jsonNumber(item.number, number)) {
                error = "the value of '" + code + "' is not a finite number";
                return false;
            }
            if (item.type == MX_TYPE_UNIT_FLOAT) {
                if (!codeText(item.unit, extra)) {
                    error = "the unit of '" + code + "' is not four printable characters";
                    return false;
                }
                entry += "\"unitFloat\", \"unit\": " + jsonQuoted(extra) + ", \"value\": " + number;
            } else {
                entry += "\"float\", \"value\": " + number;
            }
        } else if (item.type == MX_TYPE_ENUMERATED) {
            std::string value;
            if (!codeText(item.enumType, extra) || !codeText(item.enumValue, value)) {
                error = "the enumerated value of '" + code + "' is not four printable characters";
                return false;
            }
            entry += "\"enumerated\", \"enumType\": " + jsonQuoted(extra) + ", \"value\": " + jsonQuoted(value);
        } else if (item.type == MX_TYPE_TEXT) {
            if (!isValidUtf8(item.text)) {
                error = "the text of '" + code + "' is not valid UTF-8";
                return false;
            }
            entry += "\"string\", \"value\": " + jsonQuoted(item.text);
        } else {
            error = "the item '" + code + "' has a type that action files do not hold";
            return false;
        }
        // The comma goes in front of each entry but the first, since it is not known in advance
        // whether a later item will be skipped.
        text += (first ? "" : ",") + entry + "}";
        first = false;
    }
    // With no entry written the brace closes on the same line, giving "descriptor": {}; otherwise
    // it goes on a line of its own below the last entry.
    text += first ? "}\n}\n" : "\n  }\n}\n";
    return true;
}

// Reads and parses a file. If opening or reading fails, `step` keeps its old content; once parsing
// starts it is replaced, and is empty after a refusal.
bool readActionFile(const std::string& path, ActionStep& step, std::string& error)
{
    std::string reason;
    std::FILE* file = platform::openRegularFileStream(path.c_str(), reason);
    if (file == nullptr) {
        error = path + ": cannot be read: " + reason;
        return false;
    }
    std::string text;
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // The bytes actually read are counted, and before they are appended, so `text` never
        // outgrows the limit. A file of exactly 1048576 bytes, 16 full buffers, passes; one more
        // byte is refused.
        if (text.size() + count > actionFileSizeLimit) {
            std::fclose(file);
            error = path + ": an action file holds at most " + std::to_string(actionFileSizeLimit) + " bytes";
            return false;
        }
        text.append(buffer, count);
    }
    // fread returns 0 at the end of the file and on an error alike, so the stream is asked which
    // it was, and this must happen before it is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = path + ": cannot be read";
        return false;
    }
    ActionFileError problem;
    if (!parseActionFile(text, step, problem)) {
        error = placedActionFileError(path, problem);
        return false;
    }
    return true;
}

bool writeActionFile(const std::string& path, const ActionStep& step, std::string& error)
{
    // The whole text is built before the file is touched, so a step that cannot be expressed
    // leaves an existing file as it was.
    std::string text;
    if (!actionFileText(step, text, error)) {
        error = path + ": " + error;
        return false;
    }
    std::string problem;
    if (!platform::replaceFile(path, text, problem)) {
        error = path + ": cannot be written: " + problem;
        return false;
    }
    return true;
}

bool writePreparedActionFile(platform::AtomicFile& output, const ActionStep& step, std::string& error)
{
    // Copied up front, so the messages built after discardAtomicFile do not depend on what it
    // leaves in `output`.
    const std::string path = output.target;
    std::string text;
    std::string problem;
    // Both failure paths discard the temporary, so the caller has nothing to commit after false.
    // On success it is left in place, still uncommitted.
    if (!actionFileText(step, text, problem)) {
        platform::discardAtomicFile(output);
        error = path + ": " + problem;
        return false;
    }
    if (!platform::writeAtomicFile(output, text, problem)) {
        platform::discardAtomicFile(output);
        error = path + ": cannot be written: " + problem;
        return false;
    }
    return true;
}

}  // namespace maridex::editor
