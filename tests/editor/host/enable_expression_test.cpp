// Enable expressions: the filter's own expression for every mode and depth, the operators and
// their precedence, and texts that must be refused with a message instead of crashing.

#include "editor/host/enable_expression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/api/mx_base.h"

namespace maridex::editor {
namespace {

// The missing blanks after some commas and around || are part of the test, since separators must
// split the text with or without them. BitmapMode and IndexedMode are absent from the list, so
// documents in those modes depend on the depth test alone.
constexpr const char* filterExpression =
    "in (PSHOP_ImageMode, RGBMode, GrayScaleMode,CMYKMode, HSLMode, HSBMode, MultichannelMode,DuotoneMode, LabMode, "
    "RGB48Mode, Gray16Mode) ||PSHOP_ImageDepth == 16";

// The mode is the document's plain mode even in the 16-bit rows; the deep modes in the expression
// come from the evaluator's own mapping.
struct ModeCase {
    std::int32_t mode;
    std::int32_t depth;
    bool enabled;
};

// 8-bit: every mode but bitmap and indexed; 16-bit: every mode through the depth test.
const ModeCase filterCases[] = {
    {mxModeBitmap, 8, false},      {mxModeGrayScale, 8, true}, {mxModeIndexed, 8, false},
    {mxModeRGB, 8, true},          {mxModeCMYK, 8, true},      {mxModeHSL, 8, true},
    {mxModeHSB, 8, true},          {mxModeMultichannel, 8, true}, {mxModeDuotone, 8, true},
    {mxModeLab, 8, true},          {mxModeBitmap, 16, true},   {mxModeGrayScale, 16, true},
    {mxModeRGB, 16, true},         {mxModeCMYK, 16, true},     {mxModeHSL, 16, true},
    {mxModeHSB, 16, true},         {mxModeMultichannel, 16, true}, {mxModeDuotone, 16, true},
    {mxModeLab, 16, true},
};

// An 8-bit bitmap fails both halves of the || and is disabled; at 16 bits the list still misses
// it, but the depth comparison is true and enables it.
TEST(EnableExpression, FilterExpressionForEveryModeAndDepth)
{
    // The assertion on valid comes first because the enabled flag of a refused expression says
    // nothing about the mode.
    for (const ModeCase& c : filterCases) {
        const EnableResult result = evaluateEnableExpression(filterExpression, EnableContext{c.mode, c.depth});
        ASSERT_TRUE(result.valid) << result.error;
        EXPECT_EQ(result.enabled, c.enabled) << expressionModeName(c.mode) << " at " << c.depth << " bits";
    }
}

// An expression sees a 16-bit RGB document as RGB48Mode. HSL has no deep counterpart here and must
// come back unchanged.
TEST(EnableExpression, SixteenBitDocumentsSeeTheDeepMode)
{
    const struct {
        std::int32_t mode;
        std::int32_t deep;
    } cases[] = {
        {mxModeRGB, mxModeRGB48},          {mxModeGrayScale, mxModeGray16},
        {mxModeLab, mxModeLab48},          {mxModeCMYK, mxModeCMYK64},
        {mxModeMultichannel, mxModeDeepMultichannel}, {mxModeDuotone, mxModeDuotone16},
        {mxModeHSL, mxModeHSL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expressionImageMode(c.mode, 16), c.deep);
        EXPECT_EQ(expressionImageMode(c.mode, 8), c.mode);
        // Building the text from expressionModeName ties the printed name to the parser: if the
        // name and the value it parses to drift apart, the comparison yields false.
        const std::string test = std::string("PSHOP_ImageMode == ") + expressionModeName(c.deep);
        EXPECT_TRUE(evaluateEnableExpression(test, EnableContext{c.mode, 16}).enabled) << test;
    }
}

// The result is a truth value even where the expression is a number: 7 enables and 0 does not. The
// last row of valueCases compares with a literal 3, which shows that mode names stand for plain
// integers.
struct ValueCase {
    const char* expression;
    bool enabled;
};

// Evaluated against an 8-bit RGB document.
const ValueCase valueCases[] = {
    {"true", true},
    {"false", false},
    {"0", false},
    {"7", true},
    {"!true", false},
    {"!!7", true},
    {"PSHOP_ImageMode == RGBMode", true},
    {"PSHOP_ImageMode != RGBMode", false},
    {"PSHOP_ImageDepth < 16", true},
    {"PSHOP_ImageDepth > 8", false},
    {"PSHOP_ImageDepth <= 8", true},
    {"PSHOP_ImageDepth >= 9", false},
    {"true || false && false", true},      // && binds tighter than ||
    {"(true || false) && false", false},
    {"!false && false", false},            // ! binds tighter than &&
    {"in (PSHOP_ImageMode, LabMode, RGBMode)", true},
    {"in (PSHOP_ImageMode, LabMode)", false},
    {"in (PSHOP_ImageDepth, 16, 8) && !in (PSHOP_ImageMode, BitmapMode, IndexedMode)", true},
    {"  ( ( PSHOP_ImageMode==3 ) )  ", true},
};

// The rows are chosen so that a wrong grouping changes the answer: "true || false && false" read
// from left to right would be false, and "!false && false" with a loose ! would be true.
TEST(EnableExpression, OperatorsAndPrecedence)
{
    for (const ValueCase& c : valueCases) {
        const EnableResult result = evaluateEnableExpression(c.expression, EnableContext{mxModeRGB, 8});
        ASSERT_TRUE(result.valid) << c.expression << ": " << result.error;
        EXPECT_EQ(result.enabled, c.enabled) << c.expression;
    }
}

// The text is a std::string because one row holds a zero byte, at which a C string would end.
struct ErrorCase {
    std::string expression;
    const char* message;   // part of the error text
};

// Places are counted from 1, so the stray parenthesis in "true)" is character 5. Comparisons do
// not chain: after "1 == 1" the second == is left over text. The rows of 5000 characters check
// that nesting is refused at a limit rather than followed down the stack.
TEST(EnableExpression, SyntaxErrorsAreReportedWithTheirPlace)
{
    const ErrorCase cases[] = {
        {"", "expected a value at the end"},
        {"PSHOP_ImageMode ==", "expected a value at the end"},
        {"PSHOP_ImageMode = RGBMode", "unexpected character '='"},
        {"true | false", "unexpected character '|'"},
        {"true & false", "unexpected character '&'"},
        {"(true", "expected ')'"},
        {"true)", "unexpected text after the expression at character 5"},
        {"in PSHOP_ImageMode", "expected '(' after 'in'"},
        {"in (PSHOP_ImageMode)", "at least one value"},
        {"in (PSHOP_ImageMode, RGBMode", "expected ')' or ','"},
        {"RGBMode RGBMode", "unexpected text after the expression"},
        {"PSHOP_ImageWidth > 0", "unknown name 'PSHOP_ImageWidth'"},
        {"rgbmode", "unknown name"},
        {"in (3, 1 + 0)", "unexpected character '+'"},
        {"99999999999999999999", "integer out of range"},
        {"16bits", "unexpected character after a number"},
        {"1 == 1 == 1", "unexpected text after the expression"},
        {"true \x01", "unexpected byte 1"},
        {std::string("true\0", 5), "unexpected byte 0"},
        {std::string(5000, '('), "nested too deeply"},
        {std::string(5000, '!') + "true", "nested too deeply"},
    };
    for (const ErrorCase& c : cases) {
        const EnableResult result = evaluateEnableExpression(c.expression, EnableContext{mxModeRGB, 8});
        EXPECT_FALSE(result.valid) << c.expression.substr(0, 40);
        // A refused expression must also read as disabled, for callers that look at this flag
        // alone.
        EXPECT_FALSE(result.enabled);
        EXPECT_NE(result.error.find(c.message), std::string::npos)
            << c.expression.substr(0, 40) << ": " << result.error;
    }
}

// Texts stitched from the language's own tokens, many of them valid, some not: each evaluates or
// is refused, and nothing else happens.
TEST(EnableExpression, RandomTokenSoupNeverBreaksTheEvaluator)
{
    // Pieces are joined without separators unless the blank is drawn, so "in" followed by "true"
    // becomes one unknown name, while two single bars form a valid operator.
    const char* const pieces[] = {"in", "(", ")", ",", "||", "&&", "!", "==", "!=", "<", ">=", "true",
                                  "false", "PSHOP_ImageMode", "PSHOP_ImageDepth", "RGBMode", "16", " ", "|"};
    // The fixed seed makes a failing text come up again on the next run with the same standard
    // library.
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    // A length of 0 is included, which gives the empty text.
    std::uniform_int_distribution<int> length(0, 24);
    int valid = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i)
            text += pieces[pick(random)];
        const EnableResult result = evaluateEnableExpression(text, EnableContext{mxModeRGB, 16});
        if (result.valid)
            ++valid;
        else
            EXPECT_FALSE(result.error.empty()) << text;
    }
    // Without this the loop would also pass for an evaluator that refuses everything.
    EXPECT_GT(valid, 0);
}

}  // namespace
}  // namespace maridex::editor
