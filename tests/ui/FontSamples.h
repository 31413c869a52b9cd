#pragma once

// Small sfnt fonts written byte by byte, for the scaler's tests and the font fuzz target's seeds.
#include "util/PXTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace FontSamples
{

using cBytes = std::vector<Uint8>;

constexpr Uint32 Tag(const char (&name)[5])
{
    return Uint32(Uint8(name[0])) << 24 | Uint32(Uint8(name[1])) << 16 |
           Uint32(Uint8(name[2])) << 8 | Uint32(Uint8(name[3]));
}

void PutU16(cBytes& bytes, Uint32 value);
void PutU32(cBytes& bytes, Uint32 value);

struct sTable
{
    Uint32 tag;
    cBytes data;
};
using cTables = std::vector<sTable>;

// The directory and the tables in their order, each starting on 4 bytes; offsets count from the
// file start, the font itself starting at base.
cBytes Sfnt(const cTables& tables, Uint32 version = 0x00010000, Uint32 base = 0);
// A "ttcf" collection of the fonts.
cBytes Collection(const std::vector<cTables>& fonts);
// Replaces the data of the font's table with the tag, or appends the table.
void SetTable(cTables& tables, Uint32 tag, const cBytes& data);
void RemoveTable(cTables& tables, Uint32 tag);

struct sHead
{
    Uint32 version = 0x00010000;
    Uint32 magic = 0x5F0F3CF5;
    Uint16 unitsPerEm = 1000;
    Sint16 xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    Uint16 lowestRecPPEM = 8;
    Sint16 indexToLocFormat = 0;
    Sint16 glyphDataFormat = 0;
};
cBytes Head(const sHead& head);

struct sMetricsHeader
{
    Sint16 ascender = 800, descender = -200, lineGap = 90;
    Uint16 advanceMax = 1000;
    Sint16 caretRise = 1, caretRun = 0;
    Uint16 longMetrics = 1;
};
cBytes MetricsHeader(const sMetricsHeader& header);

cBytes Maxp05(Uint16 numGlyphs);
// maxPoints to maxComponentDepth, in the table's order.
cBytes Maxp10(Uint16 numGlyphs, const std::vector<Uint16>& fields);

struct sLongMetric
{
    Uint16 advance;
    Sint16 bearing;
};
cBytes Metrics(const std::vector<sLongMetric>& longs, const std::vector<Sint16>& bearings = {});
cBytes Loca(const std::vector<Uint32>& offsets, bool longFormat);

struct sPoint
{
    Sint16 x, y;
    bool onCurve;
};
using cContour = std::vector<sPoint>;
// Flags use the short, same and repeat forms wherever they fit.
cBytes SimpleGlyph(const std::vector<cContour>& contours, const cBytes& instructions = {});
// The component words as given; the bounding box is zero.
cBytes CompositeGlyph(const std::vector<Uint16>& words, const cBytes& instructions = {});
// The compressed format, every point as a 6-byte delta code.
cBytes CompressedGlyph(const std::vector<cContour>& contours);

struct sEncoding
{
    Uint16 platform, encoding;
    cBytes subtable;
};
cBytes Cmap(const std::vector<sEncoding>& encodings);
// glyphs[code] for codes below its size.
cBytes CmapFormat0(const std::vector<Uint8>& glyphs);
struct sSegment
{
    Uint16 start, end;
    Sint16 delta;
    // Empty: mapped by delta alone; else one glyph per code, through idRangeOffset.
    std::vector<Uint16> glyphs;
};
// The segments in order; the final 0xFFFF segment is added.
cBytes CmapFormat4(const std::vector<sSegment>& segments);
cBytes CmapFormat6(Uint16 firstCode, const std::vector<Uint16>& glyphs);
// One-byte codes from oneByteFirst map to oneByteGlyphs; two-byte codes lead, low from lowFirst
// map to leadGlyphs.
cBytes CmapFormat2(Uint8 oneByteFirst, const std::vector<Uint16>& oneByteGlyphs, Uint8 lead,
                   Uint8 lowFirst, const std::vector<Uint16>& leadGlyphs);

struct sName
{
    Uint16 platform, encoding, language, id;
    cBytes text;
};
cBytes Name(const std::vector<sName>& names);
cBytes Post(Sint16 underlinePosition, Sint16 underlineThickness, Uint32 isFixedPitch);
cBytes OS2(Uint16 firstChar, Uint16 lastChar);

// The glyphs of the small font: 0 empty, 1 a square, 2 two triangles, 3 glyphs 1 and 2 as a
// composite, 4 a glyph of 0 contours.
std::vector<cBytes> SmallGlyphs();
// A complete TrueType font of the small glyphs: 'A' 1, 'B' 2, 'C' 3, 'D' 4 through (3, 1)
// format 4 and (1, 0) format 0; names, post and OS/2.
cTables SmallFontTables();
cBytes SmallFont();
// The small font with other glyphs in its place ('A' to 'D' are glyphs 1 to 4), with room in
// its maximum profile for up to 64 points in 8 contours.
cBytes SmallFontOf(const std::vector<cBytes>& glyphs);
// The small font's glyphs in the compressed format, head's glyphDataFormat 2000.
cBytes CompressedFont();

// Embedded bitmap strikes. An image's bytes as the data table stores them: its metrics (when
// the image format has them) and its rows.
struct sSbitImage
{
    Uint16 glyph;
    cBytes data;
};
// An index sub-table. Formats 1 and 3 list consecutive glyphs; formats 2 and 5 give every image
// the size of the first and bigMetrics.
struct sSbitIndex
{
    Uint16 indexFormat, imageFormat;
    std::vector<sSbitImage> images;
    cBytes bigMetrics = {};
};
struct sSbitStrike
{
    Uint8 ppemX, ppemY;
    Uint8 bitDepth = 1;
    std::vector<sSbitIndex> indexes;
    // The horizontal line metrics; the vertical ones are the same.
    Sint8 ascender = 8, descender = -2;
    Uint8 widthMax = 10;
    Sint8 caretNumerator = 1, caretDenominator = 0;
    Uint8 flags = 1;
};
struct sSbitTables
{
    cBytes location, data;
};
// The "EBLC" and "EBDT" tables of the strikes.
sSbitTables SbitTables(const std::vector<sSbitStrike>& strikes);
struct sSbitScale
{
    Uint8 ppemX, ppemY, substituteX, substituteY;
};
// The "EBSC" table.
cBytes SbitScaleTableBytes(const std::vector<sSbitScale>& scales);
cBytes SbitSmallMetrics(Uint8 height, Uint8 width, Sint8 bearingX, Sint8 bearingY, Uint8 advance);
cBytes SbitBigMetrics(Uint8 height, Uint8 width, Sint8 bearingX, Sint8 bearingY, Uint8 advance);
// The small font with strikes.
cBytes SmallFontWithStrikes(const std::vector<sSbitStrike>& strikes,
                            const std::vector<sSbitScale>& scales = {});

// A Type 1 font as text with an eexec part, written the way font tools write them.
struct sType1Glyph
{
    std::string name;
    // The charstring before encryption, without its leading random bytes.
    cBytes charString;
};
struct sType1Sample
{
    // Behind "/Encoding ": "StandardEncoding", "ISOLatin1Encoding" or an own encoding's
    // "256 array" with its "dup" lines.
    std::string encoding = "StandardEncoding";
    std::string fontMatrix = "[0.001 0 0 0.001 0 0]";
    // More lines of the clear and of the private part.
    std::string publicExtra;
    std::string privateExtra;
    std::vector<cBytes> subrs;
    std::vector<sType1Glyph> glyphs;
    // The eexec part in hexadecimal, or raw bytes.
    bool hex = true;
    // The lenIV written, and the random bytes that lead each charstring.
    Sint32 lenIV = 4;
    Sint32 leadingBytes = 4;
    // The token that ends a charstring header: "RD" or "-|".
    std::string token = "RD";
    // The counts written behind "/Subrs " and "/CharStrings ", when not the real ones.
    std::optional<Sint32> subrCount;
    std::optional<Sint32> charStringCount;
};
cBytes Type1Text(const sType1Sample& sample);
// Charstring numbers in their shortest encoding.
cBytes Type1Numbers(const std::vector<Sint32>& numbers);
// A font of a few glyphs using stems, hint replacement, flex, subroutines and an accent.
sType1Sample Type1SampleFont();
// The small font with strikes of several index and image formats and a composite image.
cBytes SmallFontWithSampleStrikes();

// The path of a system font, or empty when it is not installed.
std::string SystemFontPath(const std::string& path);
cBytes ReadFile(const std::string& path);

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kNimbusSansType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
constexpr const char* kStandardSymbolsType1 =
    "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1";
constexpr const char* kNimbusSansOpenType =
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
// An OpenType face with "CFF " outlines and a "DSIG" table.
constexpr const char* kDingbatsSignedOpenType = "/usr/share/fonts/opentype/urw-base35/D050000L.otf";
constexpr const char* kFreeMonoBold = "/usr/share/fonts/truetype/freefont/FreeMonoBold.ttf";
constexpr const char* kLiberationMonoBold =
    "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf";

} // namespace FontSamples
