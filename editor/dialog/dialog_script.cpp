// Reading dialog scripts: each line split into words (quotes and escapes undone, comments
// dropped), the first word naming the action and the rest checked against what it takes.

#include "editor/dialog/dialog_script.h"

#include "platform/regular_file.h"

#include <charconv>
#include <cstdio>

namespace maridex::editor {

namespace {

// Scripts are typed by people; anything larger is not one.
constexpr std::size_t largestScriptBytes = 1u << 20;

// One table serves both directions: parseLine looks up a state by its word, and controlStateWord
// finds the word for a state.
struct ControlStateWord {
    const char* word;
    ControlState state;
};

// A state needs a row here to be usable in a script and to be named in messages. The error text at
// the end of parseLine's `expect` branch spells out the same words by hand, so the two have to
// change together.
constexpr ControlStateWord stateWords[] = {
    {"checked", ControlState::checked}, {"unchecked", ControlState::unchecked},
    {"enabled", ControlState::enabled}, {"disabled", ControlState::disabled},
    {"visible", ControlState::visible}, {"hidden", ControlState::hidden},
    {"focused", ControlState::focused},
};

// Once the quotes are stripped, `text` alone cannot tell "12" from 12. `quoted` keeps the
// difference: a quoted 12 is a label and not an id, and a quoted = or state word is not taken as
// part of the `expect` syntax.
struct Word {
    std::string text;
    bool quoted = false;
};

// Splits one line into words. False with `error` set for an open quote or a bad escape.
bool splitWords(const std::string& line, std::vector<Word>& words, std::string& error)
{
    std::size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        // parseDialogScript cuts lines at '\n' only, so a file with CRLF line ends leaves a '\r'
        // here; counting it as a blank keeps it out of the last word.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
            continue;
        }
        if (c == '#')
            return true;
        Word word;
        if (c == '"') {
            word.quoted = true;
            ++at;
            bool closed = false;
            while (at < line.size()) {
                const char d = line[at++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // Escapes exist only inside quotes. An unquoted C:\scans\a.tif is taken as it
                // stands, while the quoted form needs each backslash doubled. The bounds test
                // comes first because the backslash may be the last character of the line.
                if (d == '\\') {
                    if (at >= line.size() || (line[at] != '"' && line[at] != '\\')) {
                        error = "in quotes a backslash stands only before \" or \\";
                        return false;
                    }
                    word.text += line[at++];
                    continue;
                }
                word.text += d;
            }
            if (!closed) {
                error = "the quote is not closed";
                return false;
            }
            // Without this test "Save"as would quietly become two words, Save and as.
            if (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
                error = "a closing quote must end its word";
                return false;
            }
        } else {
            // c is not a blank, so at least one character is taken and the outer loop moves on. A
            // quote or '#' inside such a word is an ordinary character: page#2 stays whole.
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
                word.text += line[at++];
        }
        // An empty pair of quotes also yields a word, with empty text; `set 12 ""` depends on it
        // to have its second argument.
        words.push_back(std::move(word));
    }
    return true;
}

bool parseControl(const Word& word, ControlName& control, std::string& error)
{
    if (word.text.empty()) {
        error = "a control needs an id or a label";
        return false;
    }
    // Only an unquoted run of digits is an id, so -5 and 12a become labels. The empty word has to
    // be refused before this, as it would pass for digits.
    const bool digits = !word.quoted && word.text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
        control.label = word.text;
        return true;
    }
    // from_chars reports a value beyond 32 bits instead of wrapping it: 2147483647 is accepted,
    // 2147483648 is refused.
    std::int32_t id = 0;
    const auto [stop, status] = std::from_chars(word.text.data(), word.text.data() + word.text.size(), id);
    if (status != std::errc() || stop != word.text.data() + word.text.size()) {
        error = "the control id " + word.text + " is too large";
        return false;
    }
    control.id = id;
    return true;
}

// `words` must hold at least one word. On failure `action` may be partly filled in, so the caller
// has to drop it.
bool parseLine(const std::vector<Word>& words, DialogAction& action, std::string& error)
{
    const std::string& verb = words[0].text;
    const std::size_t arguments = words.size() - 1;
    // Has to succeed before words[1] or words[2] is read, since it is what proves that they exist.
    const auto needs = [&](std::size_t count, const char* form) {
        if (arguments == count)
            return true;
        error = verb + " takes " + form;
        return false;
    };
    if (words[0].quoted) {
        error = "a line begins with an action word, not with quotes";
        return false;
    }
    if (verb == "type" || verb == "set") {
        action.kind = verb == "type" ? DialogActionKind::type : DialogActionKind::set;
        if (!needs(2, "a control and a text"))
            return false;
        action.text = words[2].text;
        return parseControl(words[1], action.control, error);
    }
    if (verb == "click" || verb == "check" || verb == "uncheck") {
        action.kind = verb == "click"   ? DialogActionKind::click
                      : verb == "check" ? DialogActionKind::check
                                        : DialogActionKind::uncheck;
        return needs(1, "a control") && parseControl(words[1], action.control, error);
    }
    if (verb == "close") {
        action.kind = DialogActionKind::close;
        return needs(0, "nothing");
    }
    if (verb == "choose") {
        action.kind = DialogActionKind::choose;
        if (!needs(1, "a path"))
            return false;
        action.text = words[1].text;
        if (action.text.empty()) {
            error = "choose needs a path";
            return false;
        }
        return true;
    }
    if (verb == "wait") {
        action.kind = DialogActionKind::wait;
        if (!needs(1, "milliseconds"))
            return false;
        const std::string& text = words[1].text;
        // Parsed in 64 bits and checked against the range before it is narrowed, so 5000000000 is
        // refused, not cut down to some other wait. Comparing `stop` with the end refuses trailing
        // characters, as in 10ms.
        std::int64_t value = -1;
        const auto [stop, status] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || status != std::errc() || stop != text.data() + text.size() || value < 0 ||
            value > longestDialogWait) {
            error = "wait takes milliseconds from 0 to " + std::to_string(longestDialogWait) + ", not '" + text + "'";
            return false;
        }
        action.milliseconds = static_cast<std::int32_t>(value);
        return true;
    }
    if (verb == "expect") {
        // The number of arguments separates the two forms: `expect 12 = checked` compares the
        // control's text, `expect 12 checked` its state. Whatever fits neither falls through to
        // the shared error below.
        if (arguments == 3 && words[2].text == "=" && !words[2].quoted) {
            action.kind = DialogActionKind::expectText;
            action.text = words[3].text;
            return parseControl(words[1], action.control, error);
        }
        if (arguments == 2 && !words[2].quoted) {
            for (const ControlStateWord& entry : stateWords) {
                if (words[2].text == entry.word) {
                    action.kind = DialogActionKind::expectState;
                    action.state = entry.state;
                    return parseControl(words[1], action.control, error);
                }
            }
        }
        error = "expect takes a control and '= TEXT', or a control and one of checked, unchecked, enabled, "
                "disabled, visible, hidden, focused";
        return false;
    }
    error = "unknown action '" + verb + "' (type, set, click, check, uncheck, close, choose, wait or expect)";
    return false;
}

}  // namespace

// The actions gather in a local list that replaces `actions` only when every line has parsed, so a
// failure leaves the caller's list untouched. Empty text succeeds with no actions.
bool parseDialogScript(const std::string& text, const std::string& name, std::vector<DialogAction>& actions,
                       std::string& error)
{
    std::vector<DialogAction> parsed;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // For a last line without '\n' this steps past the end of the text, which ends the loop. A
        // final '\n' does not start another line.
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the numbers match the lines of
        // the file.
        ++lineNumber;
        const std::string source = name + ":" + std::to_string(lineNumber);
        if (line.find('\0') != std::string::npos) {
            error = source + ": the line holds a zero byte";
            return false;
        }
        std::vector<Word> words;
        std::string reason;
        if (!splitWords(line, words, reason)) {
            error = source + ": " + reason;
            return false;
        }
        if (words.empty())
            continue;
        DialogAction action;
        action.source = source;
        if (!parseLine(words, action, reason)) {
            error = source + ": " + reason;
            return false;
        }
        parsed.push_back(std::move(action));
    }
    actions = std::move(parsed);
    return true;
}

bool readDialogScript(const std::string& path, std::vector<DialogAction>& actions, std::string& error)
{
    std::string problem;
    std::FILE* file = platform::openRegularFileStream(path.c_str(), problem);
    if (file == nullptr) {
        error = "cannot read the dialog script " + path + ": " + problem;
        return false;
    }
    std::string text;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, count);
        // Checked after each block, so a file that is too large is given up within 4096 bytes of
        // the limit and never read whole. Exactly 1048576 bytes still pass.
        if (text.size() > largestScriptBytes) {
            std::fclose(file);
            error = "the dialog script " + path + " is larger than " + std::to_string(largestScriptBytes) +
                    " bytes";
            return false;
        }
    }
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // must be asked before the stream is closed. Otherwise a script cut short by a read error
    // could run as if complete.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read the dialog script " + path;
        return false;
    }
    return parseDialogScript(text, path, actions, error);
}

std::string controlNameText(const ControlName& control)
{
    // The label wins when both are set. parseControl refuses empty names, so for a parsed control
    // an empty label means that it was given by id.
    return control.label.empty() ? std::to_string(control.id) : "\"" + control.label + "\"";
}

const char* controlStateWord(ControlState state)
{
    for (const ControlStateWord& entry : stateWords)
        if (entry.state == state)
            return entry.word;
    return "?";
}

}  // namespace maridex::editor
