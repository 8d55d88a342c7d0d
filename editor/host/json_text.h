// A small strict JSON reader and writer for the editor's own files (RFC 8259): no comments, no
// trailing commas, no duplicate member names, UTF-8 only, numbers in the JSON grammar and finite.
// Every value remembers the line it starts on, so that a file's reader can say where a value it
// refuses stands. Nesting is limited, so no input can exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace maridex::editor {

inline constexpr std::size_t jsonDepthLimit = 32;

struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    std::int64_t line = 1;
    bool boolean = false;
    double number = 0.0;
    bool integral = false;        // a number written without fraction or exponent
    std::string text;             // string; for a number, its text as written
    std::vector<JsonValue> elements;
    // An object's members in the order written: names and values side by side.
    std::vector<std::string> memberNames;
    std::vector<JsonValue> memberValues;

    const JsonValue* member(std::string_view name) const;
};

struct JsonError {
    std::int64_t line = 0;
    std::string reason;
};

// Parses one JSON text: a single value with nothing but white space after it.
bool parseJson(std::string_view text, JsonValue& value, JsonError& error);

// A string literal with its quotes; '"', '\' and control characters escaped.
std::string jsonQuoted(std::string_view text);

// The shortest text that reads back as the same double; false for infinities and NaN.
bool jsonNumber(double value, std::string& text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);

}  // namespace maridex::editor
