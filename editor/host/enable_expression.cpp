// Recursive-descent parser and evaluator of enable expressions. Parsing and evaluation happen in
// one pass over a token list; the first error ends the pass with its position. Nesting is capped
// so that a hostile text cannot exhaust the stack.

#include "editor/host/enable_expression.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <vector>

#include "host/api/mx_base.h"

namespace maridex::editor {

namespace {

// Decides whether an enable expression holds for a given image mode and depth.
// evaluateEnableExpression first splits the text into tokens, then lets a Parser walk them once,
// computing integer values on the way up through its grammar methods. Each method reports success
// as a bool and its number through a reference, so one failure unwinds the whole descent. Names
// are resolved last, at the leaves, from the context and from the mode table, which also serves
// the two public name lookups.
struct ModeName {
    std::int32_t mode;
    const char* name;
};

// Both directions of the name lookup read this table. Names are compared exactly, case included,
// so "rgbmode" is unknown.
constexpr std::array<ModeName, 16> modeNames{{
    {mxModeBitmap, "BitmapMode"},
    {mxModeGrayScale, "GrayScaleMode"},
    {mxModeIndexed, "IndexedMode"},
    {mxModeRGB, "RGBMode"},
    {mxModeCMYK, "CMYKMode"},
    {mxModeHSL, "HSLMode"},
    {mxModeHSB, "HSBMode"},
    {mxModeMultichannel, "MultichannelMode"},
    {mxModeDuotone, "DuotoneMode"},
    {mxModeLab, "LabMode"},
    {mxModeGray16, "Gray16Mode"},
    {mxModeRGB48, "RGB48Mode"},
    {mxModeLab48, "Lab48Mode"},
    {mxModeCMYK64, "CMYK64Mode"},
    {mxModeDeepMultichannel, "DeepMultichannelMode"},
    {mxModeDuotone16, "Duotone16Mode"},
}};

enum class TokenKind {
    integer,
    identifier,
    leftParenthesis,
    rightParenthesis,
    comma,
    orOperator,
    andOperator,
    notOperator,
    equal,
    notEqual,
    less,
    greater,
    lessOrEqual,
    greaterOrEqual,
    end,
};

struct Token {
    TokenKind kind;
    std::size_t position;   // offset of the first character in the text
    // A view into the expression text, which must outlive the tokens; it is empty for the end
    // token.
    std::string_view text;
    std::int64_t value;     // integers only
};

// Each expression level and each '!' counts one, and the outermost expression takes the first, so
// 63 nested parentheses pass and a 64th fails.
constexpr int maximumNesting = 64;

bool isIdentifierStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isIdentifierPart(char c)
{
    return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

std::string describePosition(std::size_t position)
{
    return " at character " + std::to_string(position + 1);
}

bool tokenize(std::string_view text, std::vector<Token>& tokens, std::string& error)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        // Looks one character ahead without running past the text, so a lone '|' at the very end
        // is reported as an unexpected character.
        const auto twoCharacters = [&](char second) { return i + 1 < text.size() && text[i + 1] == second; };
        Token token{TokenKind::end, start, {}, 0};
        if (c >= '0' && c <= '9') {
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                ++i;
            token.kind = TokenKind::integer;
            // Only digits were collected, so the failure possible here is a value beyond 64 bits.
            // There are no negative numbers: "-1" is refused at its '-'.
            const auto [end, status] = std::from_chars(text.data() + start, text.data() + i, token.value);
            if (status != std::errc() || end != text.data() + i) {
                error = "integer out of range" + describePosition(start);
                return false;
            }
            // Refuses "16bit" at character 3 instead of reading 16 followed by a name.
            if (i < text.size() && isIdentifierStart(text[i])) {
                error = "unexpected character after a number" + describePosition(i);
                return false;
            }
        } else if (isIdentifierStart(c)) {
            while (i < text.size() && isIdentifierPart(text[i]))
                ++i;
            token.kind = TokenKind::identifier;
        } else if (c == '(') {
            token.kind = TokenKind::leftParenthesis;
            ++i;
        } else if (c == ')') {
            token.kind = TokenKind::rightParenthesis;
            ++i;
        } else if (c == ',') {
            token.kind = TokenKind::comma;
            ++i;
        } else if (c == '|' && twoCharacters('|')) {
            token.kind = TokenKind::orOperator;
            i += 2;
        } else if (c == '&' && twoCharacters('&')) {
            token.kind = TokenKind::andOperator;
            i += 2;
        } else if (c == '=' && twoCharacters('=')) {
            token.kind = TokenKind::equal;
            i += 2;
        } else if (c == '!' && twoCharacters('=')) {
            token.kind = TokenKind::notEqual;
            i += 2;
        } else if (c == '!') {
            // Reached only when no '=' follows, since "!=" is tested first. The same order keeps
            // "<=" and ">=" from splitting in two.
            token.kind = TokenKind::notOperator;
            ++i;
        } else if (c == '<' && twoCharacters('=')) {
            token.kind = TokenKind::lessOrEqual;
            i += 2;
        } else if (c == '>' && twoCharacters('=')) {
            token.kind = TokenKind::greaterOrEqual;
            i += 2;
        } else if (c == '<') {
            token.kind = TokenKind::less;
            ++i;
        } else if (c == '>') {
            token.kind = TokenKind::greater;
            ++i;
        } else {
            const unsigned code = static_cast<unsigned char>(c);
            // Printable ASCII is quoted as itself; control characters and the bytes of non-ASCII
            // text are shown as numbers.
            if (code >= 0x21 && code < 0x7F)
                error = std::string("unexpected character '") + c + "'" + describePosition(start);
            else
                error = "unexpected byte " + std::to_string(code) + describePosition(start);
            return false;
        }
        token.text = text.substr(start, i - start);
        tokens.push_back(token);
    }
    // No grammar rule consumes the end token, so it stops every loop of the parser and peek can
    // index without a bounds check.
    tokens.push_back(Token{TokenKind::end, text.size(), {}, 0});
    return true;
}

// Each grammar method moves next past the tokens it used. The nesting count is lowered only on
// success and the error is kept, so a Parser serves a single evaluation.
struct Parser {
    const std::vector<Token>& tokens;
    const EnableContext& context;
    std::size_t next = 0;
    int nesting = 0;
    std::string error{};

    const Token& peek() const { return tokens[next]; }

    // Keeps the first message only, and returns false in every case so that callers can return its
    // result directly.
    bool fail(const std::string& what, const Token& at)
    {
        if (error.empty())
            error = what + (at.kind == TokenKind::end ? std::string(" at the end") : describePosition(at.position));
        return false;
    }

    bool expect(TokenKind kind, const char* what)
    {
        if (peek().kind != kind)
            return fail(std::string("expected ") + what, peek());
        ++next;
        return true;
    }

    bool enter()
    {
        if (++nesting > maximumNesting)
            return fail("expression nested too deeply", peek());
        return true;
    }

    // Both sides of "||" are evaluated even when the left one decides, because the right side must
    // still be parsed: "true || nonsense" is an error for its unknown name.
    bool expression(std::int64_t& value)
    {
        if (!enter())
            return false;
        if (!conjunction(value))
            return false;
        while (peek().kind == TokenKind::orOperator) {
            ++next;
            std::int64_t right = 0;
            if (!conjunction(right))
                return false;
            // Operands may be any integer but the outcome is 0 or 1: "2 || 0" gives 1, while a
            // lone "2" keeps its value.
            value = (value != 0 || right != 0) ? 1 : 0;
        }
        --nesting;
        return true;
    }

    // Lies one level below expression, so "&&" binds tighter: "0 && 0 || 1" is (0 && 0) || 1,
    // which gives 1.
    bool conjunction(std::int64_t& value)
    {
        if (!unary(value))
            return false;
        while (peek().kind == TokenKind::andOperator) {
            ++next;
            std::int64_t right = 0;
            if (!unary(right))
                return false;
            value = (value != 0 && right != 0) ? 1 : 0;
        }
        return true;
    }

    bool unary(std::int64_t& value)
    {
        if (peek().kind == TokenKind::notOperator) {
            ++next;
            // A run of '!' recurses without passing through expression, so it has to count its own
            // levels.
            if (!enter() || !unary(value))
                return false;
            --nesting;
            value = value == 0 ? 1 : 0;
            return true;
        }
        // The '!' above covers the whole comparison: "!1 == 2" is !(1 == 2), which gives 1, where
        // (!1) == 2 would give 0.
        return comparison(value);
    }

    bool comparison(std::int64_t& value)
    {
        if (!primary(value))
            return false;
        // At most one comparison operator is taken, so "1 < 2 < 3" stops at the second '<' and is
        // refused as text after the expression.
        const TokenKind kind = peek().kind;
        if (kind != TokenKind::equal && kind != TokenKind::notEqual && kind != TokenKind::less &&
            kind != TokenKind::greater && kind != TokenKind::lessOrEqual && kind != TokenKind::greaterOrEqual)
            return true;
        ++next;
        std::int64_t right = 0;
        if (!primary(right))
            return false;
        bool outcome = false;
        switch (kind) {
        case TokenKind::equal: outcome = value == right; break;
        case TokenKind::notEqual: outcome = value != right; break;
        case TokenKind::less: outcome = value < right; break;
        case TokenKind::greater: outcome = value > right; break;
        case TokenKind::lessOrEqual: outcome = value <= right; break;
        default: outcome = value >= right; break;
        }
        value = outcome ? 1 : 0;
        return true;
    }

    bool primary(std::int64_t& value)
    {
        // The reference stays valid while next advances, because the token list does not change
        // during parsing.
        const Token& token = peek();
        switch (token.kind) {
        case TokenKind::integer:
            value = token.value;
            ++next;
            return true;
        case TokenKind::leftParenthesis:
            ++next;
            return expression(value) && expect(TokenKind::rightParenthesis, "')'");
        case TokenKind::identifier:
            if (token.text == "in")
                return membership(value);
            ++next;
            return identifierValue(token, value);
        default:
            return fail("expected a value", token);
        }
    }

    bool membership(std::int64_t& value)
    {
        ++next;
        if (!expect(TokenKind::leftParenthesis, "'(' after 'in'"))
            return false;
        std::int64_t subject = 0;
        if (!expression(subject))
            return false;
        if (peek().kind != TokenKind::comma)
            return fail("expected ',' and at least one value after the first of 'in'", peek());
        bool found = false;
        // Candidates are parsed even after a match, to reach the closing parenthesis. For "in (3,
        // 1, 3, 5)" found goes false, true, true, and the value is 1.
        while (peek().kind == TokenKind::comma) {
            ++next;
            std::int64_t candidate = 0;
            if (!expression(candidate))
                return false;
            found = found || candidate == subject;
        }
        if (!expect(TokenKind::rightParenthesis, "')' or ','"))
            return false;
        value = found ? 1 : 0;
        return true;
    }

    bool identifierValue(const Token& token, std::int64_t& value)
    {
        if (token.text == "true") {
            value = 1;
        } else if (token.text == "false") {
            value = 0;
        } else if (token.text == "PSHOP_ImageMode") {
            value = expressionImageMode(context.imageMode, context.depth);
        } else if (token.text == "PSHOP_ImageDepth") {
            value = context.depth;
        } else if (const auto mode = expressionModeFromName(token.text)) {
            value = *mode;
        } else {
            return fail("unknown name '" + std::string(token.text) + "'", token);
        }
        return true;
    }
};

}  // namespace

std::int32_t expressionImageMode(std::int32_t imageMode, std::int32_t depth)
{
    // At depth 16 a mode without a deep form, such as HSL, keeps its value, and so does a mode
    // that is already deep.
    if (depth != 16)
        return imageMode;
    switch (imageMode) {
    case mxModeGrayScale: return mxModeGray16;
    case mxModeRGB: return mxModeRGB48;
    case mxModeLab: return mxModeLab48;
    case mxModeCMYK: return mxModeCMYK64;
    case mxModeMultichannel: return mxModeDeepMultichannel;
    case mxModeDuotone: return mxModeDuotone16;
    default: return imageMode;
    }
}

const char* expressionModeName(std::int32_t mode)
{
    for (const ModeName& entry : modeNames)
        if (entry.mode == mode)
            return entry.name;
    return nullptr;
}

std::optional<std::int32_t> expressionModeFromName(std::string_view name)
{
    for (const ModeName& entry : modeNames)
        if (name == entry.name)
            return entry.mode;
    return std::nullopt;
}

EnableResult evaluateEnableExpression(std::string_view expression, const EnableContext& context)
{
    std::vector<Token> tokens;
    std::string error{};
    if (!tokenize(expression, tokens, error))
        return EnableResult{false, false, error};
    Parser parser{tokens, context};
    std::int64_t value = 0;
    if (!parser.expression(value))
        return EnableResult{false, false, parser.error};
    // The parser stops quietly at the first token that cannot continue the expression, so "true
    // false" yields 1 and is caught only here.
    if (parser.peek().kind != TokenKind::end) {
        parser.fail("unexpected text after the expression", parser.peek());
        return EnableResult{false, false, parser.error};
    }
    return EnableResult{true, value != 0, {}};
}

}  // namespace maridex::editor
