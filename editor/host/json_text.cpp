// The JSON reader is a recursive descent over the bytes with a position and a line count; every
// read checks what remains before it looks.

#include "editor/host/json_text.h"

#include <charconv>
#include <cmath>
#include <new>
#include <set>
#include <string>

namespace maridex::editor {

namespace {

// Reads JSON text into a tree of JsonValue, and writes strings and numbers as JSON text. For
// reading, parseJson drives a Reader, whose value method picks a branch by the next character;
// object and array call value again for their contents, one level deeper. The methods share the
// position, the line and the caller's error. A false result is passed straight up, so the error
// kept is the one met first. isValidUtf8 checks the strings read, while jsonQuoted and jsonNumber
// work without the Reader.
struct Reader {
    std::string_view text;
    std::size_t position = 0;
    std::int64_t line = 1;
    JsonError& error;

    bool atEnd() const { return position >= text.size(); }
    // Does not check the bounds, so callers test atEnd first.
    char peek() const { return text[position]; }

    // Returns false in every case, so that a check can record its reason and leave in one
    // statement.
    bool fail(std::string reason)
    {
        error.line = line;
        error.reason = std::move(reason);
        return false;
    }

    // Lines are counted only here. That is enough, because a raw line feed inside a string is
    // refused as a control character.
    void skipSpace()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c == '\n')
                ++line;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++position;
        }
    }

    bool literal(std::string_view word)
    {
        // substr stops at the end of the text, so a cut-off "tru" compares unequal instead of
        // being read past its end. What follows the word is left to the caller: in "truex" the x
        // is refused there.
        if (text.substr(position, word.size()) != word)
            return fail("unexpected text; a value was expected");
        position += word.size();
        return true;
    }

    bool hexDigits(std::uint32_t& value)
    {
        // The position never exceeds the text's size, so the subtraction cannot wrap.
        if (text.size() - position < 4)
            return fail("a \\u escape needs four hexadecimal digits");
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text[position++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return fail("a \\u escape needs four hexadecimal digits");
        }
        return true;
    }

    // Splits the code point into groups of six bits from the low end, the lead byte taking what is
    // left: 0x20AC becomes E2 82 AC. The caller has already joined or refused surrogates.
    static void appendUtf8(std::string& out, std::uint32_t code)
    {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    bool string(std::string& out)
    {
        // The caller has seen the quote at this position, so it is skipped unchecked.
        ++position;   // the opening quote
        const std::size_t start = position;
        out.clear();
        while (true) {
            if (atEnd())
                return fail("a string is not closed");
            const char c = text[position];
            if (c == '"') {
                ++position;
                break;
            }
            // Where char is signed, the bytes of a multi-byte character are negative and would
            // pass for control characters without the cast.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("a control character stands unescaped in a string");
            if (c != '\\') {
                out.push_back(c);
                ++position;
                continue;
            }
            ++position;
            if (atEnd())
                return fail("a string is not closed");
            const char escape = text[position++];
            switch (escape) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                std::uint32_t code = 0;
                if (!hexDigits(code))
                    return false;
                if (code >= 0xDC00 && code <= 0xDFFF)
                    return fail("a \\u escape holds a lone low surrogate");
                // Characters above 0xFFFF are written as two escapes, so a high half must be
                // followed at once by an escape holding a low half.
                if (code >= 0xD800 && code <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (text.substr(position, 2) != "\\u")
                        return fail("a \\u escape holds a high surrogate without its low half");
                    position += 2;
                    if (!hexDigits(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return fail("a \\u escape holds a high surrogate without its low half");
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, code);
                break;
            }
            default:
                return fail(std::string("unknown escape \\") + escape + " in a string");
            }
        }
        // The raw text between the quotes is checked in one pass; position already stands after
        // the closing quote, hence the 1 taken off. Escapes are plain ASCII there, and what they
        // decode to is valid by construction.
        if (!isValidUtf8(text.substr(start, position - 1 - start)))
            return fail("a string is not valid UTF-8");
        return true;
    }

    bool number(JsonValue& value)
    {
        const std::size_t start = position;
        // Returns how many digits it passed, so that a fraction or an exponent without digits can
        // be refused.
        const auto digits = [&] {
            const std::size_t first = position;
            while (!atEnd() && peek() >= '0' && peek() <= '9')
                ++position;
            return position - first;
        };
        if (!atEnd() && peek() == '-')
            ++position;
        if (atEnd() || peek() < '0' || peek() > '9')
            return fail("a number needs a digit");
        // A leading 0 must stand alone before any point or exponent: 0.5 and 0e1 are read, 01 is
        // not.
        if (peek() == '0') {
            ++position;
            if (!atEnd() && peek() >= '0' && peek() <= '9')
                return fail("a number may not start with 0");
        } else {
            digits();
        }
        // Tells how the number is written, not its value: 1.0 and 1e3 are whole but do not count
        // as integral.
        value.integral = true;
        if (!atEnd() && peek() == '.') {
            ++position;
            value.integral = false;
            if (digits() == 0)
                return fail("a number needs digits after its decimal point");
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++position;
            value.integral = false;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++position;
            if (digits() == 0)
                return fail("a number needs digits in its exponent");
        }
        value.kind = JsonValue::Kind::number;
        // The digits are kept as written because a double may not hold them: 9007199254740993 is
        // rounded to 9007199254740992.
        value.text.assign(text.substr(start, position - start));
        const char* first = text.data() + start;
        const char* last = text.data() + position;
        // from_chars ignores the locale, but by itself would take "inf" and "01", so the checks
        // above must come first. A number such as 1e400 fails here.
        const auto [stop, status] = std::from_chars(first, last, value.number);
        if (status != std::errc() || stop != last || !std::isfinite(value.number))
            return fail("the number " + value.text + " is out of range");
        return true;
    }

    bool value(JsonValue& out, std::size_t depth)
    {
        skipSpace();
        if (atEnd())
            return fail("the text ends where a value was expected");
        // Set after the space is skipped, so it is the line on which the value itself begins.
        out.line = line;
        const char c = peek();
        if (c == '{' || c == '[') {
            // The depth counts the arrays and objects already open, so exactly jsonDepthLimit of
            // them may nest. This bounds the recursion and with it the stack; plain values are
            // read at any depth.
            if (depth >= jsonDepthLimit)
                return fail("values are nested more than " + std::to_string(jsonDepthLimit) + " deep");
            return c == '{' ? object(out, depth + 1) : array(out, depth + 1);
        }
        if (c == '"') {
            out.kind = JsonValue::Kind::string;
            return string(out.text);
        }
        if (c == 't') {
            out.kind = JsonValue::Kind::boolean;
            out.boolean = true;
            return literal("true");
        }
        if (c == 'f') {
            out.kind = JsonValue::Kind::boolean;
            return literal("false");
        }
        if (c == 'n') {
            out.kind = JsonValue::Kind::null;
            return literal("null");
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(out);
        // A control character is shown as a question mark to keep the message printable.
        return fail(std::string("unexpected character '") + (static_cast<unsigned char>(c) < 0x20 ? '?' : c) +
                    "'; a value was expected");
    }

    bool array(JsonValue& out, std::size_t depth)
    {
        out.kind = JsonValue::Kind::array;
        ++position;
        skipSpace();
        if (!atEnd() && peek() == ']') {
            ++position;
            return true;
        }
        while (true) {
            // The element is added first and filled in place. The reference stays good, since the
            // nested call adds only to the element's own lists.
            out.elements.emplace_back();
            if (!value(out.elements.back(), depth))
                return false;
            skipSpace();
            if (atEnd())
                return fail("an array is not closed");
            if (peek() == ']') {
                ++position;
                return true;
            }
            if (peek() != ',')
                return fail("',' or ']' expected in an array");
            // The loop now demands a value, so "[1,]" is refused at its bracket.
            ++position;
        }
    }

    bool object(JsonValue& out, std::size_t depth)
    {
        out.kind = JsonValue::Kind::object;
        ++position;
        // A tree, not a scan of the earlier names, so that many members read in n log n time.
        std::set<std::string> names;
        skipSpace();
        if (!atEnd() && peek() == '}') {
            ++position;
            return true;
        }
        while (true) {
            skipSpace();
            if (atEnd() || peek() != '"')
                return fail("a member name in quotes expected in an object");
            std::string name;
            if (!string(name))
                return false;
            if (!names.insert(name).second)
                return fail("the member \"" + name + "\" appears twice");
            skipSpace();
            if (atEnd() || peek() != ':')
                return fail("':' expected after the member name \"" + name + "\"");
            ++position;
            // Name and value are appended together, so the same index finds both; member relies on
            // this.
            out.memberNames.push_back(std::move(name));
            out.memberValues.emplace_back();
            if (!value(out.memberValues.back(), depth))
                return false;
            skipSpace();
            if (atEnd())
                return fail("an object is not closed");
            if (peek() == '}') {
                ++position;
                return true;
            }
            if (peek() != ',')
                return fail("',' or '}' expected in an object");
            // A quoted name must come next, so a comma before the closing brace is refused.
            ++position;
        }
    }
};

}  // namespace

// Searches in the order of the text. Null means no such member, which is also the answer for a
// value that is not an object. The pointer leads into this value's own list and lasts only while
// that list is unchanged.
const JsonValue* JsonValue::member(std::string_view name) const
{
    for (std::size_t i = 0; i < memberNames.size(); ++i)
        if (memberNames[i] == name)
            return &memberValues[i];
    return nullptr;
}

bool parseJson(std::string_view text, JsonValue& value, JsonError& error)
{
    // Both results are cleared first, so nothing from an earlier call remains. After a failure the
    // value may still hold the part read so far.
    value = JsonValue{};
    error = JsonError{};
    Reader reader{text, 0, 1, error};
    try {
        if (!reader.value(value, 0))
            return false;
        // Space may follow the value but nothing else, so "1 2" is refused.
        reader.skipSpace();
        if (!reader.atEnd())
            return reader.fail("text follows the end of the value");
    } catch (const std::bad_alloc&) {
        return reader.fail("not enough memory to read the text");
    }
    return true;
}

std::string jsonQuoted(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                out += "\\u00";
                out.push_back(hex[(static_cast<unsigned char>(c) >> 4) & 0xF]);
                out.push_back(hex[static_cast<unsigned char>(c) & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

bool jsonNumber(double value, std::string& text)
{
    // JSON has no form for infinity or NaN; the caller's text is left as it was.
    if (!std::isfinite(value))
        return false;
    char buffer[64];
    // Gives the shortest digits that read back as the same double, in any locale. No null is
    // added, so the end pointer marks the length.
    const auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (status != std::errc())
        return false;
    text.assign(buffer, end);
    return true;
}

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            code = byte & 0x1Fu;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            code = byte & 0x0Fu;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            code = byte & 0x07u;
        } else {
            // Left over are stray continuation bytes, C0 and C1, which could only start overlong
            // forms, and F5 upwards, which would pass 0x10FFFF.
            return false;
        }
        // A sequence cut off by the end of the text is refused before the loop reads its remaining
        // bytes.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // The lead byte alone does not rule out these cases: E0 80 80 is an overlong 0, ED A0 80
        // gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000, past the last code point.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

}  // namespace maridex::editor
