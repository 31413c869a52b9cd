/*
 * Reads the tables of an SfNT font from a stream into records that hang off a ScalerFont, and
 * looks up strings in its name table. ReadSfntTables drives the load: it drops the previous
 * records, picks one font when the stream is a collection, reads the directory, then reads the
 * tables in an order where later ones use earlier ones. FindTable searches the directory, and each
 * table found is read through a sub-stream that its reader closes. Records are allocated from the
 * font's ScalerMemory, stay on the font and go when FreeSfntTables runs. GetNameString works
 * later, on font->stream, and needs the directory still loaded.
 */
#include "ui/fonts/scaler/SfntTables.h"

#include "ui/fonts/scaler/EmbeddedBitmaps.h"
#include "ui/fonts/scaler/ScalerFont.h"
#include "ui/fonts/scaler/ScalerMemory.h"
#include "ui/fonts/scaler/ScalerStream.h"
#include "ui/fonts/scaler/hinting/TTHintContext.h"

#include <algorithm>

namespace
{

// Stands in the first four bytes of a collection, where a single font has the version of its
// directory.
constexpr Uint32 kSfntCollectionTag = SfntTag("ttcf");
constexpr Uint32 kSfntHeadMagic = 0x5F0F3CF5;
constexpr Uint32 kSfntMaxpVersion10 = 0x00010000;
// The short form, which holds nothing but the glyph count after the version.
constexpr Uint32 kSfntMaxpVersion05 = 0x00005000;

// A count read from the font must fit in what is left of its table before it sizes anything.
void _SfntCheckCount(ScalerMemory* memory, const ScalerStream* stream, Uint64 count,
                     Uint32 recordSize)
{
    // The product is taken in 64 bits: 0x40000000 records of 4 bytes give 0x100000000 here, while
    // 32 bits would wrap to 0 and let the count pass.
    if (count * recordSize > StreamRemaining(stream))
        ScalerThrow(memory, kScalerErrorBadData);
}

// Directory offsets count from the start of the whole stream, for a font inside a collection too,
// so no font offset is added. The caller closes the result with StreamClose; seeks on it count
// from the start of the table.
ScalerStream* _SfntOpenTable(ScalerFont* font, ScalerStream* stream, const SfntTableEntry* entry)
{
    return StreamOpenSub(font->memory, stream, entry->offset, entry->length, 1, nullptr);
}

// For records that own no further block, such as head, hhea, vhea and maxp. Those with an array of
// their own have a separate free function.
void _SfntFree(ScalerMemory* memory, void* record)
{
    ScalerFree(memory, record);
}

// The bits are kept and only reinterpreted: 0xFFFE becomes -2.
Sint16 _SfntReadS16(ScalerStream* stream)
{
    return Sint16(StreamReadU16(stream));
}

// Expects the stream just behind the collection tag, where ReadSfntTables leaves it after its
// test. The offsets read here are positions of font directories in the same stream.
SfntCollection* _SfntReadCollection(ScalerMemory* memory, ScalerStream* stream)
{
    const Uint32 version = StreamReadU32(stream);
    const Uint32 fontCount = StreamReadU32(stream);
    // Must come before the array is allocated, as fontCount is a full 32-bit number from the file.
    _SfntCheckCount(memory, stream, fontCount, 4);
    auto* collection = ScalerNew<SfntCollection>(memory);
    collection->memory = memory;
    collection->version = version;
    collection->offsets = ScalerNewArray<Uint32>(memory, fontCount);
    collection->fontCount = fontCount;
    for (Uint32 i = 0; i < fontCount; ++i)
        collection->offsets[i] = StreamReadU32(stream);
    return collection;
}

// The offsets go first because the memory pointer for both calls is read from the record itself.
void _SfntFreeCollection(SfntCollection* collection)
{
    if (!collection)
        return;
    ScalerFree(collection->memory, collection->offsets);
    ScalerFree(collection->memory, collection);
}

// Null when the head is rejected: a wrong version or magic number, a loca format above 1, or
// no units per em, which every scale divides by.
SfntHead* _SfntReadHead(ScalerFont* font, ScalerStream* stream, const SfntTableEntry* entry)
{
    ScalerStream* table = _SfntOpenTable(font, stream, entry);
    auto* head = ScalerNew<SfntHead>(font->memory);
    head->memory = font->memory;
    head->version = StreamReadU32(table);
    head->fontRevision = StreamReadU32(table);
    head->checkSumAdjustment = StreamReadU32(table);
    head->magicNumber = StreamReadU32(table);
    head->flags = StreamReadU16(table);
    head->unitsPerEm = StreamReadU16(table);
    // The dates are 64-bit numbers in the file, kept as two 32-bit halves, the high one first.
    for (Uint32& half : head->created)
        half = StreamReadU32(table);
    for (Uint32& half : head->modified)
        half = StreamReadU32(table);
    head->xMin = _SfntReadS16(table);
    head->yMin = _SfntReadS16(table);
    head->xMax = _SfntReadS16(table);
    head->yMax = _SfntReadS16(table);
    head->macStyle = StreamReadU16(table);
    head->lowestRecPPEM = StreamReadU16(table);
    head->fontDirectionHint = _SfntReadS16(table);
    head->indexToLocFormat = _SfntReadS16(table);
    head->glyphDataFormat = _SfntReadS16(table);
    // Closed before the checks, so that the rejecting and the accepting exit both leave no open
    // sub-stream.
    StreamClose(table, nullptr);
    // The version test looks at the lowest bit of the upper half alone: 0x00010000 gives 1 and
    // passes, 0x00020000 gives 0 and is rejected.
    if (!(head->version >> 16 & 1) || head->magicNumber != kSfntHeadMagic ||
        head->indexToLocFormat > 1 || head->unitsPerEm == 0)
    {
        _SfntFree(font->memory, head);
        return nullptr;
    }
    return head;
}

// Serves both hhea and vhea, which share one layout; the neutral field names stand for the
// horizontal or the vertical meaning. Null when the font has no such table, which ReadSfntTables
// accepts as long as the other one exists.
SfntMetricsHeader* _SfntReadMetricsHeader(ScalerFont* font, ScalerStream* stream, Uint32 tag)
{
    const SfntTableEntry* entry = FindTable(font, tag);
    if (!entry)
        return nullptr;
    ScalerStream* table = _SfntOpenTable(font, stream, entry);
    auto* header = ScalerNew<SfntMetricsHeader>(font->memory);
    header->memory = font->memory;
    header->version = StreamReadU32(table);
    header->ascender = _SfntReadS16(table);
    header->descender = _SfntReadS16(table);
    header->lineGap = _SfntReadS16(table);
    header->advanceMax = StreamReadU16(table);
    header->minSideBearing1 = _SfntReadS16(table);
    header->minSideBearing2 = _SfntReadS16(table);
    header->maxExtent = _SfntReadS16(table);
    header->caretSlopeRise = _SfntReadS16(table);
    header->caretSlopeRun = _SfntReadS16(table);
    header->caretOffset = _SfntReadS16(table);
    for (Sint16& reserved : header->reserved)
        reserved = _SfntReadS16(table);
    header->metricDataFormat = _SfntReadS16(table);
    // Decides how _SfntReadMetrics splits the matching hmtx or vmtx table.
    header->numberOfLongMetrics = StreamReadU16(table);
    StreamClose(table, nullptr);
    return header;
}

// Null when missing or of another version than 0.5 and 1.0.
SfntMaxp* _SfntReadMaxp(ScalerFont* font, ScalerStream* stream)
{
    const SfntTableEntry* entry = FindTable(font, SfntTag("maxp"));
    if (!entry)
        return nullptr;
    ScalerStream* table = _SfntOpenTable(font, stream, entry);
    auto* maxp = ScalerNew<SfntMaxp>(font->memory);
    maxp->memory = font->memory;
    maxp->version = StreamReadU32(table);
    maxp->numGlyphs = StreamReadU16(table);
    if (maxp->version == kSfntMaxpVersion10)
    {
        // The order of this list is the order of the fields in the file, so an entry can't be
        // moved without misreading those behind it.
        for (Uint16* field :
             {&maxp->maxPoints, &maxp->maxContours, &maxp->maxCompositePoints,
              &maxp->maxCompositeContours, &maxp->maxZones, &maxp->maxTwilightPoints,
              &maxp->maxStorage, &maxp->maxFunctionDefs, &maxp->maxInstructionDefs,
              &maxp->maxStackElements, &maxp->maxSizeOfInstructions, &maxp->maxComponentElements,
              &maxp->maxComponentDepth})
            *field = StreamReadU16(table);
    }
    else if (maxp->version == kSfntMaxpVersion05)
    {
        // Version 0.5 carries no limits, so small ones are set here in place of values from the
        // file.
        maxp->maxPoints = 4;
        maxp->maxZones = 1;
        maxp->maxFunctionDefs = 1;
        maxp->maxStackElements = 1;
    }
    StreamClose(table, nullptr);
    if (maxp->version != kSfntMaxpVersion10 && maxp->version != kSfntMaxpVersion05)
    {
        _SfntFree(font->memory, maxp);
        return nullptr;
    }
    // The hinting context sizes its arrays from these.
    if (maxp->maxFunctionDefs == 0)
        maxp->maxFunctionDefs = 1;
    // These replacements run for both versions, since a 1.0 table may itself hold zeros.
    if (maxp->maxPoints == 0)
        maxp->maxPoints = 4;
    if (maxp->maxStackElements == 0)
        maxp->maxStackElements = 1;
    // The second zone is the twilight zone, needed only when the font declares points for it.
    if (maxp->maxZones == 0)
        maxp->maxZones = maxp->maxTwilightPoints ? 2 : 1;
    if (maxp->maxComponentDepth > 1)
        maxp->maxComponentDepth = 1;
    // The room added must never wrap to a smaller stack.
    maxp->maxStackElements = Uint16(std::min<Uint32>(maxp->maxStackElements + 48u, 0xFFFF));
    return maxp;
}

// Needs font->head, whose format selects the entry size, so ReadSfntTables calls it only after the
// head has been accepted.
SfntLoca* _SfntReadLoca(ScalerFont* font, ScalerStream* stream, const SfntTableEntry* entry)
{
    const Sint16 format = font->head->indexToLocFormat;
    if (format != 0 && format != 1)
        ScalerThrow(font->memory, kScalerErrorBadData);
    ScalerStream* table = _SfntOpenTable(font, stream, entry);
    auto* loca = ScalerNew<SfntLoca>(font->memory);
    loca->memory = font->memory;
    loca->format = format;
    // The count follows from the table length: format 0 has 2-byte entries and shifts by 1, format
    // 1 has 4-byte entries and shifts by 2. A short table of 22 bytes gives 11 entries. Leftover
    // bytes at the end are dropped.
    loca->entryCount = StreamLength(table) >> (format + 1);
    loca->offsets = ScalerNewArray<Uint32>(font->memory, loca->entryCount);
    // Short entries store half the offset, so they are doubled here: 0x0123 becomes 0x0246. Users
    // of offsets get byte offsets in either format.
    for (Uint32 i = 0; i < loca->entryCount; ++i)
        loca->offsets[i] = format == 1 ? StreamReadU32(table) : Uint32(StreamReadU16(table)) * 2;
    StreamClose(table, nullptr);
    return loca;
}

void _SfntFreeLoca(SfntLoca* loca)
{
    if (!loca)
        return;
    ScalerFree(loca->memory, loca->offsets);
    ScalerFree(loca->memory, loca);
}

// The glyphs behind the long metrics repeat the last advance.
MetricsTable* _SfntReadMetrics(ScalerFont* font, ScalerStream* stream, const SfntTableEntry* entry,
                               const SfntMetricsHeader* header)
{
    const Sint32 glyphCount = GetGlyphCount(font);
    // A header may claim more long metrics than there are glyphs; the surplus is not read. At
    // least one is required, because the advance of the later glyphs is taken from the last long
    // one.
    const Sint32 longCount = std::min<Sint32>(header->numberOfLongMetrics, glyphCount);
    if (longCount < 1 || glyphCount < 1)
        ScalerThrow(font->memory, kScalerErrorBadData);
    ScalerStream* table = _SfntOpenTable(font, stream, entry);
    auto* metrics = ScalerNew<MetricsTable>(font->memory);
    metrics->memory = font->memory;
    metrics->glyphCount = glyphCount;
    metrics->longMetricCount = longCount;
    // One block holds both arrays, side bearings in the first half and advances in the second.
    // With 4 glyphs it has 8 elements and advances starts at element 4.
    auto* arrays = ScalerNewArray<Uint16>(font->memory, Uint64(glyphCount) * 2);
    metrics->sideBearings = reinterpret_cast<Sint16*>(arrays);
    metrics->advances = arrays + glyphCount;
    Uint16 advance = 0;
    for (Sint32 glyph = 0; glyph < glyphCount; ++glyph)
    {
        // A long metric is an advance and a side bearing, the rest are side bearings alone. With 2
        // long metrics and 4 glyphs the table is read as 2 × 4 + 2 × 2 = 12 bytes, and glyphs 2
        // and 3 keep the advance of glyph 1.
        if (glyph < longCount)
            advance = StreamReadU16(table);
        metrics->advances[glyph] = advance;
        metrics->sideBearings[glyph] = _SfntReadS16(table);
    }
    StreamClose(table, nullptr);
    return metrics;
}

void _SfntFreeMetrics(MetricsTable* metrics)
{
    if (!metrics)
        return;
    // sideBearings is the start of the shared block, so this releases the advances as well;
    // advances must never be freed by itself.
    ScalerFree(metrics->memory, metrics->sideBearings);
    ScalerFree(metrics->memory, metrics);
}

SfntGasp* _SfntReadGasp(ScalerFont* font, ScalerStream* stream, const SfntTableEntry* entry)
{
    ScalerStream* table = _SfntOpenTable(font, stream, entry);
    auto* gasp = ScalerNew<SfntGasp>(font->memory);
    gasp->memory = font->memory;
    gasp->version = StreamReadU16(table);
    gasp->rangeCount = StreamReadU16(table);
    // Checked on the sub-stream, so the ranges must fit in this table and not merely in the file.
    _SfntCheckCount(font->memory, table, gasp->rangeCount, 4);
    gasp->ranges = ScalerNewArray<SfntGaspRange>(font->memory, gasp->rangeCount);
    for (Uint32 i = 0; i < gasp->rangeCount; ++i)
    {
        gasp->ranges[i].maxPPEM = StreamReadU16(table);
        gasp->ranges[i].behavior = StreamReadU16(table);
    }
    StreamClose(table, nullptr);
    return gasp;
}

void _SfntFreeGasp(SfntGasp* gasp)
{
    if (!gasp)
        return;
    ScalerFree(gasp->memory, gasp->ranges);
    ScalerFree(gasp->memory, gasp);
}

// The fields are cleared first, so a font without the table doesn't keep the values of one loaded
// before it.
void _SfntReadPost(ScalerFont* font, ScalerStream* stream)
{
    font->underlinePosition = 0;
    font->underlineThickness = 0;
    font->isFixedPitch = 0;
    const SfntTableEntry* entry = FindTable(font, SfntTag("post"));
    if (!entry)
        return;
    ScalerStream* table = _SfntOpenTable(font, stream, entry);
    // Skips the version and the italic angle, 4 bytes each.
    StreamSeek(table, 8);
    font->underlinePosition = _SfntReadS16(table);
    font->underlineThickness = _SfntReadS16(table);
    font->isFixedPitch = Sint32(StreamReadU32(table));
    StreamClose(table, nullptr);
}

// Without the table the whole 16-bit character range is assumed.
void _SfntReadOS2(ScalerFont* font, ScalerStream* stream)
{
    font->firstChar = 0;
    font->lastChar = 0xFFFF;
    const SfntTableEntry* entry = FindTable(font, SfntTag("OS/2"));
    if (!entry)
        return;
    ScalerStream* table = _SfntOpenTable(font, stream, entry);
    // The first and last character index lie at byte 64 of the table.
    StreamSeek(table, 64);
    font->firstChar = StreamReadU16(table);
    font->lastChar = StreamReadU16(table);
    StreamClose(table, nullptr);
}

// The first tag wins when the font has both tables.
const SfntTableEntry* _SfntFindEither(const ScalerFont* font, Uint32 tag, Uint32 otherTag)
{
    const SfntTableEntry* entry = FindTable(font, tag);
    return entry ? entry : FindTable(font, otherTag);
}

// The embedded strikes; the nearest strike is never taken for a size, only exact and scaled
// ones.
void _SfntReadBitmapTables(ScalerFont* font, ScalerStream* stream)
{
    if (const SfntTableEntry* entry = _SfntFindEither(font, SfntTag("EBLC"), SfntTag("bloc")))
    {
        ScalerStream* table = _SfntOpenTable(font, stream, entry);
        font->bitmapLocations = SbitReadLocationTable(font->memory, 0, table);
        StreamClose(table, nullptr);
    }
    if (const SfntTableEntry* entry = _SfntFindEither(font, SfntTag("EBDT"), SfntTag("bdat")))
    {
        ScalerStream* table = _SfntOpenTable(font, stream, entry);
        // Only the version is read here. For a 2.x table the position of the data in the whole
        // stream is noted; otherwise bitmapDataOffset stays 0, as FreeSfntTables left it.
        const Uint32 version = StreamReadU32(table);
        StreamClose(table, nullptr);
        if (version >= 0x00020000 && version <= 0x0002FFFF)
            font->bitmapDataOffset = entry->offset;
    }
    if (const SfntTableEntry* entry = FindTable(font, SfntTag("EBSC")))
    {
        ScalerStream* table = _SfntOpenTable(font, stream, entry);
        font->bitmapScales = SbitReadScaleTable(font->memory, table);
        StreamClose(table, nullptr);
    }
}

} // namespace

// The stream must stand at the version field of the directory. The four header fields behind the
// version are read before the check, so that what remains is compared with the 16-byte entries
// alone.
SfntDirectory* ReadSfntDirectory(ScalerMemory* memory, ScalerStream* stream)
{
    const Uint32 version = StreamReadU32(stream);
    const Uint16 numTables = StreamReadU16(stream);
    const Uint16 searchRange = StreamReadU16(stream);
    const Uint16 entrySelector = StreamReadU16(stream);
    const Uint16 rangeShift = StreamReadU16(stream);
    _SfntCheckCount(memory, stream, numTables, 16);
    auto* directory = ScalerNew<SfntDirectory>(memory);
    directory->memory = memory;
    directory->version = version;
    directory->searchRange = searchRange;
    directory->entrySelector = entrySelector;
    directory->rangeShift = rangeShift;
    // The pointers and then the entries, in one block.
    directory->entries = static_cast<SfntTableEntry**>(
        ScalerAlloc(memory, numTables * Uint32(sizeof(SfntTableEntry*) + sizeof(SfntTableEntry))));
    // The entries begin right behind the last pointer, so freeing directory->entries releases both
    // parts.
    auto* entries = reinterpret_cast<SfntTableEntry*>(directory->entries + numTables);
    directory->numTables = numTables;
    for (Uint32 i = 0; i < numTables; ++i)
    {
        SfntTableEntry& entry = entries[i];
        entry.tag = StreamReadU32(stream);
        entry.checksum = StreamReadU32(stream);
        entry.offset = StreamReadU32(stream);
        entry.length = StreamReadU32(stream);
        directory->entries[i] = &entry;
    }
    return directory;
}

void FreeSfntDirectory(SfntDirectory* directory)
{
    if (!directory)
        return;
    ScalerFree(directory->memory, directory->entries);
    ScalerFree(directory->memory, directory);
}

// A linear search that doesn't rely on the entries being sorted. Of two entries with the same tag
// the first is returned, and a null directory counts as having no tables.
const SfntTableEntry* FindDirectoryEntry(const SfntDirectory* directory, Uint32 tag)
{
    if (!directory)
        return nullptr;
    for (Uint32 i = 0; i < directory->numTables; ++i)
    {
        if (directory->entries[i]->tag == tag)
            return directory->entries[i];
    }
    return nullptr;
}

// The result points into the directory and is valid until FreeSfntTables or the next
// ReadSfntTables.
const SfntTableEntry* FindTable(const ScalerFont* font, Uint32 tag)
{
    return FindDirectoryEntry(font->directory, tag);
}

// The hinting context isn't released here; ReadSfntTables replaces it itself.
void FreeSfntTables(ScalerFont* font)
{
    FreeSfntDirectory(font->directory);
    _SfntFreeCollection(font->collection);
    _SfntFree(font->memory, font->head);
    _SfntFree(font->memory, font->hhea);
    _SfntFree(font->memory, font->vhea);
    _SfntFreeMetrics(font->hmtx);
    _SfntFreeMetrics(font->vmtx);
    _SfntFree(font->memory, font->maxp);
    _SfntFreeLoca(font->loca);
    _SfntFreeGasp(font->gasp);
    SbitFreeLocationTable(font->bitmapLocations);
    SbitFreeScaleTable(font->bitmapScales);
    // Clearing the pointers lets the function run again on the same font, as it does at the start
    // of each ReadSfntTables, without freeing a record twice.
    font->bitmapLocations = nullptr;
    font->bitmapScales = nullptr;
    font->bitmapDataOffset = 0;
    font->directory = nullptr;
    font->collection = nullptr;
    font->head = nullptr;
    font->hhea = font->vhea = nullptr;
    font->hmtx = font->vmtx = nullptr;
    font->maxp = nullptr;
    font->loca = nullptr;
    font->gasp = nullptr;
}

// Returns 1 on success. It returns 0 for a font index outside the collection, a missing or
// rejected head, neither hhea nor vhea, or a missing or rejected maxp. The records read up to that
// point then stay on the font until the next FreeSfntTables. Damaged counts are reported through
// ScalerThrow instead.
int ReadSfntTables(ScalerFont* font, ScalerStream* stream, Uint32 fontIndex)
{
    ScalerMemory* memory = font->memory;
    FreeSfntTables(font);
    StreamRewind(stream);
    if (StreamReadU32(stream) == kSfntCollectionTag)
    {
        font->collection = _SfntReadCollection(memory, stream);
        // Set before the index is checked, so the number of fonts is known even when fontIndex is
        // out of range.
        font->fontCount = Sint32(font->collection->fontCount);
        if (fontIndex >= font->collection->fontCount)
            return 0;
        StreamSeek(stream, font->collection->offsets[fontIndex]);
    }
    else
        StreamRewind(stream);
    // In a single font the four bytes just tested are the version of the directory, hence the
    // rewind above; in a collection the stream has been moved to the directory of the chosen font.
    font->directory = ReadSfntDirectory(memory, stream);

    const SfntTableEntry* headEntry = FindTable(font, SfntTag("head"));
    // Bitmap-only fonts may carry their header under this tag, with the same layout.
    if (!headEntry)
        headEntry = FindTable(font, SfntTag("bhed"));
    if (headEntry)
        font->head = _SfntReadHead(font, stream, headEntry);
    if (!font->head)
        return 0;
    font->hhea = _SfntReadMetricsHeader(font, stream, SfntTag("hhea"));
    font->vhea = _SfntReadMetricsHeader(font, stream, SfntTag("vhea"));
    if (!font->hhea && !font->vhea)
        return 0;
    font->maxp = _SfntReadMaxp(font, stream);
    if (!font->maxp)
        return 0;
    if (const SfntTableEntry* entry = FindTable(font, SfntTag("loca")))
        font->loca = _SfntReadLoca(font, stream, entry);
    // Of these two tables only the position and length are noted; their contents are not read
    // here.
    if (const SfntTableEntry* entry = FindTable(font, SfntTag("CFF ")))
    {
        font->cffOffset = entry->offset;
        font->cffLength = entry->length;
    }
    if (const SfntTableEntry* entry = FindTable(font, SfntTag("DSIG")))
    {
        font->dsigOffset = entry->offset;
        font->dsigLength = entry->length;
    }
    const SfntTableEntry* hmtxEntry = FindTable(font, SfntTag("hmtx"));
    if (hmtxEntry && font->hhea)
    {
        font->hmtx = _SfntReadMetrics(font, stream, hmtxEntry, font->hhea);
        // The hook gets the horizontal metrics after they are filled in; the vertical ones are not
        // passed to it.
        if (font->hooks.hook)
            font->hooks.hook(font->hmtx, memory, GetUnitsPerEm(font), font->hooks.privateWords);
    }
    const SfntTableEntry* vmtxEntry = FindTable(font, SfntTag("vmtx"));
    if (vmtxEntry && font->vhea)
        font->vmtx = _SfntReadMetrics(font, stream, vmtxEntry, font->vhea);
    // An empty table is treated as missing, since its reader expects a version and a count.
    if (const SfntTableEntry* entry = FindTable(font, SfntTag("gasp")); entry && entry->length)
        font->gasp = _SfntReadGasp(font, stream, entry);
    _SfntReadBitmapTables(font, stream);
    // The context belongs to the font loaded before, so it goes even when the new font gets none.
    TTFreeHintContext(font->trueTypeHints);
    font->trueTypeHints = nullptr;
    const Sint16 dataFormat = font->head ? font->head->glyphDataFormat : 2000;
    // The font itself is passed on, so this has to follow the tables above, maxp with its adjusted
    // limits among them. Fonts with a CFF table or one of these three data formats are left
    // without a context.
    if (dataFormat != 2000 && dataFormat != 2001 && dataFormat != 2002 &&
        !FindTable(font, SfntTag("CFF ")))
        font->trueTypeHints = TTNewHintContext(memory, stream, font);
    _SfntReadPost(font, stream);
    _SfntReadOS2(font, stream);
    return 1;
}

// Finds the first record that matches the language, the name and the font's wanted platform and
// encoding. At most one of text8 and text16 is set; both stay null when nothing matches. The text
// is allocated from font->memory and is not freed here, so it passes to the caller.
void GetNameString(ScalerFont* font, Uint16 languageId, Uint16 nameId, char** text8,
                   Uint16** text16)
{
    *text8 = nullptr;
    *text16 = nullptr;
    const SfntTableEntry* entry = FindTable(font, SfntTag("name"));
    if (!entry)
        return;
    ScalerMemory* memory = font->memory;
    ScalerStream* table = _SfntOpenTable(font, font->stream, entry);
    StreamReadU16(table);
    const Uint16 count = StreamReadU16(table);
    const Uint16 stringOffset = StreamReadU16(table);
    // Each name record takes 12 bytes, the six 16-bit fields read in the loop.
    _SfntCheckCount(memory, table, count, 12);
    for (Uint32 i = 0; i < count; ++i)
    {
        const Uint16 platform = StreamReadU16(table);
        const Uint16 encoding = StreamReadU16(table);
        const Uint16 language = StreamReadU16(table);
        const Uint16 id = StreamReadU16(table);
        const Uint16 length = StreamReadU16(table);
        const Uint16 offset = StreamReadU16(table);
        if (platform != font->wantedPlatform || encoding != font->wantedEncoding ||
            language != languageId || id != nameId)
            continue;
        // Two bytes more than the text, so that a terminator fits whether it ends up as 8-bit or
        // 16-bit text.
        auto* bytes = static_cast<Uint8*>(ScalerAlloc(memory, length + 2u));
        // The string position counts from the start of the table, and the sum is formed in 32 bits
        // so that it can't wrap at 0xFFFF. The seek loses the place in the record list, which does
        // no harm because the loop ends after this record.
        StreamSeek(table, Uint32(stringOffset) + offset);
        StreamReadBytes(table, bytes, length);
        // Even-length text with a zero byte near its start is taken for 16-bit text.
        Uint8* examined = bytes + std::min<Uint32>(length, 10);
        // At most the first 10 bytes are examined. The bytes 00 41 00 42 count as 16-bit text,
        // while an empty name has nothing to examine and becomes an empty 8-bit string.
        if (length % 2 == 0 && std::find(bytes, examined, Uint8(0)) != examined)
        {
            // The big-endian pairs are turned into native units in place. Unit n occupies the two
            // bytes it is made from, and both are read before it is written, so going upwards
            // destroys no unread byte: 00 41 becomes 0x0041.
            auto* units = reinterpret_cast<Uint16*>(bytes);
            for (Uint32 unit = 0; unit < length / 2u; ++unit)
                units[unit] = Uint16(bytes[2 * unit] << 8 | bytes[2 * unit + 1]);
            units[length / 2] = 0;
            *text16 = units;
        }
        else
        {
            bytes[length] = 0;
            bytes[length + 1] = 0;
            *text8 = reinterpret_cast<char*>(bytes);
        }
        break;
    }
    StreamClose(table, nullptr);
}
