// PNG files through libpng: 8 and 16-bit grey and RGB with at most one alpha channel, with the
// eXIf, iCCP and pHYs chunks and the text chunks, among them the XMP packet. Palettes, grey below 8 bits and transparency chunks are expanded on
// reading, so that every file becomes grey or RGB with or without alpha.
//
// libpng reports a fatal error through the error function, which here longjmps back to the setjmp
// of the function that called into the library. As with JPEG, those functions hold only trivially
// destructible locals and the library state belongs to a record in their caller.
#include "editor/image_formats.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

namespace maridex::editor::detail {
namespace {

// For example, 300 pixels per inch is written as 300 / 0.0254 = 11811 pixels per metre, and reads
// back as 299.9994.
constexpr double metresPerInch = 0.0254;

// The address of this record is given to libpng twice, as the error pointer and as the I/O
// pointer, so the callbacks find the stream and the text buffers through it. The buffers are plain
// arrays, which a longjmp out of a callback cannot leak.
struct PngContext {
    std::FILE* stream = nullptr;
    char message[256] = {};
    char warning[256] = {};
    char reason[256] = {};  // a failure of our own, worded before png_error copies it to message
};

// The text is copied before the jump because libpng may have composed it in a stack buffer that
// the jump abandons. libpng requires that this function not return; control resumes at the setjmp
// of decodeHeader, decodePixels or encode, whichever is running.
[[noreturn]] void failPng(png_structp png, png_const_charp message)
{
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", message);
    png_longjmp(png, 1);
}

// Returning lets libpng carry on. A later warning overwrites an earlier one, so the buffer holds
// the latest, which writePng adds to its error message.
void warnPng(png_structp png, png_const_charp message)
{
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->warning, sizeof context->warning, "%s", message);
}

// libpng has no notion of a short read here: it takes the buffer as filled once this returns.
// Anything less than the full length therefore has to end in png_error, and ferror tells a failing
// device from a file that simply stops.
void readPngBytes(png_structp png, png_bytep data, std::size_t length)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, context->stream) != length)
        png_error(png, std::ferror(context->stream) ? "the file cannot be read" : "the file is truncated");
}

void writePngBytes(png_structp png, png_bytep data, std::size_t length)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, context->stream) != length) {
        // The text goes to reason and not straight to message, because failPng prints its argument
        // into message and snprintf may not read from the buffer it writes.
        std::snprintf(context->reason, sizeof context->reason, "cannot write the file: %s", std::strerror(errno));
        png_error(png, context->reason);
    }
}

void flushPng(png_structp png)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (std::fflush(context->stream) != 0) {
        std::snprintf(context->reason, sizeof context->reason, "cannot write the file: %s", std::strerror(errno));
        png_error(png, context->reason);
    }
}

// libpng drops, or on writing refuses, an sRGB profile that it knows to be slightly off. Cameras
// ship such profiles, and the photograph keeps the one it came with.
void keepEveryProfile(png_structp png)
{
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
}

// libpng keeps a pointer to context, so the record must stay where it is; hence no copying. The
// destructor body runs before the members go, so context is still there while libpng is taken
// down.
struct PngDecoder {
    PngContext context;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;

    PngDecoder() = default;
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;
    ~PngDecoder()
    {
        // Set-up can stop after any of the three creations, so an info record is passed on only if
        // it was made.
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, endInfo != nullptr ? &endInfo : nullptr);
    }
};

struct PngEncoder {
    PngContext context;
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngEncoder() = default;
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;
    ~PngEncoder()
    {
        if (png != nullptr)
            png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
};

// What the header says once the expansions are set up.
struct PngLayout {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int channels;
    int fileBitsPerPixel;  // as the file holds them, before the expansions
    bool interlaced;
};

// deflate's greatest expansion: 258 bytes from a 2-bit length and distance pair.
constexpr std::uint64_t largestDeflateRatio = 1032;

// Rows are stored as they are decoded, in a buffer that grows from this size by doubling.
constexpr std::size_t firstRowBytes = std::size_t{64} << 20;

bool decodeHeader(PngDecoder& decoder, PngLayout& layout)
{
    png_structp png = decoder.png;
    png_infop info = decoder.info;
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_read_fn(png, &decoder.context, readPngBytes);
    png_set_user_limits(png, maximumSide, maximumSide);
    keepEveryProfile(png);
    png_read_info(png, info);
    layout.fileBitsPerPixel = png_get_bit_depth(png, info) * png_get_channels(png, info);
    layout.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_tRNS_to_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    layout.bitDepth = png_get_bit_depth(png, info);
    layout.channels = png_get_channels(png, info);
    return true;
}

// Interlaced images: every pass writes into the whole image.
bool decodePixels(PngDecoder& decoder, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(decoder.png)) != 0)
        return false;
    png_read_image(decoder.png, rows);
    // Reading on to the end marker collects chunks placed after the pixels into endInfo, where
    // readPng looks for EXIF data. A file cut off before that marker fails here, even with its
    // pixels complete.
    png_read_end(decoder.png, decoder.endInfo);
    return true;
}

// Images in one pass: row after row, the pixels growing with what the file really holds.
bool decodeRows(PngDecoder& decoder, std::vector<std::uint8_t>& pixels, std::size_t rowBytes, std::size_t height)
{
    if (setjmp(png_jmpbuf(decoder.png)) != 0)
        return false;
    const std::size_t total = rowBytes * height;
    for (std::size_t y = 0; y < height; ++y) {
        if (pixels.size() < (y + 1) * rowBytes) {
            const std::size_t wanted = std::max(firstRowBytes, pixels.size() * 2);
            pixels.resize(std::min(total, std::max(wanted / rowBytes, y + 1) * rowBytes));
        }
        png_read_row(decoder.png, pixels.data() + y * rowBytes, nullptr);
    }
    png_read_end(decoder.png, decoder.endInfo);
    return true;
}

// The chunk's bytes are stored as they come, while the JPEG reader keeps its six-byte Exif
// heading. That is why the writers pass document.exif through a conversion function before using
// it.
bool copyExif(png_structp png, png_infop info, Document& document)
{
    png_uint_32 length = 0;
    png_bytep data = nullptr;
    if (info == nullptr || png_get_eXIf_1(png, info, &length, &data) == 0 || data == nullptr || length == 0)
        return false;
    document.exif.assign(data, data + length);
    return true;
}

// The text chunks of one info record: the XMP packet and every other text.
void copyTexts(png_structp png, png_infop info, Document& document)
{
    png_textp texts = nullptr;
    int count = 0;
    if (info == nullptr || png_get_text(png, info, &texts, &count) == 0 || texts == nullptr)
        return;
    for (int index = 0; index < count; ++index) {
        const png_text& chunk = texts[index];
        if (chunk.key == nullptr)
            continue;
        const bool international = chunk.compression == PNG_ITXT_COMPRESSION_NONE ||
                                   chunk.compression == PNG_ITXT_COMPRESSION_zTXt;
        const std::size_t length = international ? chunk.itxt_length : chunk.text_length;
        const std::string text = chunk.text != nullptr ? std::string(chunk.text, length) : std::string();
        if (international && std::strcmp(chunk.key, xmpPngKey) == 0) {
            if (document.metadata.xmp.empty())
                document.metadata.xmp.assign(text.begin(), text.end());
            continue;
        }
        PngText kept;
        kept.key = chunk.key;
        kept.text = text;
        kept.international = international;
        kept.compressed = chunk.compression == PNG_TEXT_COMPRESSION_zTXt || chunk.compression == PNG_ITXT_COMPRESSION_zTXt;
        if (international) {
            kept.language = chunk.lang != nullptr ? chunk.lang : "";
            kept.translatedKey = chunk.lang_key != nullptr ? chunk.lang_key : "";
        }
        document.metadata.texts.push_back(std::move(kept));
    }
}

bool isAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char letter) { return static_cast<unsigned char>(letter) < 0x80; });
}

// Well-formed UTF-8: lead bytes with the right number of continuation bytes, no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool isUtf8(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t more = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07u;
        } else {
            return false;
        }
        if (text.size() - at - 1 < more)
            return false;
        for (std::size_t index = 1; index <= more; ++index) {
            const auto next = static_cast<unsigned char>(text[at + index]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        at += more + 1;
    }
    return true;
}

struct PngPicture {
    int colourType;
    int compressionLevel;      // zlib's, or -1 for its default
    png_textp texts;
    int textCount;
    png_uint_32 pixelsPerMetre;
    const std::uint8_t* exif;  // a TIFF structure, or null
    png_uint_32 exifLength;
    std::uint8_t* row;         // one row as the file holds it
};

bool encode(PngEncoder& encoder, const Document& document, const PngPicture& picture)
{
    png_structp png = encoder.png;
    png_infop info = encoder.info;
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_write_fn(png, &encoder.context, writePngBytes, flushPng);
    keepEveryProfile(png);
    png_set_IHDR(png, info, static_cast<png_uint_32>(document.width), static_cast<png_uint_32>(document.height),
                 document.depth, picture.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, picture.pixelsPerMetre, picture.pixelsPerMetre, PNG_RESOLUTION_METER);
    if (picture.compressionLevel >= 0)
        png_set_compression_level(png, picture.compressionLevel);
    if (picture.textCount > 0)
        png_set_text(png, info, picture.texts, picture.textCount);
    if (!document.icc.empty()) {
        // Stored, not deflated: libpng reads no iCCP chunk shorter than 92 bytes, which a small
        // or sparse profile would deflate to. A profile costs a few kilobytes either way.
        png_set_text_compression_level(png, 0);
        // libpng reads a profile that fails one of its lesser checks (a PCS illuminant other than
        // D50, say) with a warning, and would refuse to write it back; here it writes as it reads.
        png_set_benign_errors(png, 1);
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, document.icc.data(),
                     static_cast<png_uint_32>(document.icc.size()));
        png_set_benign_errors(png, 0);
        // libpng drops a profile it finds unfit with a warning; losing it silently is not an option.
        if (png_get_valid(png, info, PNG_INFO_iCCP) == 0)
            png_error(png, "the ICC profile does not suit a PNG file of this colour type");
    }
    if (picture.exif != nullptr)
        png_set_eXIf_1(png, info, picture.exifLength, const_cast<png_bytep>(picture.exif));
    png_write_info(png, info);

    const std::size_t rowBytes = document.rowBytes();
    for (std::int32_t y = 0; y < document.height; ++y) {
        const std::uint8_t* source = document.pixels.data() + static_cast<std::size_t>(y) * rowBytes;
        if (document.depth == 8) {
            std::memcpy(picture.row, source, rowBytes);
        } else {
            for (std::size_t index = 0; index < rowBytes; index += 2) {
                std::uint16_t value;
                std::memcpy(&value, source + index, sizeof value);
                value = documentSampleToFile(value);
                picture.row[index] = static_cast<std::uint8_t>(value >> 8);
                picture.row[index + 1] = static_cast<std::uint8_t>(value & 0xFFu);
            }
        }
        png_write_row(png, picture.row);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool readPng(const ReadSource& source, Document& document, std::string& problem)
{
    Stream stream;
    if (!stream.open(source.descriptor, "rb", problem))
        return false;
    PngDecoder decoder;
    decoder.context.stream = stream.file;
    decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder.context, failPng, warnPng);
    if (decoder.png == nullptr || (decoder.info = png_create_info_struct(decoder.png)) == nullptr ||
        (decoder.endInfo = png_create_info_struct(decoder.png)) == nullptr) {
        problem = "cannot set up the PNG decoder";
        return false;
    }
    PngLayout layout{};
    if (!decodeHeader(decoder, layout)) {
        problem = decoder.context.message;
        return false;
    }
    if (layout.bitDepth != 8 && layout.bitDepth != 16) {
        problem = std::to_string(layout.bitDepth) + "-bit PNG samples are not supported";
        return false;
    }
    if (layout.channels < 1 || layout.channels > 4) {
        problem = "PNG images with " + std::to_string(layout.channels) + " channels are not supported";
        return false;
    }
    const ImageMode mode = layout.channels <= 2 ? ImageMode::grey : ImageMode::rgb;
    const std::int32_t extra = layout.channels == 2 || layout.channels == 4 ? 1 : 0;
    problem = shapeProblem(mode, layout.bitDepth, layout.width, layout.height, 0, extra);
    if (!problem.empty())
        return false;
    // The filtered rows, less their filter bytes for an interlaced image, come out of the deflate
    // stream, which the file must be large enough to hold.
    const std::uint64_t pixelBits = std::uint64_t{layout.width} * static_cast<std::uint64_t>(layout.fileBitsPerPixel);
    const std::uint64_t filtered = layout.interlaced ? pixelBits * layout.height / 8
                                                     : ((pixelBits + 7) / 8 + 1) * layout.height;
    if (filtered / largestDeflateRatio > source.size) {
        problem = tooSmallProblem(source.size, layout.width, layout.height);
        return false;
    }
    if (!shapeForReading(document, mode, layout.bitDepth, layout.width, layout.height, extra, source.options, problem,
                         layout.interlaced))
        return false;
    if (png_get_rowbytes(decoder.png, decoder.info) != document.rowBytes()) {
        problem = "the PNG decoder's rows do not match the image";
        return false;
    }

    if (source.options.pixels) {
        bool decoded = false;
        if (layout.interlaced) {
            std::vector<png_bytep> rows(static_cast<std::size_t>(document.height));
            for (std::size_t y = 0; y < rows.size(); ++y)
                rows[y] = document.pixels.data() + y * document.rowBytes();
            decoded = decodePixels(decoder, rows.data());
        } else {
            decoded = decodeRows(decoder, document.pixels, document.rowBytes(), static_cast<std::size_t>(document.height));
        }
        if (!decoded) {
            problem = decoder.context.message;
            return false;
        }
    }
    // PNG holds 16-bit samples big-endian.
    if (document.depth == 16) {
        for (std::size_t index = 0; index + 1 < document.pixels.size(); index += 2) {
            const auto value = static_cast<std::uint16_t>((document.pixels[index] << 8) | document.pixels[index + 1]);
            const std::uint16_t scaled = fileSampleToDocument(value);
            std::memcpy(&document.pixels[index], &scaled, sizeof scaled);
        }
    }

    if (!copyExif(decoder.png, decoder.info, document))
        copyExif(decoder.png, decoder.endInfo, document);
    copyTexts(decoder.png, decoder.info, document);
    if (source.options.pixels)
        copyTexts(decoder.png, decoder.endInfo, document);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(decoder.png, decoder.info, &name, &compression, &profile, &profileLength) != 0 &&
        profile != nullptr)
        document.icc.assign(profile, profile + profileLength);
    png_uint_32 xDensity = 0;
    png_uint_32 yDensity = 0;
    int unit = 0;
    if (png_get_pHYs(decoder.png, decoder.info, &xDensity, &yDensity, &unit) != 0 &&
        unit == PNG_RESOLUTION_METER && xDensity > 0)
        document.resolution = xDensity * metresPerInch;
    return true;
}

std::string pngWriteProblem(const Document& document, const WriteOptions& options)
{
    if (options.pngCompression < -1 || options.pngCompression > 9)
        return "the PNG compression must be 0 to 9, not " + std::to_string(options.pngCompression);
    if (document.mode == ImageMode::cmyk || document.mode == ImageMode::lab)
        return std::string(modeName(document.mode)) + " documents cannot be saved as PNG; save them as TIFF";
    if (document.mode != ImageMode::grey && document.mode != ImageMode::rgb)
        return std::string(modeName(document.mode)) + " documents cannot be saved as PNG";
    if (document.extraChannels > 1)
        return "PNG holds one extra (alpha) channel, not " + std::to_string(document.extraChannels) +
               "; save as TIFF";
    return {};
}

bool writePng(int descriptor, const Document& document, const WriteOptions& options, std::string& problem)
{
    const std::vector<std::uint8_t> exif = describedExif(document);
    // The texts as libpng takes them: the XMP packet, the source's texts and JPEG comments.
    std::vector<PngText> texts;
    if (const std::vector<std::uint8_t> xmp = describedXmp(document); !xmp.empty()) {
        PngText packet;
        packet.key = xmpPngKey;
        packet.text.assign(xmp.begin(), xmp.end());
        packet.international = true;
        texts.push_back(std::move(packet));
    }
    texts.insert(texts.end(), document.metadata.texts.begin(), document.metadata.texts.end());
    for (const std::string& comment : document.metadata.comments) {
        PngText text;
        text.key = commentPngKey;
        text.text = comment;
        // tEXt holds Latin-1; a comment in anything but ASCII is taken for UTF-8 when it is that.
        text.international = !isAscii(comment) && isUtf8(comment);
        texts.push_back(std::move(text));
    }
    std::vector<png_text> chunks;
    for (PngText& text : texts) {
        if (!pngTakesText(text.key, text.text))
            continue;
        png_text chunk{};
        chunk.compression = text.international ? (text.compressed ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE)
                                               : (text.compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE);
        chunk.key = text.key.data();
        chunk.text = text.text.data();
        if (text.international) {
            chunk.itxt_length = text.text.size();
            chunk.lang = text.language.data();
            chunk.lang_key = text.translatedKey.data();
        } else {
            chunk.text_length = text.text.size();
        }
        chunks.push_back(chunk);
    }
    std::vector<std::uint8_t> row(document.rowBytes());
    const double metres = document.resolution / metresPerInch;
    PngPicture picture{};
    picture.colourType = document.mode == ImageMode::grey
                             ? (document.extraChannels > 0 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                             : (document.extraChannels > 0 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    picture.pixelsPerMetre = metres >= 1.0 && metres <= 2147483647.0 ? static_cast<png_uint_32>(std::lround(metres))
                                                                     : static_cast<png_uint_32>(std::lround(72.0 / metresPerInch));
    picture.compressionLevel = options.pngCompression;
    picture.texts = chunks.empty() ? nullptr : chunks.data();
    picture.textCount = static_cast<int>(chunks.size());
    picture.exif = exif.empty() ? nullptr : exif.data();
    picture.exifLength = static_cast<png_uint_32>(exif.size());
    picture.row = row.data();

    Stream stream;
    if (!stream.open(descriptor, "wb", problem))
        return false;
    {
        PngEncoder encoder;
        encoder.context.stream = stream.file;
        encoder.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoder.context, failPng, warnPng);
        if (encoder.png == nullptr || (encoder.info = png_create_info_struct(encoder.png)) == nullptr) {
            problem = "cannot set up the PNG encoder";
            return false;
        }
        if (!encode(encoder, document, picture)) {
            problem = encoder.context.message;
            if (encoder.context.warning[0] != '\0')
                problem += std::string(" (") + encoder.context.warning + ")";
            return false;
        }
    }
    return stream.close(problem);
}

} // namespace maridex::editor::detail
