// The lens database's entries in our model: exact conversions of the odd polynomials, fits of
// the others with their residual, the change of sensor, the interpolation by focal length, and
// the XML reader. Real entries come from the shared data folder and skip when it is absent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exif/exif_parser.h"
#include "profiles/database_profile.h"
#include "profiles/lens_conversion.h"
#include "profiles/lens_profile.h"
#include "profiles/lens_database.h"

#ifndef MARIDEX_SHARED_DATA_DIR
#define MARIDEX_SHARED_DATA_DIR ""
#endif

namespace maridex {
namespace {

const std::filesystem::path sharedData = MARIDEX_SHARED_DATA_DIR;

// One usable line of the extract. A row whose aspect cell is empty keeps the 1.5 set here, while
// numeric cells left empty become 0 through number().
struct ExtractRow {
    int lens = 0;
    std::string maker;
    std::string model;
    double crop = 0.0;
    double aspect = 1.5;
    DatabaseDistortion distortion;
};

// Splits at tabs and keeps empty cells, since a cell's position is what ties it to its column. An
// empty line gives no cells at all.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream stream(line);
    while (std::getline(stream, cell, '\t'))
        cells.push_back(cell);
    // getline reports no last cell when the line ends in a tab, so "a\tb\t" would give two cells
    // instead of three. Without this, a row with an empty last column would look shorter than the
    // header and be dropped by extractRows.
    if (!line.empty() && line.back() == '\t')
        cells.emplace_back();
    return cells;
}

// An empty cell means the coefficient is absent and counts as 0. Text that does not start with a
// number makes std::stod throw, which fails the test that reads the extract.
double number(const std::string& text) { return text.empty() ? 0.0 : std::stod(text); }

// The rows of the extract, or none when the shared data folder is absent.
std::vector<ExtractRow> extractRows()
{
    std::ifstream file(sharedData / "lenses" / "lensfun-extract.tsv");
    std::vector<ExtractRow> rows;
    std::string line;
    // An empty folder name would make the path relative to the working directory, so it is ruled
    // out before anything is read. A file that is absent shows up as the failed read of the header
    // line. Both give no rows, and the callers skip on that.
    if (MARIDEX_SHARED_DATA_DIR[0] == '\0' || !std::getline(file, line))
        return rows;
    const std::vector<std::string> header = splitTabs(line);
    // Cells are looked up by header name, so the columns may stand in any order. A name the header
    // lacks makes column.at throw instead of quietly reading another column.
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < header.size(); ++i)
        column[header[i]] = i;
    while (std::getline(file, line)) {
        const std::vector<std::string> cells = splitTabs(line);
        // Short rows are skipped so that every index in the column map is valid for the cells.
        // This must stay ahead of the lookups below, which do not check the index again.
        if (cells.size() < header.size())
            continue;
        const auto cell = [&](const char* name) { return cells[column.at(name)]; };
        ExtractRow row;
        row.lens = std::stoi(cell("lens_no"));
        row.maker = cell("lens_maker");
        row.model = cell("lens_model");
        row.crop = number(cell("calib_cropfactor"));
        const std::string aspect = cell("calib_aspect_ratio_db");
        // The ratio is written as two numbers around a colon: "4:3" becomes 4.0 / 3.0, about
        // 1.333, longer side first.
        if (!aspect.empty()) {
            const std::size_t colon = aspect.find(':');
            row.aspect = std::stod(aspect.substr(0, colon)) / std::stod(aspect.substr(colon + 1));
        }
        const std::string model = cell("distortion_model");
        // Any name other than poly3 and poly5 is taken as ptlens, and that choice also decides
        // which columns are read below.
        row.distortion.model = model == "poly3" ? DatabaseModel::poly3
                               : model == "poly5" ? DatabaseModel::poly5
                                                  : DatabaseModel::ptlens;
        row.distortion.focal = number(cell("focal_mm"));
        if (row.distortion.model == DatabaseModel::ptlens) {
            row.distortion.a = number(cell("a"));
            row.distortion.b = number(cell("b"));
            row.distortion.c = number(cell("c"));
        } else {
            // The poly models carry their coefficients as k1 and k2, stored here in a and b, where
            // databaseFormula expects them. An empty k2 cell becomes 0, and the poly3 formula does
            // not use b.
            row.distortion.a = number(cell("k1"));
            row.distortion.b = number(cell("k2"));
        }
        rows.push_back(row);
    }
    return rows;
}

// The database's mapping written out from the formulas, independent of radialPolynomial.
double databaseFormula(const DatabaseDistortion& d, double ru)
{
    // Poly3 and ptlens are normalised so that radius 1 maps to itself: for ptlens the sum at ru =
    // 1 is a + b + c + 1 - a - b - c = 1. Poly5 has no such correction and gives 1 + a + b there.
    switch (d.model) {
    case DatabaseModel::poly3:
        return ru * (1.0 - d.a + d.a * ru * ru);
    case DatabaseModel::poly5:
        return ru * (1.0 + d.a * ru * ru + d.b * ru * ru * ru * ru);
    case DatabaseModel::ptlens:
        return ru * (d.a * ru * ru * ru + d.b * ru * ru + d.c * ru + 1.0 - d.a - d.b - d.c);
    }
    // Reached only by a model value outside the three cases above.
    return 0.0;
}

// Pixel distance from the centre to the database's radius, through millimetres on the sensors:
// the photograph's pixel pitch from its diagonal, the calibration's unit as half its shorter side.
double databaseUnitsOfPixels(const ConversionFrame& frame, double pixels)
{
    // Crop factors are ratios of diagonals to the 36 x 24 mm frame, whose diagonal is about 43.27
    // mm. Dividing by a crop factor gives the diagonal of that sensor.
    const double fullFrameDiagonal = std::hypot(36.0, 24.0);
    // One is taken off width and height because distances run between pixel centres: the first and
    // last of 4000 columns are 3999 pitches apart. The conversion has to count the same way, or
    // the comparisons in pixels drift apart.
    const double pitch = fullFrameDiagonal / frame.photoCrop /
                         std::hypot(frame.width - 1.0, frame.height - 1.0);
    const double calibrationDiagonal = fullFrameDiagonal / frame.calibrationCrop;
    // With shorter side s and aspect r the diagonal is s times the root of r * r + 1. For crop 1
    // and aspect 1.5 that is 43.27 / 1.803 = 24 mm, so the unit is 12 mm.
    const double halfShorter = calibrationDiagonal / std::sqrt(frame.calibrationAspect * frame.calibrationAspect + 1.0) / 2.0;
    return pixels * pitch / halfShorter;
}

// The largest difference in pixels between our converted mapping and the database's, at radii
// off the conversion's own sampling grid, out to the photograph's corner.
double largestDifferencePixels(const ConvertedDistortion& converted, const DatabaseDistortion& d,
                               const ConversionFrame& frame, double* largestRelative = nullptr)
{
    // convertedRadius takes and returns radii in halves of the longer side, so 4000 pixels give a
    // unit of 1999.5. The portrait frames in the tests rely on the maximum here.
    const double halfLonger = (std::max(frame.width, frame.height) - 1.0) / 2.0;
    const double cornerPixels = std::hypot(frame.width - 1.0, frame.height - 1.0) / 2.0;
    double largest = 0.0;
    double relative = 0.0;
    // Starting at 1 keeps the centre out, where the division by ru below would be 0 / 0. Step 997
    // lands on the corner itself.
    for (int i = 1; i <= 997; ++i) {
        const double pixels = cornerPixels * i / 997.0;
        const double ours = convertedRadius(converted, pixels / halfLonger) * halfLonger;
        const double ru = databaseUnitsOfPixels(frame, pixels);
        // The formula's result over ru is a pure magnification, so multiplying it by the pixel
        // radius gives pixels without converting the database's unit back.
        const double theirs = databaseFormula(d, ru) / ru * pixels;
        largest = std::max(largest, std::fabs(ours - theirs));
        // The relative figure suits the exact conversions, where the error is rounding and grows
        // with the radius. The absolute one is compared with the reported residual, which is in
        // pixels.
        relative = std::max(relative, std::fabs(ours - theirs) / theirs);
    }
    if (largestRelative != nullptr)
        *largestRelative = relative;
    return largest;
}

TEST(LensConversion, EveryRealEntryConvertsExactlyOrWithinItsReportedResidual)
{
    const std::vector<ExtractRow> rows = extractRows();
    if (rows.empty())
        GTEST_SKIP() << "no shared data";
    // These count conversions, not lenses: a row adds two, one per frame. They are checked at the
    // end so that an extract lacking one of the kinds cannot pass with that branch untested.
    std::map<DatabaseModel, int> exact;
    int fitted = 0;
    // The second frame's corner lies row.crop times as far from the centre in millimetres as the
    // first's, so the conversions are also tried well outside the calibrated sensor when the crop
    // is large.
    for (const ExtractRow& row : rows) {
        // Taken on the calibration camera and on a full-frame one, landscape and portrait.
        for (const ConversionFrame frame : {ConversionFrame{row.crop, row.aspect, row.crop, 4000, 3000},
                                            ConversionFrame{row.crop, row.aspect, 1.0, 3000, 4500}}) {
            SCOPED_TRACE(row.model + " at " + std::to_string(row.distortion.focal) + " mm, photo crop " +
                         std::to_string(frame.photoCrop));
            // The conversion goes through radialPolynomial while the comparison uses the formulas
            // written out above, so a mistake in the polynomial's coefficients shows as a
            // difference instead of cancelling out.
            const ConvertedDistortion converted = convertDistortion(radialPolynomial(row.distortion), frame);
            double relative = 0.0;
            const double difference = largestDifferencePixels(converted, row.distortion, frame, &relative);
            // Poly3 and poly5 contain just odd powers of the radius. In ptlens, a belongs to the
            // fourth power and c to the second, so both must be 0 for the odd model to reproduce
            // it; b belongs to the cube and does no harm.
            const bool oddOnly = row.distortion.model != DatabaseModel::ptlens ||
                                 (row.distortion.a == 0.0 && row.distortion.c == 0.0);
            EXPECT_EQ(converted.exact, oddOnly);
            if (oddOnly) {
                // An exact conversion is pure algebra on the coefficients, so what remains is
                // rounding. The bound is relative because the radii run to thousands of pixels.
                EXPECT_LE(relative, 1e-9);
                EXPECT_TRUE(converted.accepted);
                ++exact[row.distortion.model];
            } else {
                EXPECT_GT(converted.residualPixels, 0.0);
                // The radii compared here differ from those the conversion sampled and may fall
                // nearer to a peak of the error. One percent, plus a little for rounding, allows
                // for that.
                EXPECT_LE(difference, converted.residualPixels * 1.01 + 1e-9);
                // The limit is inclusive: a residual of exactly 0.5 pixels is still accepted.
                EXPECT_EQ(converted.accepted, converted.residualPixels <= 0.5);
                ++fitted;
            }
        }
    }
    // Real poly3 and poly5 lenses and ptlens entries without their even terms, all exact.
    EXPECT_GT(exact[DatabaseModel::poly3], 0);
    // Indexing the map creates a zero count for a model that did not occur, so the check fails
    // cleanly.
    EXPECT_GT(exact[DatabaseModel::poly5], 0);
    EXPECT_GT(exact[DatabaseModel::ptlens], 0);
    EXPECT_GT(fitted, 0);
}

TEST(LensConversion, Poly5TermsScaleWithTheUnitAndPoly3CarriesItsLinearTermInTheScale)
{
    // 4000 x 3000 on the calibration sensor of aspect 4:3: our unit is half of 3999, the
    // database's half of 2999 times the diagonal ratio, i.e. f = 3999/2999 · ... exactly as below.
    const ConversionFrame frame{4.63, 4.0 / 3.0, 4.63, 4000, 3000};
    const double f = databaseUnitsPerOurUnit(frame);
    // Both crops are 4.63 and cancel out. The root of (4/3)² + 1 is 5/3, which turns the diagonal
    // into the shorter side, so f comes to about 1.3334.
    EXPECT_NEAR(f, 3999.0 / std::hypot(3999.0, 2999.0) * (5.0 / 3.0), 1e-15);

    const ConvertedDistortion poly5 =
        convertDistortion(radialPolynomial({6.1, DatabaseModel::poly5, -0.030571633, 0.004658548, 0.0}), frame);
    EXPECT_TRUE(poly5.exact);
    EXPECT_DOUBLE_EQ(poly5.scale, 1.0);
    // Putting ru = f * r into the formula and dividing by f leaves r * (1 + a f² r² + b f⁴ r⁴).
    // The cubic term therefore gains f squared, the fifth-power term f to the fourth, and the
    // linear term stays 1.
    EXPECT_NEAR(poly5.k1, -0.030571633 * f * f, 1e-15);
    EXPECT_NEAR(poly5.k2, 0.004658548 * f * f * f * f, 1e-15);
    EXPECT_EQ(poly5.k3, 0.0);

    const ConvertedDistortion poly3 =
        convertDistortion(radialPolynomial({70.0, DatabaseModel::poly3, -0.006408, 0.0, 0.0}), frame);
    EXPECT_TRUE(poly3.exact);
    // The linear coefficient of poly3 is 1 - a, here 1.006408. Measuring the radius in a unit
    // 1.006408 times smaller makes it 1, and the scale holds the inverse of that factor.
    EXPECT_DOUBLE_EQ(poly3.scale, 1.0 / (1.0 + 0.006408));
    // The cube of the rescaled radius brings in 1.006408 to the third power, which has to be
    // divided out of k1 again.
    EXPECT_NEAR(poly3.k1, -0.006408 * f * f / std::pow(1.0 + 0.006408, 3.0), 1e-15);
}

TEST(LensConversion, AFitAboveHalfAPixelIsRefusedWithItsFigure)
{
    // A strong even term cannot be followed by odd powers over a large photograph.
    const DatabaseDistortion strong{20.0, DatabaseModel::ptlens, 0.0, 0.0, 0.08};
    // Crops and aspects agree between photograph and calibration, so the corner lies at about
    // 1.803 database units, and the refusal comes from the curve's shape and the photograph's size
    // alone.
    const ConversionFrame frame{1.0, 1.5, 1.0, 6000, 4000};
    const ConvertedDistortion converted = convertDistortion(radialPolynomial(strong), frame);
    EXPECT_FALSE(converted.exact);
    EXPECT_FALSE(converted.accepted);
    EXPECT_GT(converted.residualPixels, 0.5);
    // Checked from both sides, unlike the real entries: a residual reported far too large would
    // also fail here.
    EXPECT_NEAR(largestDifferencePixels(converted, strong, frame), converted.residualPixels,
                converted.residualPixels * 0.01);
    // The same lens on a small photograph is within the limit.
    const ConvertedDistortion small = convertDistortion(radialPolynomial(strong), ConversionFrame{1.0, 1.5, 1.0, 300, 200});
    // The curve is the same relative to the picture, but the limit is in pixels. With 299 pixel
    // steps across instead of 5999, an equal share of the picture is about a twentieth as many
    // pixels.
    EXPECT_TRUE(small.accepted);
    EXPECT_LT(small.residualPixels, converted.residualPixels);
}

TEST(LensConversion, InterpolationByFocalLengthIsLinearBetweenNeighboursAndRefusesFarOutside)
{
    const std::vector<DatabaseDistortion> entries = {
        {10.9, DatabaseModel::ptlens, 0.005042, -0.008641, 0.0},
        {15.1, DatabaseModel::ptlens, 0.0, 0.002124, 0.0},
        {21.7, DatabaseModel::ptlens, 0.0, 0.001727, 0.0},
    };
    RadialPolynomial blend;
    std::string error;
    ASSERT_TRUE(interpolateDistortion(entries, 14.1, blend, error)) << error;
    // The weight of the lower entry: 1.0 / 4.2, about 0.238, as 14.1 lies closer to 15.1. The
    // entry at 15.1 gets the remaining 0.762.
    const double t = (15.1 - 14.1) / (15.1 - 10.9);
    for (const double ru : {0.3, 0.8, 1.25}) {
        const double expected = (1.0 - t) * databaseFormula(entries[1], ru) + t * databaseFormula(entries[0], ru);
        EXPECT_NEAR(databaseRadius(blend, ru), expected, 1e-15);
    }
    ASSERT_TRUE(interpolateDistortion(entries, 15.1, blend, error));
    // Compared for equality, not nearness: at an entry's own focal length no trace of a neighbour
    // may be mixed in.
    EXPECT_EQ(databaseRadius(blend, 0.7), databaseRadius(radialPolynomial(entries[1]), 0.7));
    // Within 1 % below the first entry takes it; further out is refused with the range.
    ASSERT_TRUE(interpolateDistortion(entries, 10.85, blend, error));
    // 10.85 is about 0.5 % below 10.9, inside the tolerance, and gives the first entry unchanged
    // instead of extrapolating the line through the first two.
    EXPECT_EQ(databaseRadius(blend, 0.7), databaseRadius(radialPolynomial(entries[0]), 0.7));
    EXPECT_FALSE(interpolateDistortion(entries, 9.0, blend, error));
    // 9.0 is about 17 % too short. The message names the first and last focal lengths so that a
    // user can see what the lens covers.
    EXPECT_NE(error.find("10.9 to 21.7"), std::string::npos) << error;
    // A photograph without a focal length arrives as 0, as sampleFacts leaves it, and must be
    // refused in the same way.
    EXPECT_FALSE(interpolateDistortion(entries, 0.0, blend, error));
}

// Make, model and focal length of a sample photograph.
struct SampleFacts {
    std::string make;
    std::string model;
    double focal = 0.0;
};

// Returns false for a file that is missing, empty or not accepted by the parser. A tag that is
// absent does not make it fail: its field keeps its initial value, so callers have to check the
// facts themselves.
bool sampleFacts(const std::filesystem::path& path, SampleFacts& facts)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    ExifParser* parser = createExifParser(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr);
    if (parser == nullptr)
        return false;
    for (const ExifTag* tag = parser->mainTags; tag != nullptr; tag = tag->next) {
        // Assigning a null pointer to a std::string is undefined, hence the check first. The
        // assignment copies the text, so facts stays valid after the parser is freed below.
        if (tag->tag == exifTagMake && tagText(tag) != nullptr)
            facts.make = tagText(tag);
        if (tag->tag == exifTagModel && tagText(tag) != nullptr)
            facts.model = tagText(tag);
    }
    // The focal length is looked for in a separate tag list from make and model, so both lists
    // have to be walked before the parser is freed.
    for (const ExifTag* tag = parser->exifTags; tag != nullptr; tag = tag->next)
        if (tag->tag == exifTagFocalLength)
            tagNumber(tag, 0, &facts.focal);
    freeExifParser(parser);
    return true;
}

TEST(LensConversion, TheFz30SampleGetsTheBlendOfItsNeighbouringEntriesWithinTheReportedResidual)
{
    const std::vector<ExtractRow> rows = extractRows();
    SampleFacts facts;
    if (rows.empty() || !sampleFacts(sharedData / "exif" / "jpeg" / "Panasonic_DMC-FZ30.jpg", facts))
        GTEST_SKIP() << "no shared data";
    ASSERT_EQ(facts.make, "Panasonic");
    ASSERT_EQ(facts.model, "DMC-FZ30");
    ASSERT_DOUBLE_EQ(facts.focal, 14.1);
    std::vector<DatabaseDistortion> entries;
    double crop = 0.0;
    double aspect = 0.0;
    for (const ExtractRow& row : rows) {
        // Crop and aspect are overwritten by each matching row, so this relies on all rows of one
        // lens agreeing on them.
        if (row.lens == 1) {
            entries.push_back(row.distortion);
            crop = row.crop;
            aspect = row.aspect;
        }
    }
    ASSERT_EQ(entries.size(), 10u);
    RadialPolynomial blend;
    std::string error;
    ASSERT_TRUE(interpolateDistortion(entries, facts.focal, blend, error)) << error;
    // The entries around 14.1 mm, written out independently.
    const DatabaseDistortion* low = nullptr;
    const DatabaseDistortion* high = nullptr;
    for (const DatabaseDistortion& entry : entries) {
        // Comparing doubles for equality works because the extract's decimal text and the literal
        // are converted to the same nearest value.
        if (entry.focal == 10.9)
            low = &entry;
        if (entry.focal == 15.1)
            high = &entry;
    }
    ASSERT_TRUE(low != nullptr && high != nullptr);
    const double t = (15.1 - 14.1) / (15.1 - 10.9);
    // The ptlens formula is linear in a, b and c, so mixing the coefficients gives the same curve
    // as mixing the two radii.
    const DatabaseDistortion mixed{14.1, DatabaseModel::ptlens, (1 - t) * high->a + t * low->a,
                                   (1 - t) * high->b + t * low->b, (1 - t) * high->c + t * low->c};
    for (const ConversionFrame frame : {ConversionFrame{crop, aspect, crop, 4000, 3000},
                                        ConversionFrame{crop, aspect, crop, 100, 75}}) {
        const ConvertedDistortion converted = convertDistortion(blend, frame);
        EXPECT_FALSE(converted.exact);
        EXPECT_TRUE(converted.accepted) << converted.residualPixels;
        EXPECT_GT(converted.residualPixels, 0.0);
        EXPECT_LT(converted.residualPixels, 0.5);
        EXPECT_LE(largestDifferencePixels(converted, mixed, frame), converted.residualPixels * 1.01 + 1e-9);
    }
}

// The entries are deliberately out of focal order, 12 before 6, and stand among things the reader
// has to pass over: a distortion of model "none", a tca element, names with a lang attribute and a
// lens with no calibration.
constexpr const char* fixtureXml = R"(<lensdatabase version="1">
    <mount><name>Test mount</name></mount>
    <camera>
        <maker>Testa</maker>
        <maker lang="de">Testa DE</maker>
        <model>Compact 9</model>
        <mount>testCompact9</mount>
        <cropfactor>5.5</cropfactor>
    </camera>
    <lens>
        <maker>Testa</maker>
        <model>Compact 9 lens</model>
        <model lang="en">Compact 9 lens (English)</model>
        <mount>testCompact9</mount>
        <cropfactor>5.5</cropfactor>
        <aspect-ratio>4:3</aspect-ratio>
        <calibration>
            <distortion model="ptlens" focal="12" a="0" b="0.002" c="0"/>
            <distortion model="poly3" focal="6" k1="-0.01"/>
            <distortion model="none" focal="9"/>
            <tca model="linear" focal="6" kr="1.0" kb="1.0"/>
        </calibration>
    </lens>
    <lens>
        <maker>Testa</maker>
        <model>Uncalibrated</model>
        <mount>testCompact9</mount>
        <cropfactor>1</cropfactor>
    </lens>
</lensdatabase>
)";

TEST(LensDatabase, ReadsCamerasAndLensesWithTheirEntriesInFocalOrder)
{
    LensDatabase database;
    std::string error;
    ASSERT_TRUE(readLensDatabaseXml(fixtureXml, std::strlen(fixtureXml), database, error)) << error;
    ASSERT_EQ(database.cameras.size(), 1u);
    // The maker with a lang attribute comes later in the XML and must not replace the plain one.
    // The lens model is checked for the same thing below.
    EXPECT_EQ(database.cameras[0].maker, "Testa");
    EXPECT_EQ(database.cameras[0].mount, "testCompact9");
    EXPECT_EQ(database.cameras[0].cropFactor, 5.5);
    // The lens without distortion entries is of no use and not kept.
    ASSERT_EQ(database.lenses.size(), 1u);
    const DatabaseLens& lens = database.lenses[0];
    EXPECT_EQ(lens.model, "Compact 9 lens");
    EXPECT_DOUBLE_EQ(lens.aspectRatio, 4.0 / 3.0);
    // Two of the three distortion elements remain, as the "none" entry carries no correction.
    ASSERT_EQ(lens.distortions.size(), 2u);
    // The 6 mm entry comes first although the XML lists it second. Its k1 lands in a, the field
    // the poly3 formula reads.
    EXPECT_EQ(lens.distortions[0].model, DatabaseModel::poly3);
    EXPECT_EQ(lens.distortions[0].a, -0.01);
    EXPECT_EQ(lens.distortions[1].focal, 12.0);
    EXPECT_EQ(lens.distortions[1].b, 0.002);

    // Lookup ignores letter case and runs of spaces, and the camera lookup below also ignores a
    // space at the end.
    EXPECT_EQ(findDatabaseLenses(database, "TESTA", "compact 9  LENS").size(), 1u);
    EXPECT_TRUE(findDatabaseLenses(database, "", "Compact 9 lens (English)").empty());
    EXPECT_NE(findDatabaseCamera(database, "testa ", "COMPACT 9"), nullptr);
}

TEST(LensDatabase, MalformedXmlAndBadNumbersFailWithTheLineAndKeepNothing)
{
    const struct {
        const char* xml;
        const char* fault;
    } cases[] = {
        {"<lensdatabase><camera><model>X</model></camera>", "line 1"},
        {"<lensdatabase>\n<lens><model>L</model><calibration>\n<distortion model=\"poly3\" focal=\"1O\" k1=\"0\"/>"
         "</calibration></lens></lensdatabase>",
         "\"1O\" is not a number at line 3"},
        {"<lensdatabase><lens><model>L</model><cropfactor>1,5</cropfactor></lens></lensdatabase>", "1,5"},
        {"<lensdatabase><lens><model>L</model><calibration><distortion model=\"poly5\" k1=\"0.1\"/>"
         "</calibration></lens></lensdatabase>",
         "no focal length"},
    };
    for (const auto& c : cases) {
        LensDatabase database;
        std::string error;
        EXPECT_FALSE(readLensDatabaseXml(c.xml, std::strlen(c.xml), database, error)) << c.xml;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
        // The first case completes a camera before its document breaks off without the closing
        // tag, so a reader that stored entries as it went would leave that camera behind.
        EXPECT_TRUE(database.lenses.empty() && database.cameras.empty());
    }
}

TEST(LensDatabase, TheInstalledDatabaseHoldsTheExtractsEntriesAsTheyStand)
{
    LensDatabase database;
    std::string error;
    const std::vector<ExtractRow> rows = extractRows();
    if (rows.empty() || !std::filesystem::is_directory(defaultLensDatabaseFolder))
        GTEST_SKIP() << "no shared data or no installed lens database";
    ASSERT_TRUE(readLensDatabaseFolder(defaultLensDatabaseFolder, database, error)) << error;
    for (const ExtractRow& row : rows) {
        SCOPED_TRACE(row.model + " at " + std::to_string(row.distortion.focal));
        bool found = false;
        for (const DatabaseLens* lens : findDatabaseLenses(database, row.maker, row.model)) {
            // Lenses of the same name may be listed for several sensor sizes, so the crop factor
            // picks the one the row came from.
            if (lens->cropFactor != row.crop)
                continue;
            // A row without an aspect in the extract holds 1.5, so the reader has to arrive at
            // that same ratio for a lens that states none.
            EXPECT_DOUBLE_EQ(lens->aspectRatio, row.aspect);
            for (const DatabaseDistortion& entry : lens->distortions) {
                if (entry.focal == row.distortion.focal && entry.model == row.distortion.model) {
                    found = entry.a == row.distortion.a && entry.b == row.distortion.b && entry.c == row.distortion.c;
                }
            }
        }
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(findDatabaseLenses(database, "", "Orvik Nonexistent 12-34mm").empty());
    const DatabaseCamera* camera = findDatabaseCamera(database, "OLYMPUS CORPORATION", "C8080WZ");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->mount, "olympus8080");
}

TEST(DatabaseProfile, AnImportedZoomReadsBackWithEveryConvertedSetExactly)
{
    LensDatabase database;
    std::string error;
    ASSERT_TRUE(readLensDatabaseXml(fixtureXml, std::strlen(fixtureXml), database, error)) << error;
    // A fitted entry beside the two exact ones, with a maker name the header must not repeat.
    DatabaseLens lens = database.lenses[0];
    lens.model = "Testa Compact # 9";
    // Nonzero a and c bring in even powers, so this entry has to be fitted. At 30 mm it follows
    // the others, which keeps the list in focal order.
    lens.distortions.push_back({30.0, DatabaseModel::ptlens, 0.004, -0.01, 0.001});
    DatabaseProfile profile;
    // The zeros stand for the calibration's crop and aspect, which the conversion fills in from
    // the lens, as the next two checks show. The photograph's own crop and size come from the
    // caller.
    ASSERT_TRUE(convertDatabaseLens(lens, ConversionFrame{0.0, 0.0, 5.5, 4000, 3000}, profile, error)) << error;
    EXPECT_EQ(profile.frame.calibrationCrop, 5.5);
    EXPECT_DOUBLE_EQ(profile.frame.calibrationAspect, 4.0 / 3.0);
    const std::string text = databaseProfileText(profile);
    LensProfile* read = readLensProfileFromMemory(text.data(), text.size());
    ASSERT_NE(read, nullptr) << text;
    // "#" would start a comment in the reader: the header text stops before it.
    EXPECT_STREQ(read->lens, "Testa Compact ");
    EXPECT_STREQ(read->camera, "");
    EXPECT_EQ(read->unit, profileUnitHalfLongestSide);
    ASSERT_EQ(read->entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const ConvertedDistortion& converted = profile.entries[i].converted;
        EXPECT_EQ(read->entries[i].focallength, profile.entries[i].focal);
        // Equality requires the text to carry enough digits to restore each double bit for bit.
        // With fewer, a saved profile would differ slightly from the conversion that was checked.
        EXPECT_EQ(read->entries[i].k1, converted.k1);
        EXPECT_EQ(read->entries[i].k2, converted.k2);
        EXPECT_EQ(read->entries[i].k3, converted.k3);
        EXPECT_EQ(read->entries[i].xc, 0.0);
    }
    EXPECT_FALSE(profile.entries[2].converted.exact);
    EXPECT_NE(text.find("#@ lens-maker: Testa\n"), std::string::npos);
    releaseLensProfile(read);
}

TEST(DatabaseProfile, ARefusedEntryFailsTheLensWithItsFocalLengthAndFigure)
{
    DatabaseLens lens;
    lens.maker = "Testa";
    lens.model = "Wide";
    lens.cropFactor = 1.0;
    lens.distortions = {{14.0, DatabaseModel::ptlens, 0.0, 0.0, 0.08}, {20.0, DatabaseModel::poly3, -0.01, 0.0, 0.0}};
    DatabaseProfile profile;
    std::string error;
    EXPECT_FALSE(convertDatabaseLens(lens, ConversionFrame{0.0, 0.0, 1.0, 6000, 4000}, profile, error));
    // The profile has to keep the refused entry for this to work. Cutting the six-decimal text to
    // three characters leaves one decimal, such as 2.7 from 2.712345, so the check does not depend
    // on how many digits the message prints.
    const std::string figure = std::to_string(profile.entries[0].converted.residualPixels).substr(0, 3);
    EXPECT_NE(error.find("more than 0.5 px at 14 mm (" + figure), std::string::npos) << error;
    // The 20 mm entry is poly3 and converts exactly, so the message must not blame it.
    EXPECT_EQ(error.find("20 mm"), std::string::npos) << error;
}

}  // namespace
}  // namespace maridex
