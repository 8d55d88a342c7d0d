/*
 * Reads cameras and lenses from the XML files of the lens database and looks them up by name and
 * crop. Expat calls startElement, characters and endElement, which share one ReadState per
 * document: the depth and scope say where the parser stands, and a camera or lens is collected
 * there until its closing tag. Results reach the caller's database only after the whole document,
 * or the whole folder, has been read without error. Lookups return pointers into the database's
 * vectors, so finish loading before searching: a later append can move the elements.
 */
#include "profiles/lens_database.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace maridex {

namespace {

// A whole number text as a double, "." as the decimal point; false when it is not one.
bool parseNumber(const std::string& text, double& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r'))
        --end;
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (begin < end && *begin == '+')
        ++begin;
    const auto [stop, status] = std::from_chars(begin, end, value);
    // The number must reach the end of the trimmed text and be finite, so "12mm", "inf" and an
    // empty text fail. After a failure value may already have been overwritten, as with 12 from
    // "12mm".
    return status == std::errc() && stop == end && begin < end && std::isfinite(value);
}

// "4:3" or "1.333".
bool parseAspectRatio(const std::string& text, double& value)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        if (!parseNumber(text, value) || !(value > 0.0))
            return false;
        // Both forms yield the longer side over the shorter, at least 1: "2:3" and "3:2" give 1.5,
        // and "0.8" gives 1.25.
        value = value < 1.0 ? 1.0 / value : value;   // portrait written as a fraction
        return true;
    }
    double width = 0.0;
    double height = 0.0;
    if (!parseNumber(text.substr(0, colon), width) || !parseNumber(text.substr(colon + 1), height) ||
        !(width > 0.0) || !(height > 0.0))
        return false;
    value = std::max(width, height) / std::min(width, height);
    return true;
}

// The element whose children are being read. Calibration is entered from lens and returns to lens
// at its closing tag.
enum class Scope { none, camera, lens, calibration };

// All that the expat handlers remember between calls while one document is parsed. The camera and
// lens members are work in progress; they move into read when their element closes.
struct ReadState {
    LensDatabase read;
    Scope scope = Scope::none;
    int depth = 0;            // of the current element below <lensdatabase>
    bool collecting = false;  // text of a kept field is being gathered
    bool translated = false;  // the field carries a lang attribute
    std::string field;
    std::string text;
    DatabaseCamera camera;
    DatabaseLens lens;
    std::string fault;
    XML_Parser parser = nullptr;
};

const char* attribute(const XML_Char** attributes, const char* name)
{
    // Expat passes names and values alternately in one array ended by a null pointer, hence the
    // step of two.
    for (int i = 0; attributes[i] != nullptr; i += 2)
        if (std::strcmp(attributes[i], name) == 0)
            return attributes[i + 1];
    return nullptr;
}

void stop(ReadState& state, const std::string& fault)
{
    // The first fault is kept, since expat may still run a handler after the stop, such as the
    // closing one of an empty element. XML_FALSE makes the stop final, so XML_Parse returns an
    // error and readLensDatabaseXml reports this text.
    if (state.fault.empty())
        state.fault = fault + " at line " + std::to_string(XML_GetCurrentLineNumber(state.parser));
    XML_StopParser(state.parser, XML_FALSE);
}

bool numberAttribute(ReadState& state, const XML_Char** attributes, const char* name, double& value)
{
    const char* text = attribute(attributes, name);
    // A missing attribute counts as success and leaves value at what the caller set: a ptlens
    // entry without c keeps c = 0.
    if (text == nullptr)
        return true;
    if (!parseNumber(text, value)) {
        stop(state, std::string("the ") + name + " value \"" + text + "\" is not a number");
        return false;
    }
    return true;
}

void readDistortion(ReadState& state, const XML_Char** attributes)
{
    const char* model = attribute(attributes, "model");
    DatabaseDistortion distortion;
    if (model == nullptr)
        return;
    if (std::strcmp(model, "poly3") == 0)
        distortion.model = DatabaseModel::poly3;
    else if (std::strcmp(model, "poly5") == 0)
        distortion.model = DatabaseModel::poly5;
    else if (std::strcmp(model, "ptlens") == 0)
        distortion.model = DatabaseModel::ptlens;
    else
        return;   // a model we cannot convert ("none" and later additions)
    // An impossible starting value, so that a missing focal attribute fails the check below just
    // as a zero or negative one does.
    distortion.focal = -1.0;
    if (!numberAttribute(state, attributes, "focal", distortion.focal))
        return;
    if (!(distortion.focal > 0.0)) {
        stop(state, "a distortion entry has no focal length");
        return;
    }
    const bool ptlens = distortion.model == DatabaseModel::ptlens;
    // For poly3 a k2 attribute is read as well, but radialPolynomial uses only a for that model.
    if (!numberAttribute(state, attributes, ptlens ? "a" : "k1", distortion.a) ||
        !numberAttribute(state, attributes, ptlens ? "b" : "k2", distortion.b) ||
        (ptlens && !numberAttribute(state, attributes, "c", distortion.c)))
        return;
    // Keeps the list strictly ascending by focal length, as interpolateDistortion needs to search
    // it and to divide by the gap between neighbours. With 18 and 55 present, 35 goes between
    // them; a second 35 replaces the first, so the later entry counts.
    auto& list = state.lens.distortions;
    const auto place = std::find_if(list.begin(), list.end(),
                                    [&](const DatabaseDistortion& d) { return d.focal >= distortion.focal; });
    if (place != list.end() && place->focal == distortion.focal)
        *place = distortion;
    else
        list.insert(place, distortion);
}

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& state = *static_cast<ReadState*>(data);
    // Counted for every element, known or not, and undone in endElement, so unknown elements
    // cannot shift the levels. The root's name is not checked.
    ++state.depth;
    // depth 1 is <lensdatabase>, 2 a camera or lens, 3 its fields, 4 inside <calibration>.
    if (state.depth == 2) {
        if (std::strcmp(name, "camera") == 0) {
            state.scope = Scope::camera;
            state.camera = DatabaseCamera();
        } else if (std::strcmp(name, "lens") == 0) {
            state.scope = Scope::lens;
            state.lens = DatabaseLens();
        }
        // Any other element at this level leaves the scope at none, and everything inside it is
        // passed over.
        return;
    }
    if (state.depth == 3 && (state.scope == Scope::camera || state.scope == Scope::lens)) {
        if (state.scope == Scope::lens && std::strcmp(name, "calibration") == 0) {
            state.scope = Scope::calibration;
            return;
        }
        // Text is gathered for every field of a camera or lens; keepField picks out the ones that
        // matter by name.
        state.collecting = true;
        state.translated = attribute(attributes, "lang") != nullptr;
        state.field = name;
        state.text.clear();
        return;
    }
    if (state.depth == 4 && state.scope == Scope::calibration && std::strcmp(name, "distortion") == 0)
        readDistortion(state, attributes);
}

void XMLCALL characters(void* data, const XML_Char* text, int length)
{
    auto& state = *static_cast<ReadState*>(data);
    // Expat may deliver the text of one element in several calls, so the pieces are appended and
    // not used before the closing tag.
    if (state.collecting && length > 0)
        state.text.append(text, static_cast<std::size_t>(length));
}

void keepField(ReadState& state)
{
    const std::string& field = state.field;
    const std::string& text = state.text;
    // A field with a lang attribute is dropped, so a translated name cannot replace the plain one
    // whichever comes first.
    if (state.translated)
        return;
    if (state.scope == Scope::camera) {
        if (field == "maker")
            state.camera.maker = text;
        else if (field == "model")
            state.camera.model = text;
        else if (field == "mount")
            state.camera.mount = text;
        else if (field == "cropfactor" && !parseNumber(text, state.camera.cropFactor))
            stop(state, "the crop factor \"" + text + "\" is not a number");
    } else if (state.scope == Scope::lens) {
        // A repeated maker or model overwrites the earlier one, while each mount is added to the
        // list. A crop factor or aspect ratio that cannot be parsed ends the whole read.
        if (field == "maker")
            state.lens.maker = text;
        else if (field == "model")
            state.lens.model = text;
        else if (field == "mount")
            state.lens.mounts.push_back(text);
        else if (field == "cropfactor" && !parseNumber(text, state.lens.cropFactor))
            stop(state, "the crop factor \"" + text + "\" is not a number");
        else if (field == "aspect-ratio" && !parseAspectRatio(text, state.lens.aspectRatio))
            stop(state, "the aspect ratio \"" + text + "\" is not a ratio");
    }
}

void XMLCALL endElement(void* data, const XML_Char*)
{
    auto& state = *static_cast<ReadState*>(data);
    // Depth still counts the element being closed, so these tests match the levels in
    // startElement; it goes down only at the end.
    if (state.depth == 3 && state.collecting) {
        keepField(state);
        state.collecting = false;
    } else if (state.depth == 3 && state.scope == Scope::calibration) {
        state.scope = Scope::lens;
    } else if (state.depth == 2) {
        // A camera without a model, and a lens without a model or without a usable distortion
        // entry, is dropped silently. The moved-from member is assigned afresh when the next
        // camera or lens opens.
        if (state.scope == Scope::camera && !state.camera.model.empty())
            state.read.cameras.push_back(std::move(state.camera));
        else if (state.scope == Scope::lens && !state.lens.model.empty() && !state.lens.distortions.empty())
            state.read.lenses.push_back(std::move(state.lens));
        state.scope = Scope::none;
    }
    --state.depth;
}

std::string folded(const std::string& text)
{
    // Lowers ASCII letters, joins runs of spaces and tabs into one space and drops them at both
    // ends: "  Abc  50MM " becomes "abc 50mm". Other bytes, including those of UTF-8 letters
    // beyond ASCII, pass unchanged.
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            // A blank is only noted here and written before the next character, so leading and
            // trailing ones leave no trace.
            blank = !out.empty();
            continue;
        }
        if (blank)
            out.push_back(' ');
        blank = false;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

}  // namespace

bool readLensDatabaseXml(const char* bytes, std::size_t size, LensDatabase& database, std::string& error)
{
    // The handlers hold a pointer to this local state, so it has to outlive the parser, which is
    // freed before the function returns.
    ReadState state;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr) {
        error = "out of memory";
        return false;
    }
    state.parser = parser;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetCharacterDataHandler(parser, characters);
    bool ok = true;
    // Fed in pieces, for expat takes an int length.
    constexpr std::size_t piece = std::size_t{1} << 24;
    std::size_t offset = 0;
    // The body runs at least once, so empty input still gets its final call and fails as a
    // document without elements. A 20 MiB file goes in as 16 MiB and then 4 MiB, the second marked
    // as last.
    do {
        const std::size_t length = std::min(piece, size - offset);
        const bool last = offset + length == size;
        if (XML_Parse(parser, bytes + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            ok = false;
            if (state.fault.empty())
                error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                        std::to_string(XML_GetCurrentLineNumber(parser));
            else
                error = state.fault;
            break;
        }
        offset += length;
    } while (offset < size);
    XML_ParserFree(parser);
    if (!ok)
        return false;
    // Appends to what database already holds, which lets the folder reader gather many files in
    // one object.
    for (auto& camera : state.read.cameras)
        database.cameras.push_back(std::move(camera));
    for (auto& lens : state.read.lenses)
        database.lenses.push_back(std::move(lens));
    return true;
}

bool readLensDatabaseFolder(const std::string& folder, LensDatabase& database, std::string& error)
{
    std::error_code status;
    std::vector<std::filesystem::path> files;
    // An error while listing ends the loop and stays in status, which is checked afterwards. The
    // extension must match exactly, so ".XML" is passed over.
    for (std::filesystem::directory_iterator it(folder, status), end; !status && it != end; it.increment(status))
        if (it->path().extension() == ".xml")
            files.push_back(it->path());
    if (status) {
        error = "cannot read the lens database folder " + folder + ": " + status.message();
        return false;
    }
    if (files.empty()) {
        error = "the lens database folder " + folder + " holds no .xml files";
        return false;
    }
    // Directory order is unspecified; sorting makes the order of entries, and with it which of
    // several equal matches comes first, repeatable.
    std::sort(files.begin(), files.end());
    // Files are gathered here first, so a failure in a later one leaves the caller's database as
    // it was.
    LensDatabase read;
    for (const auto& file : files) {
        std::ifstream stream(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // The buffer iterators do not update the stream's state, so what this detects is a file
        // that could not be opened.
        if (!stream.good() && !stream.eof()) {
            error = "cannot read " + file.string();
            return false;
        }
        std::string problem;
        if (!readLensDatabaseXml(bytes.data(), bytes.size(), read, problem)) {
            error = file.string() + ": " + problem;
            return false;
        }
    }
    for (auto& camera : read.cameras)
        database.cameras.push_back(std::move(camera));
    for (auto& lens : read.lenses)
        database.lenses.push_back(std::move(lens));
    return true;
}

bool sameDatabaseName(const std::string& left, const std::string& right)
{
    return folded(left) == folded(right);
}

std::vector<const DatabaseLens*> findDatabaseLenses(const LensDatabase& database, const std::string& maker,
                                                    const std::string& model)
{
    // An empty maker matches any maker. The same lens may be found several times, once per
    // calibration; nearestCalibration chooses among them.
    std::vector<const DatabaseLens*> found;
    for (const DatabaseLens& lens : database.lenses)
        if ((maker.empty() || sameDatabaseName(lens.maker, maker)) && sameDatabaseName(lens.model, model))
            found.push_back(&lens);
    return found;
}

const DatabaseCamera* findDatabaseCamera(const LensDatabase& database, const std::string& maker,
                                         const std::string& model)
{
    // Returns the first match, or null when there is none. Unlike the lens search, an empty maker
    // matches only a camera whose maker is blank.
    for (const DatabaseCamera& camera : database.cameras)
        if (sameDatabaseName(camera.maker, maker) && sameDatabaseName(camera.model, model))
            return &camera;
    return nullptr;
}

const DatabaseLens* nearestCalibration(const std::vector<const DatabaseLens*>& lenses, double photoCrop)
{
    const DatabaseLens* best = nullptr;
    double bestDistance = 0.0;
    for (const DatabaseLens* lens : lenses) {
        // Crops are compared by ratio through the logarithm. For a photograph at crop 1.5,
        // calibrations at 1.0 and 2.0 differ by 0.5 each, but the distances are 0.405 and 0.288,
        // so 2.0 wins. A crop that is not positive gets 1e9 and loses to any usable one.
        const double distance =
            lens->cropFactor > 0.0 && photoCrop > 0.0 ? std::fabs(std::log(lens->cropFactor / photoCrop)) : 1e9;
        // The strict comparison leaves ties with the earlier lens; an empty list returns null.
        if (best == nullptr || distance < bestDistance) {
            best = lens;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace maridex
