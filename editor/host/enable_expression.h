// Enable expressions: the small language in which a plug-in resource says for which documents
// the plug-in can run. The editor evaluates the expression against the document's image mode and
// depth before it runs the plug-in, and refuses it when the answer is false or the text does not
// parse.
//
// Grammar (whitespace between tokens is ignored):
//   expression := and ("||" and)*
//   and        := unary ("&&" unary)*
//   unary      := "!" unary | comparison
//   comparison := primary (("==" | "!=" | "<" | ">" | "<=" | ">=") primary)?
//   primary    := integer | "true" | "false" | identifier | "(" expression ")"
//               | "in" "(" expression ("," expression)+ ")"
// `in (x, a, b, ...)` is true when x equals one of a, b, ... . Identifiers are PSHOP_ImageMode,
// PSHOP_ImageDepth and the mode names (BitmapMode ... Duotone16Mode, the mxMode values).
// Truth values are integers: false is 0, anything else is true.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace maridex::editor {

// What an expression is evaluated against: the document's mode and bits per sample. The mode is
// the document's own (mxModeRGB for a 16-bit RGB document); the evaluator turns it into the deep
// mode for 16-bit documents.
struct EnableContext {
    std::int32_t imageMode;
    std::int32_t depth;
};

struct EnableResult {
    bool valid;          // the text parsed
    bool enabled;        // the value, when valid
    std::string error;   // what is wrong and at which character, when not valid
};

EnableResult evaluateEnableExpression(std::string_view expression, const EnableContext& context);

// The mode that PSHOP_ImageMode names: the deep mode for a 16-bit document (RGB 16 is
// RGB48Mode, grey 16 is Gray16Mode, and so on); otherwise the mode itself.
std::int32_t expressionImageMode(std::int32_t imageMode, std::int32_t depth);

// The expression language's name of an mxMode value ("RGBMode"), or null for an unknown value.
const char* expressionModeName(std::int32_t mode);

// The mxMode value of an expression name ("RGBMode"), if it is one.
std::optional<std::int32_t> expressionModeFromName(std::string_view name);

}  // namespace maridex::editor
