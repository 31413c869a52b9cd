/*
 * Builds the program-wide table of terrain brushes from exemplars and keeps a cache of the grey
 * images that give brushes their shape. The first TRNGetBrushTable call passes the exemplars of
 * the brush group through TRNReadBrush, which reads up to four operation entries and rejects the
 * brush when a present entry lacks a required property. An entry gets only a shape id here;
 * TRNLoadBrushShape fetches and converts the texture when asked. TRNReleaseBrushTable, called
 * directly or by the framework's shutdown hook, frees the table and empties the cache, and a later
 * call builds the table again.
 */
#include "terrain/engine/TRNBrushTable.h"

#include "framework/cKWFrameWork.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYRTextureManager.h"
#include "render/models/cIVYRTextureImage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "terrain/engine/TRNExemplars.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

constexpr Float32 kBrushDegreesToRadians = 0.017453292f;
constexpr Float32 kBrushTwoPi = 6.2831855f;
// Property ids of an entry count from its base, from base - 2 (shape id) to base + 7 (effect key).
constexpr Uint32 kBrushFirstEntryBase = 0x8a020202;
constexpr Uint32 kBrushShapeGroup = 0x891b0e1a;

// The grey levels of the first level of a texture image's first image: one byte a pixel as it
// stands, or the luminance of four-byte colour pixels. Other layouts (packed and compressed
// pixels) give nothing.
bool _BrushGreyLevels(const cVYRTextureDesc& desc, sTRNGreyImage& out)
{
    if (desc.width == 0 || desc.height == 0 || desc.imageCount == 0 || desc.levels == 0 ||
        !desc.pixels || !desc.pixels[0] || desc.pixelType != kKWGDriverType_UnsignedByte)
        return false;
    const auto* bytes = static_cast<const Uint8*>(desc.pixels[0]);
    const size_t count = static_cast<size_t>(desc.width) * desc.height;
    // The output is resized before the pixel format is known, so after a false answer its contents
    // mean nothing.
    out.width = desc.width;
    out.height = desc.height;
    out.pixels.resize(count);
    switch (desc.pixelFormat)
    {
        case kKWGDriverPixelFormat_Luminance:
        case kKWGDriverPixelFormat_Alpha:
            std::copy_n(bytes, count, out.pixels.begin());
            return true;
        case kKWGDriverPixelFormat_BGRA:
        case kKWGDriverPixelFormat_RGBA:
        {
            const bool bgra = desc.pixelFormat == kKWGDriverPixelFormat_BGRA;
            for (size_t i = 0; i < count; ++i)
            {
                const Uint8* p = bytes + 4 * i;
                const Uint32 r = bgra ? p[2] : p[0], g = p[1], b = bgra ? p[0] : p[2];
                // The weights add up to 1000 and the 500 rounds to nearest: pure red 255 gives
                // (76245 + 500) / 1000 = 76, and white stays 255. Alpha is ignored.
                out.pixels[i] = static_cast<Uint8>((299 * r + 587 * g + 114 * b + 500) / 1000);
            }
            return true;
        }
        default:
            return false;
    }
}

// Five per-zoom values; a shorter array repeats its last entry, an empty or missing one fails.
bool _BrushLevels(const cIKWPropertyHolder* properties, Uint32 id,
                  Float32 (&out)[kTRNBrushZoomLevels])
{
    std::vector<Float32> values;
    if (!GetPropertyFloat32Array(properties, id, values) || values.empty())
        return false;
    // Two values {10, 20} become 10, 20, 20, 20, 20; values past the fifth are ignored.
    for (Uint32 level = 0; level < kTRNBrushZoomLevels; ++level)
        out[level] = values[std::min<size_t>(level, values.size() - 1)];
    return true;
}

// Which optional properties a kind requires.
struct sBrushKindNeeds
{
    bool shape, object, spin, maxPerCell, effect;
};

sBrushKindNeeds _BrushNeeds(Uint32 kind)
{
    // The shape rule repeats sTRNBrushEntry::HasShapeFlag, so a new kind without a shape has to be
    // entered in both.
    sBrushKindNeeds needs{kind != kTRNBrushWaterErosion && kind != kTRNBrushWaterSource, false,
                          false, false, false};
    needs.object = needs.spin = kind == kTRNBrushScatterObjects;
    needs.maxPerCell = kind == kTRNBrushScatterObjects || kind == kTRNBrushEffects;
    needs.effect = kind == kTRNBrushEffects;
    return needs;
}

// 0: no entry at this base; 1: an entry; -1: the entry's required properties do not read.
int _ReadBrushEntry(const cIKWPropertyHolder* properties, Uint32 base, sTRNBrushEntry& entry)
{
    // The kind decides whether an entry exists at all. A missing or out-of-range kind only skips
    // this base, whereas any failure further down makes TRNReadBrush reject the whole brush.
    if (!GetPropertyUint32(properties, base + 3, entry.kind) || entry.kind > kTRNBrushNone)
        return 0;
    if (!_BrushLevels(properties, base, entry.size) ||
        !_BrushLevels(properties, base + 1, entry.strength))
        return -1;
    GetPropertyBool(properties, base - 1, entry.followStroke);
    const sBrushKindNeeds needs = _BrushNeeds(entry.kind);
    if (needs.shape && (!GetPropertyUint32(properties, base - 2, entry.shapeId) ||
                        !GetPropertyUint8(properties, base + 2, entry.neutral)))
        return -1;
    if (needs.object && !GetPropertyUint32(properties, base + 4, entry.objectId))
        return -1;
    if (needs.spin)
    {
        Float32 spin = 0.0f;
        if (GetPropertyFloat32(properties, base + 5, spin))
            entry.spin = spin / 360.0f;
    }
    if (needs.maxPerCell && !GetPropertyUint32(properties, base + 6, entry.maxPerCell))
        return -1;
    if (needs.effect)
    {
        std::vector<Uint32> key;
        if (!GetPropertyUint32Array(properties, base + 7, key) || key.size() < 2)
            return -1;
        entry.effectKey[0] = key[0];
        entry.effectKey[1] = key[1];
    }
    return 1;
}

// Hands out a reference to the pointer itself, so that TRNGetBrushTable can set it and
// TRNReleaseBrushTable can null it; null means not loaded.
std::map<Uint32, sTRNBrush>*& _BrushTablePointer()
{
    static std::map<Uint32, sTRNBrush>* table = nullptr;
    return table;
}

std::map<Uint32, std::shared_ptr<const sTRNGreyImage>>& _BrushShapes()
{
    static std::map<Uint32, std::shared_ptr<const sTRNGreyImage>> shapes;
    return shapes;
}

void _BrushReleaseHook(void*)
{
    TRNReleaseBrushTable();
}

void _LoadBrushes(std::map<Uint32, sTRNBrush>& table)
{
    TRNForEachExemplarOfGroup(
        kTRNBrushExemplarGroup,
        [&table](const cKWPersistResourceKey& key, const cIKWPropertyHolder* properties)
        {
            sTRNBrush brush;
            // The instance id alone is the brush id, and the first exemplar that reads properly
            // wins. Testing for a duplicate first also keeps it from drawing a rotation from the
            // generator.
            if (!table.count(key.instance) &&
                TRNReadBrush(properties, brush, TRNGetTerrainBrushRandom()))
                table.emplace(key.instance, std::move(brush));
        });
}

} // namespace

cPXRandom& TRNGetTerrainBrushRandom()
{
    static cPXRandom random(16);
    return random;
}

bool TRNReadBrush(const cIKWPropertyHolder* properties, sTRNBrush& out, cPXRandom& random)
{
    if (!properties)
        return false;
    sTRNBrush brush;
    Float32 step = 0.5f;
    GetPropertyFloat32(properties, 0x8a020102, step);
    brush.rotationStep = step * kBrushDegreesToRadians;
    // A step of exactly 0 marks a brush that does not rotate; without the property the step is 0.5
    // degrees, about 0.0087 radians.
    brush.rotates = step != 0.0f;
    Float32 cursor[kTRNBrushZoomLevels];
    if (_BrushLevels(properties, 0x8a020101, cursor))
        std::copy(cursor, cursor + kTRNBrushZoomLevels, brush.cursorSize);
    GetPropertyUint32(properties, 0x8a020103, brush.startSound);
    GetPropertyUint32(properties, 0x8a020104, brush.endSound);
    for (Uint32 k = 0; k < 4; ++k)
    {
        std::vector<Uint32> pair;
        // A pair that is missing or too short leaves the default cursor key from the header in
        // place.
        if (GetPropertyUint32Array(properties, 0xaa2ed800 + k, pair) && pair.size() >= 2)
        {
            brush.cursorKeys[k][0] = pair[0];
            brush.cursorKeys[k][1] = pair[1];
        }
    }
    GetPropertyUint32(properties, 0xaa2ed804, brush.cursorIds[0]);
    GetPropertyUint32(properties, 0xaa2ed805, brush.cursorIds[1]);
    for (Uint32 k = 0; k < kTRNBrushMaxOperations; ++k)
    {
        sTRNBrushEntry entry;
        // Bases lie 0x100 apart: 0x8a020202, 0x8a020302 and so on. Gaps are closed up, so entries
        // at bases 0 and 2 become operations 0 and 1.
        const int read = _ReadBrushEntry(properties, kBrushFirstEntryBase + 0x100 * k, entry);
        if (read < 0)
            return false;
        if (read == 0)
            continue;
        for (Uint32 level = 0; level < kTRNBrushZoomLevels; ++level)
            brush.maxSize[level] = std::max(brush.maxSize[level], entry.size[level]);
        brush.operations.push_back(std::move(entry));
    }
    if (brush.operations.empty())
        return false;
    // Drawn last, so rejected and non-rotating brushes take nothing from the generator; out is
    // likewise untouched until the brush is complete.
    brush.rotation =
        brush.rotates ? static_cast<Float32>(random.RangeDouble(0.0, kBrushTwoPi)) : 0.0f;
    out = std::move(brush);
    return true;
}

std::map<Uint32, sTRNBrush>& TRNGetBrushTable()
{
    std::map<Uint32, sTRNBrush>*& table = _BrushTablePointer();
    if (!table)
    {
        // The pointer is set before loading, so a call made during the load gets the partly filled
        // table instead of starting a second one.
        table = new std::map<Uint32, sTRNBrush>();
        if (cKWFrameWork* frameWork = KWFrameWork())
            frameWork->AddShutdownHook(_BrushReleaseHook, nullptr);
        _LoadBrushes(*table);
    }
    return *table;
}

// References into the table dangle after this, but shape images still held through a shared
// pointer live on.
void TRNReleaseBrushTable()
{
    std::map<Uint32, sTRNBrush>*& table = _BrushTablePointer();
    if (!table)
        return;
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->RemoveShutdownHook(_BrushReleaseHook);
    delete table;
    table = nullptr;
    _BrushShapes().clear();
}

std::shared_ptr<const sTRNGreyImage> TRNLoadBrushShape(Uint32 shapeId)
{
    // The cache comes before the resources, so a shape put in by TRNSetBrushShape takes precedence
    // over the stored texture. Failures are not cached, and such an id is looked up again on each
    // call.
    const auto found = _BrushShapes().find(shapeId);
    if (found != _BrushShapes().end())
        return found->second;
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIVYRTextureImage> image;
    if (!resources ||
        !resources->GetResource(
            cKWPersistResourceKey(kVYRTextureResourceType, kBrushShapeGroup, shapeId),
            kVYRTextureImageIID, image.AsPPVoid(), 0, 0) ||
        !image)
        return nullptr;
    sTRNGreyImage shape;
    const cVYRTextureDesc* desc = image->GetImageInfo();
    // The grey levels are copied out while the image reference is held, so the cached shape does
    // not need the texture afterwards.
    if (!desc || !_BrushGreyLevels(*desc, shape) || !shape.IsUsable())
        return nullptr;
    auto loaded = std::make_shared<const sTRNGreyImage>(std::move(shape));
    _BrushShapes()[shapeId] = loaded;
    return loaded;
}

void TRNSetBrushShape(Uint32 shapeId, sTRNGreyImage shape)
{
    if (!shape.IsUsable())
    {
        // An unusable image removes the cached shape, and the next load goes back to the
        // resources.
        _BrushShapes().erase(shapeId);
        return;
    }
    _BrushShapes()[shapeId] = std::make_shared<const sTRNGreyImage>(std::move(shape));
}
