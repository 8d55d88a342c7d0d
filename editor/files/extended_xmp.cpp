// Splitting an XMP packet into a main packet and an extended part, and joining them back.
//
// The packet is read as a sequence of tags: start, end and empty-element tags with their
// attributes, and comments, CDATA sections and processing instructions stepped over. That is
// enough to find rdf:RDF, its rdf:Description children and their property elements; a packet
// that is not well nested, or has a document type declaration, is not split.
#include "editor/files/extended_xmp.h"

#include "editor/files/image_formats.h"
#include "editor/files/md5.h"

#include <algorithm>
#include <map>

namespace maridex::editor::detail {
namespace {

// Part names are compared as literal text, prefix included: a packet that binds another prefix to
// the RDF namespace finds no description here and is left whole.
constexpr std::string_view descriptionName = "rdf:Description";
// The leading space lets this go straight after an element's name. joinXmp looks for the same
// bytes, so a change to this or to noteProperty stops it from recognising packets split before the
// change.
constexpr std::string_view noteNamespace = " xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\"";
constexpr std::string_view noteProperty = " xmpNote:HasExtendedXMP=\"";
constexpr std::size_t guidLength = 32;
// 32 + 4 + 4 = 40 bytes stand between the extension's name and the chunk's data.
constexpr std::size_t chunkHeadingSize = guidLength + 8;  // the GUID, the full length, the offset
constexpr std::size_t bytesPerChunk = largestJpegSegmentPayload - sizeof extendedXmpJpegName - chunkHeadingSize;

// A slice of the scanned text, from the name to the closing quote. Both offsets and the view refer
// to that text, which must outlive the tag.
struct Attribute {
    std::string_view name;
    std::size_t begin;  // of the name
    std::size_t end;    // past the closing quote
};

// One piece of markup. Comments, CDATA sections and processing instructions are kept as `other`,
// with no name and no attributes, so searches by kind pass over them.
struct Tag {
    enum Kind { opening, closing, lone, other } kind = other;
    std::size_t begin = 0;  // the '<'
    std::size_t end = 0;    // past the '>'
    std::string_view name;
    std::vector<Attribute> attributes;
    // With x:xmpmeta outermost, that element is at 0, rdf:RDF at 1, its descriptions at 2 and
    // their properties at 3. An end tag has the depth of its start tag.
    std::size_t depth = 0;  // the elements open around it
    // An index into the tag list, not a text offset; it stays 0 for the other kinds.
    std::size_t match = 0;  // a start tag's end tag
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool endsName(char c) { return blank(c) || c == '/' || c == '>' || c == '='; }

// Walks from one '<' to the next and keeps a stack of the open elements to pair start and end
// tags. False means that the text cannot be trusted to nest, and the tags gathered so far are then
// of no use. A text without markup gives true and an empty list, which layoutOf turns down for
// want of rdf:RDF.
bool scanTags(std::string_view text, std::vector<Tag>& tags)
{
    // Indices into `tags`, not pointers, since the vector moves its elements as it grows.
    std::vector<std::size_t> open;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        Tag tag;
        tag.begin = at;
        const std::string_view rest = text.substr(at);
        // Sets the end of the current piece past `closing`. Zero can stand for "not found" because
        // a real end lies beyond at least the closing mark itself.
        const auto skipPast = [&](std::string_view closing) {
            const std::size_t found = text.find(closing, at + 2);
            tag.end = found == std::string_view::npos ? 0 : found + closing.size();
            return tag.end != 0;
        };
        if (rest.starts_with("<!--")) {
            if (!skipPast("-->"))
                return false;
        } else if (rest.starts_with("<![CDATA[")) {
            if (!skipPast("]]>"))
                return false;
        } else if (rest.starts_with("<?")) {
            if (!skipPast("?>"))
                return false;
        } else if (rest.starts_with("<!")) {
            // Comments and CDATA sections begin with the same two characters, so this test has to
            // come after theirs. A document type could declare entities, which this scan does not
            // expand.
            return false;
        } else {
            const bool closing = rest.starts_with("</");
            std::size_t cursor = at + (closing ? 2 : 1);
            const auto skipBlanks = [&] {
                while (cursor < text.size() && blank(text[cursor]))
                    ++cursor;
            };
            const auto readName = [&] {
                const std::size_t from = cursor;
                while (cursor < text.size() && !endsName(text[cursor]))
                    ++cursor;
                return text.substr(from, cursor - from);
            };
            tag.name = readName();
            if (tag.name.empty())
                return false;
            // Each pass either ends the tag or reads one attribute. An end tag may hold blanks
            // after its name but nothing else.
            for (;;) {
                skipBlanks();
                if (cursor >= text.size())
                    return false;
                if (text[cursor] == '>') {
                    tag.kind = closing ? Tag::closing : Tag::opening;
                    tag.end = cursor + 1;
                    break;
                }
                // A '/' without '>' after it is not taken here; it then yields an empty attribute
                // name, which fails the scan.
                if (!closing && text.substr(cursor, 2) == "/>") {
                    tag.kind = Tag::lone;
                    tag.end = cursor + 2;
                    break;
                }
                const std::size_t from = cursor;
                const std::string_view name = readName();
                if (closing || name.empty())
                    return false;
                skipBlanks();
                if (cursor >= text.size() || text[cursor] != '=')
                    return false;
                ++cursor;
                skipBlanks();
                if (cursor >= text.size() || (text[cursor] != '"' && text[cursor] != '\''))
                    return false;
                // The value runs to the next quote of the same sort, so a '>' or the other quote
                // inside it does not end the tag.
                const std::size_t quote = text.find(text[cursor], cursor + 1);
                if (quote == std::string_view::npos)
                    return false;
                cursor = quote + 1;
                tag.attributes.push_back({name, from, cursor});
            }
        }
        tag.depth = open.size();
        if (tag.kind == Tag::closing) {
            // An end tag has to close the innermost open element: <a><b></a> fails here, as does
            // an end tag with nothing open.
            if (open.empty() || tags[open.back()].name != tag.name)
                return false;
            // This tag is appended further down, so the current size is the index it will have.
            tags[open.back()].match = tags.size();
            open.pop_back();
            tag.depth = open.size();
        }
        // Going on from the end of the piece, not from the character after its '<', keeps markup
        // inside comments and CDATA sections from being read as tags.
        at = tag.end;
        tags.push_back(std::move(tag));
        if (tags.back().kind == Tag::opening)
            open.push_back(tags.size() - 1);
    }
    return open.empty();
}

// Where one description can be cut. Apart from `tag`, which is an index into the tag list, these
// are offsets into the packet, and those in propertyEnds ascend.
struct DescriptionLayout {
    std::size_t tag = 0;           // its start or empty-element tag
    std::size_t nameEnd = 0;       // past "<rdf:Description"
    std::size_t contentBegin = 0;  // past the start tag
    std::size_t contentEnd = 0;    // at the end tag; contentBegin for an empty element
    std::vector<std::size_t> propertyEnds;  // where each property element ends
};

struct PacketLayout {
    std::vector<Tag> tags;
    std::size_t rdf = 0;  // the rdf:RDF start tag
    std::vector<DescriptionLayout> descriptions;
};

// Finds the first rdf:RDF start tag and records the descriptions directly inside it. An rdf:RDF
// without content, or one without descriptions, gives false, so after success descriptions.front()
// exists. The layout holds views into `text` and is valid only as long as that is.
bool layoutOf(std::string_view text, PacketLayout& layout)
{
    if (!scanTags(text, layout.tags))
        return false;
    const std::vector<Tag>& tags = layout.tags;
    const auto rdf = std::find_if(tags.begin(), tags.end(),
                                  [](const Tag& tag) { return tag.kind == Tag::opening && tag.name == "rdf:RDF"; });
    if (rdf == tags.end())
        return false;
    layout.rdf = static_cast<std::size_t>(rdf - tags.begin());
    const std::size_t depth = rdf->depth + 1;
    for (std::size_t index = layout.rdf + 1; index < rdf->match; ++index) {
        const Tag& tag = tags[index];
        // The depth test keeps out descriptions nested inside a property's value; those travel
        // with their property.
        if (tag.depth != depth || (tag.kind != Tag::opening && tag.kind != Tag::lone) || tag.name != descriptionName)
            continue;
        DescriptionLayout description;
        description.tag = index;
        // One for the '<' and 15 for the name: a tag that begins at 100 has its nameEnd at 116,
        // where the note is inserted.
        description.nameEnd = tag.begin + 1 + descriptionName.size();
        description.contentBegin = tag.end;
        description.contentEnd = tag.end;
        if (tag.kind == Tag::opening) {
            description.contentEnd = tags[tag.match].begin;
            for (std::size_t child = index + 1; child < tag.match; ++child)
                if (tags[child].depth == depth + 1 && tags[child].kind == Tag::opening) {
                    description.propertyEnds.push_back(tags[tags[child].match].end);
                    // Jumps to the property's end tag, and the loop's increment then steps past
                    // it, so what is nested in the property is not looked at.
                    child = tags[child].match;
                } else if (tags[child].depth == depth + 1 && tags[child].kind == Tag::lone) {
                    description.propertyEnds.push_back(tags[child].end);
                }
            index = tag.match;
        }
        layout.descriptions.push_back(std::move(description));
    }
    return !layout.descriptions.empty();
}

bool declaresNamespace(const Attribute& attribute)
{
    return attribute.name == "xmlns" || attribute.name.starts_with("xmlns:");
}

// Copied verbatim with its quotes and a space in front, so that results can be strung together
// after an element's name.
std::string attributeText(std::string_view text, const Attribute& attribute)
{
    std::string result(1, ' ');
    result.append(text.substr(attribute.begin, attribute.end - attribute.begin));
    return result;
}

// The namespaces declared on rdf:RDF and the elements around it, the innermost of each prefix,
// but for the two that the extension declares itself.
std::string namespacesAroundRdf(std::string_view text, const PacketLayout& layout)
{
    // In order of first appearance. A redeclared prefix takes over the place of the outer one, so
    // the same packet gives the same text each time, which the comparison in joinExtendedXmp
    // needs.
    std::vector<const Attribute*> found;
    std::map<std::string_view, std::size_t> where;  // a prefix's place in `found`
    for (std::size_t index = 0; index <= layout.rdf; ++index) {
        const Tag& tag = layout.tags[index];
        // An element that closed before rdf:RDF is a sibling or lies in one; its declarations do
        // not reach the descriptions.
        if (tag.kind != Tag::opening || tag.match < layout.rdf)
            continue;
        for (const Attribute& attribute : tag.attributes) {
            if (!declaresNamespace(attribute) || attribute.name == "xmlns:rdf" || attribute.name == "xmlns:x")
                continue;
            const auto [place, added] = where.emplace(attribute.name, found.size());
            if (added)
                found.push_back(&attribute);
            else
                found[place->second] = &attribute;
        }
    }
    std::string declarations;
    for (const Attribute* attribute : found)
        declarations += attributeText(text, *attribute);
    return declarations;
}

// The length depends only on `declared` and the GUID's length, so splitXmp can reckon with a dummy
// GUID before the digest is known.
std::string noteFor(bool declared, std::string_view guid)
{
    return std::string(declared ? "" : noteNamespace) + std::string(noteProperty) + std::string(guid) + "\"";
}

} // namespace

bool splitXmp(std::string_view packet, std::size_t mainLimit, SplitXmp& split)
{
    // The name is looked for in the whole text, so a packet that merely mentions it in a value is
    // not split either.
    if (packet.size() <= mainLimit || packet.find("HasExtendedXMP") != std::string_view::npos)
        return false;
    PacketLayout layout;
    if (!layoutOf(packet, layout))
        return false;
    const std::vector<DescriptionLayout>& descriptions = layout.descriptions;
    const Tag& firstTag = layout.tags[descriptions.front().tag];
    // Two attributes of one name in a tag would make the XML malformed, so the note brings its
    // namespace only when this tag lacks it.
    const bool declared = std::any_of(firstTag.attributes.begin(), firstTag.attributes.end(),
                                      [](const Attribute& attribute) { return attribute.name == "xmlns:xmpNote"; });
    // The main packet's size if nothing moved. The note takes 58 bytes, or 104 with its namespace:
    // a packet of 70000 bytes without the declaration counts as 70104, and a limit of 65000 needs
    // at least 5104 bytes moved.
    const std::size_t unsplit = packet.size() + noteFor(declared, std::string(guidLength, '0')).size();

    // From the last property element backwards, until the rest fits.
    std::vector<std::size_t> cuts(descriptions.size());
    // Bytes moved out of the descriptions after the one being looked at.
    std::size_t moved = 0;
    std::size_t firstCut = descriptions.size();
    for (std::size_t index = descriptions.size(); index-- > 0 && firstCut == descriptions.size();) {
        const DescriptionLayout& description = descriptions[index];
        // The cut for a description without property elements: nothing moves out of it.
        cuts[index] = description.contentEnd;
        for (std::size_t property = description.propertyEnds.size(); property-- > 0;) {
            // Cutting at the end of the property before takes the blanks between them along. With
            // content from 50 to 245 and properties ending at 120, 180 and 240, the cuts tried are
            // 180, 120 and 50, which move 65, 125 and 195 bytes; what follows the last property
            // always goes too.
            cuts[index] = property == 0 ? description.contentBegin : description.propertyEnds[property - 1];
            // The moved text is part of the packet, so the subtraction cannot wrap.
            if (unsplit - (moved + description.contentEnd - cuts[index]) <= mainLimit) {
                firstCut = index;
                break;
            }
        }
        moved += description.contentEnd - cuts[index];
    }
    if (firstCut == descriptions.size())
        return false;

    // The moved elements leave the scope they stood in, so the declarations they may depend on are
    // repeated here.
    std::string extension = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"" +
                            namespacesAroundRdf(packet, layout) + ">";
    // A description gets its counterpart even when nothing moved out of it, because joinXmp pairs
    // the two lists by position, counted from the end.
    for (std::size_t index = firstCut; index < descriptions.size(); ++index) {
        const DescriptionLayout& description = descriptions[index];
        const Tag& tag = layout.tags[description.tag];
        // Attributes other than rdf:about and the namespace declarations stay in the main packet
        // alone, so a property written as an attribute is not doubled.
        const auto about = std::find_if(tag.attributes.begin(), tag.attributes.end(),
                                        [](const Attribute& attribute) { return attribute.name == "rdf:about"; });
        extension += "<rdf:Description";
        extension += about != tag.attributes.end() ? attributeText(packet, *about) : " rdf:about=\"\"";
        for (const Attribute& attribute : tag.attributes)
            if (declaresNamespace(attribute))
                extension += attributeText(packet, attribute);
        extension += ">";
        extension += packet.substr(cuts[index], description.contentEnd - cuts[index]);
        extension += "</rdf:Description>";
    }
    extension += "</rdf:RDF></x:xmpmeta>";
    // The full length has to fit the four bytes that a segment gives it. This is the last way to
    // fail; `split` is written only after it.
    if (extension.size() > 0xFFFFFFFFu)
        return false;

    // The digest must be taken before the next line moves the text away.
    split.guid = md5Hex({reinterpret_cast<const std::uint8_t*>(extension.data()), extension.size()});
    split.extension = std::move(extension);
    // The note goes into the first description, whichever one the cut falls in.
    const std::size_t nameEnd = descriptions.front().nameEnd;
    split.main.assign(packet.substr(0, nameEnd));
    split.main += noteFor(declared, split.guid);
    std::size_t cursor = nameEnd;
    // Copies up to each cut and resumes at that description's end tag. With a cut at 120 and the
    // content's end at 245, the bytes from 120 to 244 are left out.
    for (std::size_t index = firstCut; index < descriptions.size(); ++index) {
        split.main += packet.substr(cursor, cuts[index] - cursor);
        cursor = descriptions[index].contentEnd;
    }
    split.main += packet.substr(cursor);
    return true;
}

// An extension of two and a half times bytesPerChunk gives three segments, at offsets 0,
// bytesPerChunk and twice that, the last half full. An empty one gives none.
std::vector<std::vector<std::uint8_t>> extendedXmpSegments(const SplitXmp& split)
{
    std::vector<std::vector<std::uint8_t>> segments;
    const std::size_t total = split.extension.size();
    // The highest byte goes first: 0x00012345 becomes 00 01 23 45.
    const auto appendBig32 = [](std::vector<std::uint8_t>& out, std::size_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    for (std::size_t offset = 0; offset < total; offset += bytesPerChunk) {
        std::vector<std::uint8_t> segment(extendedXmpJpegName, extendedXmpJpegName + sizeof extendedXmpJpegName);
        segment.insert(segment.end(), split.guid.begin(), split.guid.end());
        appendBig32(segment, total);
        appendBig32(segment, offset);
        const std::size_t length = std::min(bytesPerChunk, total - offset);
        const auto from = split.extension.begin() + static_cast<std::ptrdiff_t>(offset);
        segment.insert(segment.end(), from, from + static_cast<std::ptrdiff_t>(length));
        segments.push_back(std::move(segment));
    }
    return segments;
}

namespace {

// The extension whose chunks the parts hold, when they are all of one GUID and fill it exactly.
bool assembleExtension(const std::vector<std::vector<std::uint8_t>>& parts, std::string& extension)
{
    // Widening to size_t before the shift keeps a high byte of 0x80 or more out of the sign bit of
    // an int. The caller has checked that the part is long enough.
    const auto load32 = [](const std::vector<std::uint8_t>& part, std::size_t at) {
        return (std::size_t{part[at]} << 24) | (std::size_t{part[at + 1]} << 16) | (std::size_t{part[at + 2]} << 8) |
               part[at + 3];
    };
    struct Chunk {
        std::size_t offset;
        const std::vector<std::uint8_t>* part;
    };
    std::vector<Chunk> chunks;
    // Needs at least one part; joinExtendedXmp returns early when there are none.
    const std::vector<std::uint8_t>& first = parts.front();
    if (first.size() < chunkHeadingSize)
        return false;
    const std::size_t total = load32(first, guidLength);
    for (const std::vector<std::uint8_t>& part : parts) {
        if (part.size() < chunkHeadingSize || !std::equal(first.begin(), first.begin() + guidLength, part.begin()) ||
            load32(part, guidLength) != total)
            return false;
        chunks.push_back({load32(part, guidLength + 4), &part});
    }
    // The segments may come in any order in the file.
    std::sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.offset < b.offset; });
    extension.clear();
    for (const Chunk& chunk : chunks) {
        // One test catches gaps and overlaps alike: after 60 bytes the next chunk must say 60, so
        // 70 leaves a hole and 50 repeats data.
        if (chunk.offset != extension.size())
            return false;
        extension.append(chunk.part->begin() + chunkHeadingSize, chunk.part->end());
    }
    // Lost chunks at the end show only here, as a text shorter than declared.
    return extension.size() == total;
}

// Undoes splitXmp: drops the note and puts the moved content back in front of the end tags. The
// result is only a candidate, which joinExtendedXmp proves by splitting it again.
bool joinXmp(std::string_view main, std::string_view extension, std::string& packet)
{
    PacketLayout mainLayout;
    PacketLayout extensionLayout;
    if (!layoutOf(main, mainLayout) || !layoutOf(extension, extensionLayout))
        return false;
    const std::vector<DescriptionLayout>& into = mainLayout.descriptions;
    const std::vector<DescriptionLayout>& moved = extensionLayout.descriptions;
    if (moved.size() > into.size())
        return false;
    const std::size_t nameEnd = into.front().nameEnd;
    const std::string_view afterName = main.substr(nameEnd);
    // The note without its namespace: 25 bytes up to the opening quote, 32 of GUID and the closing
    // quote, 58 in all.
    std::size_t noteSize = noteProperty.size() + guidLength + 1;
    // The note is accepted only directly after the first description's name and spelt as noteFor
    // spells it. The longer form is tried first, as it tells whether the namespace has to go as
    // well.
    if (afterName.starts_with(std::string(noteNamespace) + std::string(noteProperty)))
        noteSize += noteNamespace.size();
    else if (!afterName.starts_with(noteProperty))
        return false;
    packet.assign(main.substr(0, nameEnd));
    std::size_t cursor = nameEnd + noteSize;
    for (std::size_t index = 0; index < moved.size(); ++index) {
        // Counted from the end: two moved descriptions and three in the main packet pair up as
        // second and third.
        const DescriptionLayout& target = into[into.size() - moved.size() + index];
        // The note's length was assumed, not scanned, so the cursor could lie past this point; the
        // subtraction below would then wrap.
        if (target.contentEnd < cursor)
            return false;
        packet += main.substr(cursor, target.contentEnd - cursor);
        packet += extension.substr(moved[index].contentBegin, moved[index].contentEnd - moved[index].contentBegin);
        cursor = target.contentEnd;
    }
    packet += main.substr(cursor);
    return true;
}

} // namespace

void joinExtendedXmp(Metadata& metadata, std::size_t mainLimit)
{
    if (metadata.xmp.empty() || metadata.extendedXmp.empty())
        return;
    std::string extension;
    if (!assembleExtension(metadata.extendedXmp, extension))
        return;
    // A copy to compare with and to take views into; the metadata stays as it was until the checks
    // have passed.
    const std::string main(metadata.xmp.begin(), metadata.xmp.end());
    std::string packet;
    SplitXmp again;
    // The proof that the pair is a split of ours. Comparing `main` also checks its GUID, which
    // splitXmp computes afresh from the extension. A pair divided at another place, or at another
    // limit, fails and keeps both its parts.
    if (!joinXmp(main, extension, packet) || !splitXmp(packet, mainLimit, again) || again.main != main ||
        again.extension != extension)
        return;
    metadata.xmp.assign(packet.begin(), packet.end());
    metadata.extendedXmp.clear();
}

} // namespace maridex::editor::detail
