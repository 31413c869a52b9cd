/*
 * Keeps textures in a vector whose index is the texture name, and recycles deleted names through a
 * free list. SetDevice comes first: it chooses the formats, fills the converters from them and
 * makes a default texture. CreateTexture then records size and format and makes the surface, and
 * UpdateTexture converts the caller's pixels into one mipmap level of it. When the device goes,
 * ReleaseSurfaces drops the surfaces but keeps records and display system, so RestoreSurfaces can
 * make empty surfaces again; the pixels have to be uploaded anew.
 */
#include "gfx/directx/cKWD3DTextureTable.h"

#include "gfx/driver/cIKWGDriver.h"
#include "platform/PXD3DLayer.h"

#include <algorithm>

namespace
{

// Colour and alpha bits each internal format asks for; DXT formats without a compressed
// format of their own fall back to RGB5A1 and RGBA4.
constexpr Uint32 kTableWantedColor[5] = {16, 24, 16, 16, 32};
// Read together with the colour table: index 2 asks for 16 colour bits and 4 alpha bits, index 1
// for 24 and none.
constexpr Uint32 kTableWantedAlpha[5] = {0, 0, 4, 1, 8};

// Counts the halvings of the longer side down to 1, plus the top level: 256 x 64 gives 9, 5 x 3
// gives 3 (5, 2, 1) and 1 x 1 gives 1.
Uint32 _TableChainLength(Uint32 width, Uint32 height)
{
    Uint32 levels = 1;
    for (Uint32 size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    return levels;
}

// Either value is enough, so a compressed format known by its fourCC counts even with a bit count
// of 0.
bool _TableHasFormat(const cKWD3DTextureFormat& f)
{
    return f.bitsPerPixel || f.fourCC;
}

} // namespace

// Ranks the device's formats for each internal format by levels 0 to 7, where a higher level beats
// any lower one. Exact colour and alpha is 7; 6 to 4 are alpha exact, above and below the wish; 3
// to 1 are the same for colour. Alpha therefore outranks colour when alpha is wanted. With 16
// colour and 4 alpha bits wanted, a 16/1 format reaches level 4, a 32/8 one then replaces it at
// level 5, and a 16/4 one wins at 7. With an empty list the entries stay all zero.
void cKWD3DTextureTable::ChooseFormats(const std::vector<cKWD3DTextureFormat>& formats,
                                       cKWD3DTextureFormat chosen[kInternalFormats])
{
    for (Uint32 i = 0; i < kInternalFormats; ++i)
    {
        chosen[i] = cKWD3DTextureFormat();
        Uint32 wanted = i;
        if (i >= kKWGDriverInternalFormat_DXT1)
        {
            const Uint32 id =
                i == kKWGDriverInternalFormat_DXT1
                    ? kKWD3DFormat_DXT1
                    : (i == kKWGDriverInternalFormat_DXT3 ? kKWD3DFormat_DXT3 : kKWD3DFormat_DXT5);
            const auto it =
                std::find_if(formats.begin(), formats.end(),
                             [id](const cKWD3DTextureFormat& f) { return f.formatId == id; });
            if (it != formats.end())
            {
                chosen[i] = *it;
                continue;
            }
            // No compressed format was offered, so the search below runs with the wishes of an
            // uncompressed one; wanted must stay below 5, the size of the wish tables.
            wanted = i == kKWGDriverInternalFormat_DXT1 ? kKWGDriverInternalFormat_RGB5A1
                                                        : kKWGDriverInternalFormat_RGBA4;
        }
        const Uint32 w = kTableWantedColor[wanted];
        const Uint32 a = kTableWantedAlpha[wanted];
        Uint32 level = 0;
        // Null only while level is 0. The cases that compare with best do so only at the current
        // level, which is above 0 by then, so best is set whenever it is read.
        const cKWD3DTextureFormat* best = nullptr;
        std::vector<const cKWD3DTextureFormat*> list;
        for (const cKWD3DTextureFormat& f : formats)
        {
            // The best level f reaches from the current one up; at the current level a format
            // must also be at least as good as the best so far.
            for (Sint32 test = 7; test >= static_cast<Sint32>(level); --test)
            {
                const bool same = static_cast<Uint32>(test) == level;
                bool pass = false;
                bool better = !same;
                switch (test)
                {
                    // Not reached in practice: from level 0, a colour count equal to, above or
                    // below w has already passed at 3, 2 or 1.
                    case 0:
                        pass = true;
                        break;
                    case 1:
                        pass = f.colorBits < w && (!same || f.colorBits >= best->colorBits);
                        better = better || f.colorBits > best->colorBits;
                        break;
                    case 2:
                        pass = f.colorBits > w && (!same || f.colorBits <= best->colorBits);
                        better = better || f.colorBits < best->colorBits;
                        break;
                    case 3:
                        pass = f.colorBits == w;
                        break;
                    // Below the wished alpha, more bits are better; above it, in case 5, fewer
                    // are. Both need a > 0, so a format wanted without alpha is judged by colour
                    // or by the exact match.
                    case 4:
                        pass = a > 0 && f.alphaBits > 0 && f.alphaBits < a &&
                               (!same || f.alphaBits >= best->alphaBits);
                        better = better || (pass && f.alphaBits > best->alphaBits);
                        break;
                    case 5:
                        pass =
                            a > 0 && f.alphaBits > a && (!same || f.alphaBits <= best->alphaBits);
                        better = better || (pass && f.alphaBits < best->alphaBits);
                        break;
                    case 6:
                        pass = a > 0 && f.alphaBits == a;
                        break;
                    default:
                        pass = f.alphaBits == a && f.colorBits == w;
                        break;
                }
                if (!pass)
                    continue;
                // A higher level or a closer bit count drops the earlier candidates; an equal one
                // joins them. The first in the list wins, so ties go to the device's own order.
                if (better)
                    list.clear();
                best = &f;
                list.push_back(&f);
                level = static_cast<Uint32>(test);
                break;
            }
        }
        if (!list.empty())
            chosen[i] = *list.front();
    }
}

cKWD3DTextureTable::~cKWD3DTextureTable()
{
    Reset();
}

void cKWD3DTextureTable::SetDevice(cPXD3DSystem* system, cPXD3DDevice* device,
                                   const std::vector<cKWD3DTextureFormat>& formats)
{
    // A table that already has a system ignores the call; Reset must run before another system can
    // be set.
    if (!system || !device || mSystem)
        return;
    system->AddRef();
    device->AddRef();
    mSystem = system;
    mDevice = device;
    ChooseFormats(formats, mChosen);
    // The converters depend on the chosen formats, and the default texture uses both, which fixes
    // the order of these steps.
    for (Uint32 source = 0; source < kKWD3DSourceLayouts; ++source)
        KWD3DFillConverterRow(source, mChosen, mConverters[source]);
    _CreateDefaultTexture();
}

// Reuses the name freed last before growing the vector. Growth can move the records, so a pointer
// from GetRecord must not be kept across this call.
Uint32 cKWD3DTextureTable::AllocateName()
{
    if (!mFreeNames.empty())
    {
        const Uint32 name = mFreeNames.back();
        mFreeNames.pop_back();
        cKWD3DTextureRecord& record = mTextures[name];
        record.inUse = true;
        // A width of 0 marks a name without a texture yet; RestoreSurfaces skips such records.
        // Filters, wraps and priority keep the values of the name's previous use.
        record.width = 0;
        record.height = 0;
        return name;
    }
    mTextures.emplace_back();
    mTextures.back().inUse = true;
    return static_cast<Uint32>(mTextures.size() - 1);
}

// A second delete of the same name finds no record and does nothing, so a name cannot enter the
// free list twice.
void cKWD3DTextureTable::DeleteTexture(Uint32 name)
{
    cKWD3DTextureRecord* record = GetRecord(name);
    if (!record)
        return;
    if (record->surface)
        record->surface->Release();
    record->surface = nullptr;
    record->inUse = false;
    mFreeNames.push_back(name);
}

bool cKWD3DTextureTable::IsTexture(Uint32 name) const
{
    return name < mTextures.size() && mTextures[name].inUse;
}

bool cKWD3DTextureTable::HasSurface(Uint32 name) const
{
    return IsTexture(name) && mTextures[name].surface;
}

// Judges by the internal format asked for, not by the device format chosen to serve it.
bool cKWD3DTextureTable::HasAlpha(Uint32 name) const
{
    return IsTexture(name) && mTextures[name].internalFormat != kKWGDriverInternalFormat_RGB5 &&
           mTextures[name].internalFormat != kKWGDriverInternalFormat_RGB8;
}

cKWD3DTextureRecord* cKWD3DTextureTable::GetRecord(Uint32 name)
{
    return IsTexture(name) ? &mTextures[name] : nullptr;
}

void cKWD3DTextureTable::SetPriority(Uint32 name, float priority)
{
    cKWD3DTextureRecord* record = GetRecord(name);
    if (!record)
        return;
    record->priority = priority;
    // The exact float comparison needs the same literal from the caller. The bit affects the next
    // surface made, not the present one, and a later change of priority does not clear it.
    if (priority == 0.95f)
        record->flags |= 1;
}

bool cKWD3DTextureTable::SetParameter(Uint32 name, Uint32 parameter, Uint32 value)
{
    cKWD3DTextureRecord* record = GetRecord(name);
    if (!record || parameter > kKWGDriverTextureParam_WrapT)
        return false;
    // The order of this array is the meaning of parameter, and GetParameters writes its four
    // values in the same order.
    Uint32* fields[4] = {&record->magFilter, &record->minFilter, &record->wrapS, &record->wrapT};
    *fields[parameter] = value;
    return true;
}

bool cKWD3DTextureTable::GetParameters(Uint32 name, Uint32 out[4]) const
{
    if (!IsTexture(name))
        return false;
    const cKWD3DTextureRecord& record = mTextures[name];
    out[0] = record.magFilter;
    out[1] = record.minFilter;
    out[2] = record.wrapS;
    out[3] = record.wrapT;
    return true;
}

// Bad arguments leave the old texture untouched. After the checks the record is overwritten and
// the old surface released, so a failed creation leaves a sized record without a surface, which
// RestoreSurfaces tries again. Without a device the call only records the request and returns
// true.
bool cKWD3DTextureTable::CreateTexture(Uint32 name, Uint32 flags, Uint32 internalFormat,
                                       Uint32 width, Uint32 height, Uint32 levels)
{
    cKWD3DTextureRecord* record = GetRecord(name);
    if (!record || width < 1 || width > 4096 || height < 1 || height > 4096 ||
        internalFormat >= kInternalFormats)
        return false;
    record->flags = flags;
    record->internalFormat = internalFormat;
    record->width = width;
    record->height = height;
    // Levels beyond the 1 x 1 level do not exist.
    record->levels = std::min(levels, _TableChainLength(width, height));
    if (record->surface)
        record->surface->Release();
    record->surface = nullptr;
    return mDevice ? _CreateSurface(*record) : true;
}

// Overwrites record.surface without releasing it, so callers must come with a null one.
bool cKWD3DTextureTable::_CreateSurface(cKWD3DTextureRecord& record)
{
    const cKWD3DTextureFormat& format = mChosen[record.internalFormat];
    if (!mSystem || !_TableHasFormat(format))
        return false;
    sPXD3DSurfaceDesc desc;
    desc.caps =
        kPXD3DSurfaceTexture | kPXD3DSurfaceMipmap | kPXD3DSurfaceComplex | kPXD3DSurfaceManaged;
    // CreateTexture replaces the flags, so the priority is tested as well to keep the dynamic
    // hint. The opaque hint applies only when the surface is not dynamic.
    const bool dynamic = (record.flags & 1) || record.priority == 0.95f;
    if (dynamic)
        desc.caps |= kPXD3DSurfaceHintDynamic;
    else if (record.flags & 2)
        desc.caps |= kPXD3DSurfaceOpaque;
    desc.width = record.width;
    desc.height = record.height;
    desc.mipmapCount = std::max<Uint32>(1, record.levels);
    desc.format.flags = format.pixelFlags;
    desc.format.fourCC = format.fourCC;
    desc.format.bitCount = format.bitsPerPixel;
    desc.format.redMask = format.redMask;
    desc.format.greenMask = format.greenMask;
    desc.format.blueMask = format.blueMask;
    desc.format.alphaMask = format.alphaMask;
    return !PXD3DFailed(mSystem->CreateSurface(desc, &record.surface)) && record.surface;
}

bool cKWD3DTextureTable::UpdateTexture(Uint32 name, Sint32 level, Sint32 x, Sint32 y, Sint32 width,
                                       Sint32 height, Uint32 pixelFormat, Uint32 pixelType,
                                       Sint32 rowLength, const void* pixels)
{
    cKWD3DTextureRecord* record = GetRecord(name);
    // Level 0 is let through separately because a texture made with 0 levels still has its one top
    // surface.
    if (!record || !record->surface || level < 0 ||
        (level != 0 && static_cast<Uint32>(level) >= record->levels))
        return false;
    Uint32 layout = 0;
    if (!KWD3DSourceFormatIndex(pixelFormat, pixelType, &layout))
        return false;
    const KWD3DPixelConverter converter = mConverters[layout][record->internalFormat];
    if (!converter)
        return false;
    // Packed files say where the rectangle lies: it must stay inside the level.
    const Sint64 levelWidth = std::max<Uint32>(1, record->width >> level);
    // Each side halves on its own and stops at 1: level 5 of a 64 x 16 texture is 2 x 1.
    const Sint64 levelHeight = std::max<Uint32>(1, record->height >> level);
    if (x < 0 || y < 0 || width < 0 || height < 0 || rowLength < 0 ||
        static_cast<Sint64>(x) + width > levelWidth ||
        static_cast<Sint64>(y) + height > levelHeight)
        return false;
    // A rowLength of 0 means tightly packed rows. At 16 bits per pixel, a row of 100 pixels gives
    // a pitch of 200 bytes, which must fit the signed 32-bit argument of the converter.
    const Sint64 rowPixels = rowLength ? rowLength : width;
    const Sint64 sourcePitch = KWD3DSourceBitsPerPixel(layout) * rowPixels / 8;
    if (sourcePitch > 0x7fffffff)
        return false;

    cPXD3DSurface* surface = record->surface;
    // This extra reference is the one the walk gives up at the first step down, or the final
    // Release does; the record's own reference stays intact.
    surface->AddRef();
    for (Sint32 i = 0; i < level; ++i)
    {
        cPXD3DSurface* next = nullptr;
        const PXD3DResult result =
            surface->GetAttachedSurface(kPXD3DSurfaceTexture | kPXD3DSurfaceMipmap, &next);
        surface->Release();
        if (PXD3DFailed(result) || !next)
            return false;
        surface = next;
    }
    sPXD3DLockedRect lock;
    const Uint32 flags =
        kPXD3DLockWait | kPXD3DLockWriteOnly | kPXD3DLockNoSysLock | kPXD3DLockDiscard;
    PXD3DResult result = surface->Lock(lock, flags);
    // A lost surface gets up to four rounds of restore and lock; other failures end the update at
    // once.
    for (int tries = 0; result == kPXD3DSurfaceLost && tries < 4; ++tries)
    {
        if (PXD3DFailed(surface->Restore()))
            break;
        result = surface->Lock(lock, flags);
    }
    if (PXD3DFailed(result))
    {
        surface->Release();
        return false;
    }
    const bool covers = x == 0 && y == 0 && width == levelWidth && height == levelHeight;
    if (lock.linearSize)
    {
        // Compressed data come in whole levels only; a part of one copies nothing.
        if (covers && pixels)
            converter(lock.bits, pixels, static_cast<Sint32>(lock.linearSize),
                      static_cast<Sint32>(lock.linearSize), lock.linearSize, 1);
    }
    else if (pixels && width && height)
    {
        // Steps y rows down and x pixels in: x = 3 at 16 bits is 6 bytes. The pitch comes from the
        // lock because surface rows may be padded.
        const Uint32 bits = surface->GetPixelFormat().bitCount;
        Uint8* destination = static_cast<Uint8*>(lock.bits) +
                             static_cast<std::ptrdiff_t>(y) * lock.pitch +
                             static_cast<std::ptrdiff_t>(x) * bits / 8;
        converter(destination, pixels, lock.pitch, static_cast<Sint32>(sourcePitch),
                  static_cast<Uint32>(width), static_cast<Uint32>(height));
    }
    surface->Unlock();
    surface->Release();
    return true;
}

// Keeps mSystem and the records. With mDevice null, CreateTexture knows to put off making
// surfaces.
void cKWD3DTextureTable::ReleaseSurfaces()
{
    for (cKWD3DTextureRecord& record : mTextures)
        if (record.inUse && record.surface)
        {
            record.surface->Release();
            record.surface = nullptr;
        }
    if (mDevice)
        mDevice->Release();
    mDevice = nullptr;
}

void cKWD3DTextureTable::RestoreSurfaces(cPXD3DDevice* device)
{
    // Taking the new reference first keeps the device alive when the same one is passed again.
    if (device)
        device->AddRef();
    if (mDevice)
        mDevice->Release();
    mDevice = device;
    for (cKWD3DTextureRecord& record : mTextures)
        if (record.inUse && record.width && !record.surface)
            _CreateSurface(record);
}

// Releases what is held and forgets the names, so old names become invalid. The free list has to
// go with the records, since its entries index them.
void cKWD3DTextureTable::Reset()
{
    DeleteTexture(0);
    for (cKWD3DTextureRecord& record : mTextures)
        if (record.surface)
            record.surface->Release();
    mTextures.clear();
    mFreeNames.clear();
    if (mDevice)
        mDevice->Release();
    mDevice = nullptr;
    if (mSystem)
        mSystem->Release();
    mSystem = nullptr;
}

void cKWD3DTextureTable::_CreateDefaultTexture()
{
    // On an empty table this is name 0, the one Reset deletes first.
    const Uint32 name = AllocateName();
    const Uint32 white = 0xffffffff;
    CreateTexture(name, 0, kKWGDriverInternalFormat_RGBA8, 1, 1, 1);
    UpdateTexture(name, 0, 0, 0, 1, 1, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte, 1,
                  &white);
}
