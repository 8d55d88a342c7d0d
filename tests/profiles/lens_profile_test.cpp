// Reading profiles: the magic line, keys and values, numbers, entries and their order, long
// lines, files and locales.

#include "profiles/lens_profile.h"
#include "profiles/zoom_interpolation.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace maridex {
namespace {

// The tests hand profile text to the reader and compare the LensProfile that comes back, field by
// field. Most of them go through readBody, which puts the magic line in front and passes the text
// to read; readK1 narrows this to one coefficient, and the LensProfileFiles fixture writes real
// files for readLensProfile instead. Results are held in ProfilePointer, so they are released even
// when an assertion leaves a test early. Parsed numbers are compared for exact equality, because
// the reader must give the same double as the compiler does for the same digits.
struct ProfileDeleter {
    // unique_ptr does not call its deleter for a null pointer, so a refused text needs no check
    // here.
    void operator()(LensProfile* profile) const { releaseLensProfile(profile); }
};
using ProfilePointer = std::unique_ptr<LensProfile, ProfileDeleter>;

ProfilePointer read(const std::string& text)
{
    // The size is passed along with the pointer, so a NUL inside the text does not shorten what
    // the reader is given.
    return ProfilePointer(readLensProfileFromMemory(text.data(), text.size()));
}

// A profile that must read; the body follows the magic line.
ProfilePointer readBody(const std::string& body)
{
    ProfilePointer profile = read("# MRD\n" + body);
    // ASSERT_NE would need a function returning void, so a failure is only recorded here and null
    // is still returned. Callers must test the pointer before using it.
    EXPECT_NE(profile, nullptr);
    return profile;
}

// Gives the focal lengths in stored order, so that one comparison checks the number of entries,
// their values and their order.
std::vector<double> focalLengths(const LensProfile& profile)
{
    std::vector<double> lengths;
    for (const LensProfileEntry& entry : profile.entries) lengths.push_back(entry.focallength);
    return lengths;
}

TEST(LensProfileMagic, OnlyTheFirstFiveBytesDecide)
{
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // The five bytes are hash, blank, M, R, D. What follows them does not matter, so "# MRD
    // version 2" passes, while "# MR\nD" fails because its fifth byte is a line end. A byte-order
    // mark shifts the magic to the fourth byte and is refused too.
    const Case cases[] = {
        {"empty file", "", false},
        {"magic alone without line end", "# MRD", true},
        {"magic with more letters", "# MRD version 2\r\n", true},
        {"no blank after the hash", "#MRD\n", false},
        {"byte-order mark first", "\xEF\xBB\xBF# MRD\n", false},
        {"short magic", "# MR\nD\n", false},
        {"lower case", "# mrd\n", false},
        {"key line first", "camera: X\n", false},
    };
    for (const Case& c : cases) {
        ProfilePointer profile = read(c.text);
        EXPECT_EQ(profile != nullptr, c.accepted) << c.name;
    }
}

TEST(LensProfileMagic, MagicLineAloneGivesDefaults)
{
    ProfilePointer profile = readBody("");
    ASSERT_NE(profile, nullptr);
    EXPECT_STREQ(profile->camera, "");
    EXPECT_STREQ(profile->lens, "");
    EXPECT_STREQ(profile->date, "");
    EXPECT_STREQ(profile->author, "");
    // Without a model or unit line these are real defaults, not the unknown values. Unknown
    // appears only once such a line has been read and its word did not match.
    EXPECT_EQ(profile->model, profileModelDistortion);
    EXPECT_EQ(profile->unit, profileUnitHalfLongestSide);
    EXPECT_EQ(profile->pixelsize, 0.0);
    EXPECT_EQ(profile->xresolution, 0);
    EXPECT_EQ(profile->yresolution, 0);
    EXPECT_TRUE(profile->entries.empty());
}

TEST(LensProfileMagic, FirstLineIsNeverAKeyLineHoweverLong)
{
    // This first line is 3024 bytes long, so it spans more than two of the 1023-byte pieces in
    // which lines are read. Nothing in it may reach camera or an entry, and the lens line after it
    // must still be found.
    ProfilePointer profile = read("# MRD camera: A " + std::string(3000, 'x') + " k1: 0.5\nlens: L\n");
    ASSERT_NE(profile, nullptr);
    EXPECT_STREQ(profile->camera, "");
    EXPECT_STREQ(profile->lens, "L");
    EXPECT_TRUE(profile->entries.empty());
}

TEST(LensProfileHeader, TextsAreKeptAsTheyStandUpToAComment)
{
    // The key takes the colon and one blank; everything after that up to a hash or the line end is
    // the value. So camera keeps the blank before its comment, and lens keeps the second of its
    // two blanks but not the carriage return.
    ProfilePointer profile = readBody(
        "camera: Orvik Body 7 # a comment\n"
        "lens:  two blanks\r\n"
        "date: 2026-12-22\n"
        "author: A. Person\n"
        "model: correction\n"
        "unit: mm\n"
        "pixelsize: 0.0064\n"
        "xresolution: 6000\n"
        "yresolution: 4000\n");
    ASSERT_NE(profile, nullptr);
    EXPECT_STREQ(profile->camera, "Orvik Body 7 ");
    EXPECT_STREQ(profile->lens, " two blanks");
    EXPECT_STREQ(profile->date, "2026-12-22");
    EXPECT_STREQ(profile->author, "A. Person");
    EXPECT_EQ(profile->model, profileModelCorrection);
    EXPECT_EQ(profile->unit, profileUnitMillimetre);
    EXPECT_EQ(profile->pixelsize, 0.0064);
    EXPECT_EQ(profile->xresolution, 6000);
    EXPECT_EQ(profile->yresolution, 4000);
}

TEST(LensProfileHeader, LongTextsAreCutAndTheLastLineWins)
{
    // The long camera line has 308 bytes and fits in one piece, so it is the text limit that cuts
    // it, not the line break. It also replaces "first" although an entry has begun in between:
    // header keys are not tied to a place before the entries.
    ProfilePointer profile = readBody("camera: first\n"
                                      "focallength: 50\n"
                                      "camera: " + std::string(300, 'c') + "\n"
                                      "unit: pixel\n");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(std::string(profile->camera), std::string(profileTextLimit, 'c'));
    EXPECT_EQ(profile->unit, profileUnitPixel);
    EXPECT_EQ(profile->entries.size(), 1u);
}

TEST(LensProfileHeader, ModelAndUnitWordsMustMatchExactly)
{
    struct Case {
        const char* line;
        std::int32_t model;
        std::int32_t unit;
    };
    // A word that does not match gives unknown, and so does an empty value. A blank left before a
    // comment is part of the value, so "correction " no longer matches. "unit:mm" lacks the blank
    // that belongs to the key, so the line is ignored and the default stays instead of becoming
    // unknown.
    const Case cases[] = {
        {"model: distortion", profileModelDistortion, profileUnitHalfLongestSide},
        {"model: correction", profileModelCorrection, profileUnitHalfLongestSide},
        {"model: correction # blank before the comment", profileModelUnknown, profileUnitHalfLongestSide},
        {"model: Distortion", profileModelUnknown, profileUnitHalfLongestSide},
        {"model: unknown", profileModelUnknown, profileUnitHalfLongestSide},
        {"model: ", profileModelUnknown, profileUnitHalfLongestSide},
        {"unit: halflongestside", profileModelDistortion, profileUnitHalfLongestSide},
        {"unit: mm", profileModelDistortion, profileUnitMillimetre},
        {"unit: pixel", profileModelDistortion, profileUnitPixel},
        {"unit: mm ", profileModelDistortion, profileUnitUnknown},
        {"unit: inch", profileModelDistortion, profileUnitUnknown},
        {"unit:mm", profileModelDistortion, profileUnitHalfLongestSide},
    };
    for (const Case& c : cases) {
        ProfilePointer profile = readBody(std::string(c.line) + "\n");
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->model, c.model) << c.line;
        EXPECT_EQ(profile->unit, c.unit) << c.line;
    }
}

// Each line sets k1 of the only entry, or is ignored and leaves it 0.
TEST(LensProfileKeys, OnlyExactKeysAtTheLineStartCount)
{
    struct Case {
        const char* line;
        double k1;
    };
    // In the last case the key does match, but the comment starts where the value should, so an
    // empty value is read, which also gives 0.
    const Case cases[] = {
        {"k1: 0.5", 0.5},
        {"k1: 0.5 # a comment", 0.5},
        {"k1: 0.5\r", 0.5},
        {"k1:0.5", 0.0},
        {" k1: 0.5", 0.0},
        {"\tk1: 0.5", 0.0},
        {"K1: 0.5", 0.0},
        {"# k1: 0.5", 0.0},
        {"k1 : 0.5", 0.0},
        {"k1: #0.5", 0.0},
    };
    for (const Case& c : cases) {
        // The focal length comes first so that there is an entry for k1 to be read from.
        ProfilePointer profile = readBody(std::string("focallength: 50\n") + c.line + "\n");
        ASSERT_NE(profile, nullptr);
        ASSERT_EQ(profile->entries.size(), 1u) << c.line;
        EXPECT_EQ(profile->entries[0].k1, c.k1) << c.line;
    }
}

TEST(LensProfileKeys, NulEndsTheContent)
{
    using namespace std::string_literals;
    // The literal is split after \0 because "\05" would be one octal escape. The s suffix keeps
    // the bytes after the NUL in the string. The NUL ends only its own line: k1 reads 0.2 instead
    // of 0.25, and k2 on the next line still counts.
    ProfilePointer profile = readBody("focallength: 50\nk1: 0.2\0" "5\nk2: 3\n"s);
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->entries.size(), 1u);
    EXPECT_EQ(profile->entries[0].k1, 0.2);
    EXPECT_EQ(profile->entries[0].k2, 3.0);
}

TEST(LensProfileKeys, EveryCoefficientLandsInItsField)
{
    // The values all differ, so two swapped fields would show. The last line has no line end and
    // must be read all the same.
    ProfilePointer profile = readBody("focallength: 35\nxc: 0.01\nyc: -0.02\nk1: 0.1\nk2: 0.2\nk3: 0.3\n"
                                      "p1: 0.004\np2: 0.005\nfish_r: 1.5");
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->entries.size(), 1u);
    const LensProfileEntry& entry = profile->entries[0];
    EXPECT_EQ(entry.focallength, 35.0);
    EXPECT_EQ(entry.xc, 0.01);
    EXPECT_EQ(entry.yc, -0.02);
    EXPECT_EQ(entry.k1, 0.1);
    EXPECT_EQ(entry.k2, 0.2);
    EXPECT_EQ(entry.k3, 0.3);
    EXPECT_EQ(entry.p1, 0.004);
    EXPECT_EQ(entry.p2, 0.005);
    EXPECT_EQ(entry.fish_r, 1.5);
}

// Sends one value text through the whole reader and returns the double it became. -12345 stands
// for a failed read or a wrong number of entries; no case expects it, so it cannot pass for a
// result.
double readK1(const std::string& value)
{
    ProfilePointer profile = readBody("focallength: 50\nk1: " + value + "\n");
    if (profile == nullptr || profile->entries.size() != 1) return -12345.0;
    return profile->entries[0].k1;
}

TEST(LensProfileNumbers, DecimalsReadLikeTheCLocale)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double value;
    };
    // Reading takes the longest valid start of the text and ignores the rest: "1,5" stops at the
    // comma and gives 1, "1e" has no exponent digits and gives 1, "0x" gives the 0 before the x.
    // No valid start at all gives 0. Too large a number becomes infinity with its sign, too small
    // a one becomes 0.
    const Case cases[] = {
        {"0.5", 0.5},
        {"  -1.5e-05", -1.5e-05},
        {"+2", 2.0},
        {"1,5", 1.0},
        {".25", 0.25},
        {"7.", 7.0},
        {"3.25xyz", 3.25},
        {"1e", 1.0},
        {"2E+2", 200.0},
        {"abc", 0.0},
        {"", 0.0},
        {"-", 0.0},
        {"+-1", 0.0},
        {"--1", 0.0},
        {"0x10", 16.0},
        {"0x", 0.0},
        {"0xg", 0.0},
        {"1e999", infinity},
        {"-1e999", -infinity},
        {"1e-999", 0.0},
        {"0.000000000000000000001e-400", 0.0},
        {"inf", infinity},
    };
    for (const Case& c : cases) EXPECT_EQ(readK1(c.text), c.value) << '"' << c.text << '"';
    // NaN is not equal to itself, so it cannot stand in the table, which compares with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(readK1("nan")));
}

TEST(LensProfileNumbers, IntegersReadLikeAtoiAndStayInRange)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Digits are read up to the first other character, so "12.9" gives 12. Values beyond 32 bits
    // stop at the nearest limit instead of wrapping round. The lowest value is written as a
    // subtraction because 2147483648 does not fit in a 32-bit int.
    const Case cases[] = {
        {"6000", 6000},
        {"  -7", -7},
        {"+12", 12},
        {"12.9", 12},
        {"4000px", 4000},
        {"x", 0},
        {"", 0},
        {"2147483647", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        ProfilePointer profile = readBody(std::string("xresolution: ") + c.text + "\n");
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->xresolution, c.value) << '"' << c.text << '"';
    }
}

// A locale with a decimal comma must not change how "." reads.
TEST(LensProfileNumbers, DecimalPointIgnoresTheLocale)
{
    // The name is copied into a string because a later setlocale call may overwrite the text that
    // the returned pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* chosen = nullptr;
    // Locale names differ between systems, so several spellings are tried. A failed setlocale
    // leaves the current locale as it was, which is why the skip below has nothing to restore.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
    const bool comma = std::localeconv()->decimal_point[0] == ',';
    const double k1 = readK1("0.75");
    ProfilePointer profile = readBody("pixelsize: 0.0045\n");
    // The locale belongs to the whole process. It is put back before the first ASSERT, since a
    // failed one returns at once and would leave the decimal comma set for the tests that follow.
    std::setlocale(LC_ALL, previous.c_str());
    // If the chosen locale used a point, the two values would prove nothing, so that counts as a
    // failure.
    ASSERT_TRUE(comma) << chosen;
    EXPECT_EQ(k1, 0.75);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->pixelsize, 0.0045);
}

TEST(LensProfileEntries, ValuesBeforeTheFirstFocalLengthBelongToTheFirstEntry)
{
    // k1 and xc wait for the first focal length and join k2 in the entry for 24. The entry for 70
    // starts from zeros and inherits nothing.
    ProfilePointer profile = readBody("k1: -0.1\nxc: 0.02\nfocallength: 24\nk2: 0.03\nfocallength: 70\n");
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(focalLengths(*profile), (std::vector<double>{24.0, 70.0}));
    EXPECT_EQ(profile->entries[0].k1, -0.1);
    EXPECT_EQ(profile->entries[0].xc, 0.02);
    EXPECT_EQ(profile->entries[0].k2, 0.03);
    EXPECT_EQ(profile->entries[1].k1, 0.0);
    EXPECT_EQ(profile->entries[1].k2, 0.0);
}

TEST(LensProfileEntries, NegativeOrEndlessFocalLengthsCarryTheirValuesOver)
{
    // A refused focal length makes no entry, and the k2 after it waits for the next accepted one,
    // here 50. -0.001 shows that the bound lies right at zero; zero itself is accepted.
    for (const char* refused : {"-5", "nan", "inf", "-0.001"}) {
        ProfilePointer profile =
            readBody(std::string("focallength: ") + refused + "\nk2: 0.125\nfocallength: 50\nk1: 0.5\n");
        ASSERT_NE(profile, nullptr);
        ASSERT_EQ(focalLengths(*profile), (std::vector<double>{50.0})) << refused;
        EXPECT_EQ(profile->entries[0].k2, 0.125) << refused;
        EXPECT_EQ(profile->entries[0].k1, 0.5) << refused;
    }
}

TEST(LensProfileEntries, ANonNumericFocalLengthIsZero)
{
    ProfilePointer profile = readBody("focallength: wide\nk1: 0.25\n");
    ASSERT_NE(profile, nullptr);
    // "wide" has no number at its start and so reads as 0, which is a valid focal length. The
    // entry is kept, not refused.
    ASSERT_EQ(focalLengths(*profile), (std::vector<double>{0.0}));
    EXPECT_EQ(profile->entries[0].k1, 0.25);
}

TEST(LensProfileEntries, ALaterDuplicateReplacesTheWholeEntry)
{
    ProfilePointer profile = readBody("focallength: 35\nk1: 0.1\nk2: 0.2\nfish_r: 3\n"
                                      "focallength: 50\nk1: 0.7\n"
                                      "focallength: 35\nk1: 0.4\n");
    ASSERT_NE(profile, nullptr);
    // The second 35 does not add an entry, and its k1 of 0.4 is not merged into the old values: k2
    // and fish_r fall back to 0. The entry for 50 in between is untouched.
    ASSERT_EQ(focalLengths(*profile), (std::vector<double>{35.0, 50.0}));
    EXPECT_EQ(profile->entries[0].k1, 0.4);
    EXPECT_EQ(profile->entries[0].k2, 0.0);
    EXPECT_EQ(profile->entries[0].fish_r, 0.0);
    EXPECT_EQ(profile->entries[1].k1, 0.7);
}

TEST(LensProfileEntries, EntriesComeOutAscending)
{
    ProfilePointer profile =
        readBody("focallength: 70\nk1: 7\nfocallength: 24\nk1: 2\nfocallength: 35\nk1: 3\nfocallength: 0\n");
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(focalLengths(*profile), (std::vector<double>{0.0, 24.0, 35.0, 70.0}));
    // The coefficients must move together with their focal length. Each k1 is the first digit of
    // its own length, so a mix-up would show.
    EXPECT_EQ(profile->entries[1].k1, 2.0);
    EXPECT_EQ(profile->entries[2].k1, 3.0);
    EXPECT_EQ(profile->entries[3].k1, 7.0);
}

// Many focal lengths in shuffled order with repeats come out as inserting them one by one gives.
TEST(LensProfileEntries, ManyFocalLengthsSortAsSingleInsertionsDo)
{
    std::string body;
    LensProfile expected{};
    for (int i = 0; i < 4000; ++i) {
        LensProfileEntry entry{};
        // 7919 and 1500 share no factor, so 1500 steps in a row visit each remainder once in
        // scattered order; i = 1 gives 419 / 4 = 104.75. 4000 steps therefore give 1500 different
        // lengths, each seen two or three times. Quarters are exact both in binary and in the six
        // decimals of to_string, so text and double agree.
        entry.focallength = static_cast<double>((i * 7919) % 1500) / 4.0;
        // k1 records which round wrote the entry, so the comparison also shows that the last
        // repeat won.
        entry.k1 = i;
        insertEntry(expected, entry);
        body += "focallength: " + std::to_string(entry.focallength) + "\nk1: " + std::to_string(i) + "\n";
    }
    ProfilePointer profile = readBody(body);
    ASSERT_NE(profile, nullptr);
    // Stops here when the counts differ, because the loop below indexes both lists by the same i.
    ASSERT_EQ(profile->entries.size(), expected.entries.size());
    for (std::size_t i = 0; i < expected.entries.size(); ++i) {
        EXPECT_EQ(profile->entries[i].focallength, expected.entries[i].focallength) << i;
        EXPECT_EQ(profile->entries[i].k1, expected.entries[i].k1) << i;
    }
}

// The first number that is not finite is remembered with its line and key; line 1 is the magic
// line, a continuation piece shares the line of its start, and CR LF ends a line once.
TEST(LensProfileNumbers, TheFirstNumberThatIsNotFiniteIsPlaced)
{
    struct Case {
        const char* name;
        std::string body;
        std::int64_t line;
        const char* key;
    };
    const Case cases[] = {
        {"all finite", "focallength: 35\nk1: 1e300\npixelsize: 0.005\n", 0, ""},
        {"nan coefficient", "focallength: 35\nk1: nan\n", 3, "k1"},
        {"infinite focal length", "focallength: inf\n", 2, "focallength"},
        {"overflowing pixel size", "camera: x\r\n\r\npixelsize: 1e400\n", 4, "pixelsize"},
        {"first of two", "focallength: 35\nfish_r: -inf\nk3: nan\n", 3, "fish_r"},
        {"after a long line", std::string(1500, 'x') + "\np2: NaN # broken\n", 3, "p2"},
        {"in a continuation", "camera: " + std::string(1100, 'y') + "\nxc: inf\n", 3, "xc"},
        {"not a key", "k1:nan\n k2: inf\n", 0, ""},
    };
    for (const Case& c : cases) {
        ProfilePointer profile = readBody(c.body);
        ASSERT_NE(profile, nullptr) << c.name;
        EXPECT_EQ(profile->nonFiniteLine, c.line) << c.name;
        EXPECT_EQ(profile->nonFiniteKey, c.key) << c.name;
    }
}

TEST(LensProfileEntries, InsertEntryReportsAddedAndReplaced)
{
    // Works on a plain LensProfile without the reader. The second and third lengths go before and
    // after the first, and the last call meets 50 in the middle, so the replacement has to find it
    // among its neighbours.
    LensProfile profile{};
    LensProfileEntry entry{};
    entry.focallength = 50.0;
    entry.k1 = 1.0;
    EXPECT_EQ(insertEntry(profile, entry), entryAdded);
    entry.focallength = 20.0;
    EXPECT_EQ(insertEntry(profile, entry), entryAdded);
    entry.focallength = 90.0;
    EXPECT_EQ(insertEntry(profile, entry), entryAdded);
    entry.focallength = 50.0;
    entry.k1 = 2.0;
    EXPECT_EQ(insertEntry(profile, entry), entryReplaced);
    ASSERT_EQ(focalLengths(profile), (std::vector<double>{20.0, 50.0, 90.0}));
    EXPECT_EQ(profile.entries[1].k1, 2.0);
}

// Lines are read in pieces of 1023 bytes; each continuation is a line of its own.
TEST(LensProfileLongLines, ContinuationsAreLinesOfTheirOwn)
{
    struct Case {
        const char* name;
        std::string line;
        double k1;
    };
    // Exactly one full piece, so whatever is appended begins a continuation.
    const std::string filler(1023, '-');
    // The lengths are chosen to put the break at an exact byte. 1020 dashes and "k1:" fill a
    // piece, leaving " 0.75" without a key. "k1: 0.5" and 1016 zeros fill one too, so the 9 falls
    // into the next piece. "k1: 0.125" and 1014 blanks end right at the limit.
    const Case cases[] = {
        {"key at the start of the continuation", filler + "k1: 0.25", 0.25},
        {"comment does not reach the continuation", "# " + std::string(1021, 'c') + "k1: 0.5", 0.5},
        {"key across the break", std::string(1020, '-') + "k1: 0.75", 0.0},
        {"line of exactly 1023 bytes", "k1: 0.125" + std::string(1014, ' '), 0.125},
        {"value cut by the break", "k1: 0.5" + std::string(1016, '0') + "9", 0.5},
        {"two continuations", filler + filler + "k1: 2", 2.0},
    };
    for (const Case& c : cases) {
        // The focal length has a line of its own, so the tested line starts at the first byte of a
        // new piece.
        ProfilePointer profile = readBody("focallength: 50\n" + c.line + "\n");
        ASSERT_NE(profile, nullptr);
        ASSERT_EQ(profile->entries.size(), 1u) << c.name;
        EXPECT_EQ(profile->entries[0].k1, c.k1) << c.name;
    }
}

TEST(LensProfileLongLines, LongTextValueIsCutAndItsContinuationIgnored)
{
    // The line has 1508 bytes: the first piece holds 1015 letters of the value, more than the text
    // limit, and the other 485 form a line without a key. They are neither added to camera nor in
    // the way of lens.
    ProfilePointer profile = readBody("camera: " + std::string(1500, 'a') + "\nlens: L\n");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(std::string(profile->camera), std::string(profileTextLimit, 'a'));
    EXPECT_STREQ(profile->lens, "L");
}

// Gives a test its own scratch folder and a way to put files into it.
class LensProfileFiles : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        // The name is UTF-8, so it is turned into a u8string first; from a plain string, path
        // would read the bytes in the system's own narrow encoding, which on Windows need not be
        // UTF-8. The path is returned as UTF-8 again for readLensProfile.
        const std::filesystem::path path = directory_ / std::u8string(name.begin(), name.end());
        // Binary mode keeps the line ends exactly as given. The stream is a temporary, so the file
        // is closed at the end of this statement, before a caller reads it.
        std::ofstream(path, std::ios::binary) << text;
        const std::u8string utf8 = path.u8string();
        return std::string(utf8.begin(), utf8.end());
    }

    const test_support::ScratchFolder folder_;
    // Must stay below folder_: members are initialised in the order of their declaration, and this
    // one refers to the path that folder_ gives out.
    const std::filesystem::path& directory_ = folder_.path();
};

TEST_F(LensProfileFiles, ReadsAFileUnderAUtf8Name)
{
    // The literal is split after \xBC because b and e are hex digits and would be taken into the
    // escape.
    const std::string path = write("Objektiv \xC3\xBC" "ber 24-70.mrd", "# MRD\r\nfocallength: 24\r\nk1: -0.05\r\n");
    ProfilePointer profile(readLensProfile(path.c_str()));
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(focalLengths(*profile), (std::vector<double>{24.0}));
    EXPECT_EQ(profile->entries[0].k1, -0.05);
}

TEST_F(LensProfileFiles, FilesThatAreNoProfileGiveNothing)
{
    EXPECT_EQ(readLensProfile((directory_ / "missing.mrd").string().c_str()), nullptr);
    // Some systems let a folder be opened like a file and fail only at the first read, so this is
    // a different path from the missing file above.
    EXPECT_EQ(readLensProfile(directory_.string().c_str()), nullptr);
    EXPECT_EQ(readLensProfile(write("empty.mrd", "").c_str()), nullptr);
    EXPECT_EQ(readLensProfile(write("wrong.mrd", "MRD\nfocallength: 5\n").c_str()), nullptr);
    EXPECT_EQ(readLensProfile(nullptr), nullptr);
}

TEST(LensProfileExamples, BothExamplesRead)
{
    const std::filesystem::path examples = MARIDEX_EXAMPLES_DIR;
    ProfilePointer fixed(readLensProfile((examples / "fixed-lens.mrd").string().c_str()));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->entries.size(), 1u);
    EXPECT_NE(std::string(fixed->lens), "");
    EXPECT_EQ(fixed->unit, profileUnitHalfLongestSide);
    EXPECT_EQ(fixed->model, profileModelDistortion);
    // 0 means that no number in the file was infinite or NaN.
    EXPECT_EQ(fixed->nonFiniteLine, 0);
    ProfilePointer zoom(readLensProfile((examples / "zoom-lens.mrd").string().c_str()));
    ASSERT_NE(zoom, nullptr);
    EXPECT_GE(zoom->entries.size(), 3u);
    EXPECT_EQ(zoom->unit, profileUnitMillimetre);
    EXPECT_EQ(zoom->model, profileModelDistortion);
    EXPECT_EQ(zoom->nonFiniteLine, 0);
    EXPECT_GT(zoom->pixelsize, 0.0);
    EXPECT_GT(zoom->xresolution, 0);
    EXPECT_GT(zoom->yresolution, 0);
    // The worked example of the format guide.
    const ProfileSelection at42 = interpolateProfile(*zoom, 42.0);
    // The values are looked at only once the result says that there are some.
    ASSERT_EQ(at42.result, selectionValues);
    // Interpolation rounds, so this is the one comparison with a tolerance. It is about 2e-11 of
    // the value, which leaves room for rounding but not for changed numbers in the example file.
    EXPECT_NEAR(at42.values.k1, -4.572e-5, 1e-15);
}

}  // namespace
}  // namespace maridex
