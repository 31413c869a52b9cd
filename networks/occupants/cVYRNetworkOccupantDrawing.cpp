/*
 * Draws one network piece: the quad of its four corners, an optional overlay beneath it, one-way
 * arrows above it and any loose triangles. Draw first brings the texture cache to the context's
 * detail, then lights the piece if that is still due, picks a draw state and hands the geometry to
 * the driver. Draw states, services and cached textures live in one static record that the pieces
 * share. InitNetworkOccupantStatics has to fill that record before drawing, or the states stay at
 * their defaults and no texture loads.
 */
#include "networks/occupants/cVYRNetworkOccupant.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "framework/KWSystemServices.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYRLightingManager.h"
#include "render/cIVYRTextureManager.h"
#include "render/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <unordered_map>

namespace
{

constexpr Uint32 kNetworkOccupantTextureGroup = 0x1abe787d;
// Both arrow ids end in a zero digit, so _NetworkOccupantTextureKey adds the texture detail to
// them.
constexpr Uint32 kNetworkOccupantStraightArrow = 0x0be35eb0;
constexpr Uint32 kNetworkOccupantDiagonalArrow = 0x0be35ec0;
constexpr Uint8 kNetworkOccupantNoArrow = 0xff;
// Pieces drawn with the avenue look.
constexpr Uint32 kNetworkOccupantAvenueTextures[] = {
    0x04003500, 0x04003600, 0x04005200, 0x04005300, 0x04005400, 0x04006900, 0x04007100,
    0x04007400, 0x04007500, 0x04008500, 0x04009000, 0x04009300, 0x04009400,
};
// Pure diagonal pieces and diagonal ends keep the normal draw state.
constexpr Uint32 kNetworkOccupantDiagonalWords[] = {
    0x03010000, 0x00030100, 0x00000301, 0x01000003, 0x01000000, 0x00010000,
    0x00000100, 0x00000001, 0x03000000, 0x00030000, 0x00000300, 0x00000003,
};
// The edge words of a one-way road that show an arrow.
constexpr Uint32 kNetworkOccupantArrowWords[] = {
    0x01000003, 0x00000301, 0x00020002, 0x00030100, 0x02000200, 0x03010000,
};
// By connection mask: the orientation, then the orientation when reversed.
constexpr Uint8 kNetworkOccupantArrowOrientations[16][2] = {
    {0xff, 0xff}, {0xff, 0xff}, {0xff, 0xff}, {0x83, 0x02}, {0xff, 0xff}, {0x01, 0x03},
    {0x03, 0x82}, {0xff, 0xff}, {0xff, 0xff}, {0x01, 0x80}, {0x02, 0x00}, {0xff, 0xff},
    {0x81, 0x00}, {0xff, 0xff}, {0xff, 0xff}, {0xff, 0xff},
};
constexpr Float32 kNetworkOccupantCornerU[4] = {0, 0, 1, 1};
constexpr Float32 kNetworkOccupantCornerV[4] = {0, 1, 1, 0};

using tNetworkOccupantCornerUVs = cVYRNetworkOccupant::tCornerUVs;

// Worked out once: a piece's texture is set more often than anything else it draws.
constexpr std::array<tNetworkOccupantCornerUVs, 8> _NetworkOccupantTurnUVs()
{
    // Bits 0 and 1 of a turn rotate and bit 2 mirrors. Turn 1 gives corner 0 the pair of corner 1,
    // so the four read (0, 1), (1, 1), (1, 0), (0, 0). Turn 5 then swaps v between corners 0 and 3
    // and between 1 and 2, which leaves (0, 0), (1, 0), (1, 1), (0, 1).
    std::array<tNetworkOccupantCornerUVs, 8> turns{};
    for (Uint32 turn = 0; turn < 8; ++turn)
    {
        const Uint32 rotation = turn & 3;
        tNetworkOccupantCornerUVs& uv = turns[turn];
        for (Uint32 k = 0; k < 4; ++k)
            uv[k] = {kNetworkOccupantCornerU[(rotation + k) & 3],
                     kNetworkOccupantCornerV[(rotation + k) & 3]};
        // A mirror swaps the far sides along the axis the turn leaves across the texture.
        if (turn & 4)
        {
            const Uint32 axis = rotation & 1;
            std::swap(uv[0][axis], uv[3][axis]);
            std::swap(uv[1][axis], uv[2][axis]);
        }
    }
    return turns;
}

// The two triangles of the quad by its split: along corners 0 - 2, or along 1 - 3.
constexpr Uint16 kNetworkOccupantQuadSplitA[6] = {0, 1, 2, 0, 2, 3};
// In both splits the first three indices are the first triangle and the last three the second,
// which lets _DrawQuad pick one by an offset of 3.
constexpr Uint16 kNetworkOccupantQuadSplitB[6] = {0, 1, 3, 3, 1, 2};
// Corners and triangles as the driver reads them: position, colour, texture coordinates.
constexpr Uint32 kNetworkOccupantVertexFormat = 10;
// Five floats and four colour bytes make 24. The vertex arrays go to the driver as raw memory, so
// a field added to the vertex would break the format.
static_assert(sizeof(VYRNetworkVertex) == 24);

// The cache owns one reference to each texture it holds, given back in _NetworkOccupantEmptyCache.
struct sNetworkOccupantStatics
{
    bool ready = false;
    cVYRDrawStateBits states[3];
    cKWRefPtr<cIKWPersistResourceManager> resources;
    cKWRefPtr<cIVYRTextureManager> textures;
    // Misses are kept too, so that a missing texture is asked for once per flush.
    std::unordered_map<Uint32, cVYRTexture*> cache;
    // The detail that went into the cached keys. It changes in FlushTextureCache, together with
    // the emptying of the cache.
    Uint32 textureDetail = 0;
};

sNetworkOccupantStatics& _NetworkOccupantStatics()
{
    static sNetworkOccupantStatics statics;
    return statics;
}

void _NetworkOccupantShutdownCallback(void*)
{
    cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
}

void _NetworkOccupantEmptyCache(sNetworkOccupantStatics& statics)
{
    for (auto& [key, texture] : statics.cache)
        if (texture)
            texture->Release();
    statics.cache.clear();
}

// An id whose low four bits are zero leaves them free for the detail: 0x04003500 at detail 3
// becomes 0x04003503. An id that already uses those bits is taken as it is.
Uint32 _NetworkOccupantTextureKey(Uint32 id)
{
    return (id & 0xf) == 0 ? id + _NetworkOccupantStatics().textureDetail : id;
}

// The cache entry of the key, loaded on first use.
cVYRTexture* _NetworkOccupantCachedTexture(Uint32 key)
{
    sNetworkOccupantStatics& statics = _NetworkOccupantStatics();
    const auto found = statics.cache.find(key);
    if (found != statics.cache.end())
        return found->second;
    // The entry starts as null, so a failed load or an absent texture manager leaves a stored miss
    // that later calls return without asking again.
    cVYRTexture*& entry = statics.cache[key];
    if (statics.textures)
    {
        const cKWPersistResourceKey resource(kVYRTextureResourceType, kNetworkOccupantTextureGroup,
                                             key);
        statics.textures->GetTextureByKey(&resource, &entry);
    }
    return entry;
}

bool _NetworkOccupantListed(const Uint32* begin, const Uint32* end, Uint32 value)
{
    return std::find(begin, end, value) != end;
}

} // namespace

constinit const std::array<cVYRNetworkOccupant::tCornerUVs, 8> cVYRNetworkOccupant::kTurnUVs =
    _NetworkOccupantTurnUVs();

// Does nothing while the statics are ready, which also keeps the shutdown callback from being
// added twice. It succeeds without a texture manager too; lookups then yield null and the pieces
// draw nothing.
bool cVYRNetworkOccupant::InitNetworkOccupantStatics()
{
    sNetworkOccupantStatics& statics = _NetworkOccupantStatics();
    if (statics.ready)
        return true;
    statics.ready = true;
    statics.resources = KWGetCachedResourceManager();
    KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, statics.textures);
    if (cIVYRApp* app = VYRGetCachedApp())
        app->AddShutdownCallback(&_NetworkOccupantShutdownCallback, nullptr);
    // Every state draws both faces: the quad's corners run the other way round for the city
    // view's camera, and a culled piece would not be seen at all.
    statics.states[cVYRNetworkOccupant::kDrawStateNormal] = cVYRDrawStateBits(
        true, true, true, true, true, 1, false, 3, 4, 5, 4, 0.1f, 1, cVYRDrawStateBits::kDontCare);
    statics.states[cVYRNetworkOccupant::kDrawStateAlternate] =
        cVYRDrawStateBits(true, true, true, false, false, 1, false, 3, cVYRDrawStateBits::kDontCare,
                          cVYRDrawStateBits::kDontCare, cVYRDrawStateBits::kDontCare,
                          cVYRDrawStateBits::kDontCareReference, 1, cVYRDrawStateBits::kDontCare);
    statics.states[cVYRNetworkOccupant::kDrawStateHighlight] = cVYRDrawStateBits(
        true, true, true, true, true, 1, false, 2, 1, 1, 4, 0.1f, 1, cVYRDrawStateBits::kDontCare);
    return true;
}

bool cVYRNetworkOccupant::ShutdownNetworkOccupantStatics()
{
    sNetworkOccupantStatics& statics = _NetworkOccupantStatics();
    if (!statics.ready)
        return true;
    statics.ready = false;
    // The textures are given back while the manager that loaded them is still held.
    _NetworkOccupantEmptyCache(statics);
    statics.textures = nullptr;
    statics.resources = nullptr;
    return true;
}

Uint32 cVYRNetworkOccupant::GetStaticsTextureDetail()
{
    return _NetworkOccupantStatics().textureDetail;
}

// Compares the plain texture id, without variant or detail, so a variant of a listed piece counts
// as listed too.
bool cVYRNetworkOccupant::UsesListedAvenueTexture() const
{
    return CarriesNetworkType(kVYRNetworkAvenue) &&
           _NetworkOccupantListed(std::begin(kNetworkOccupantAvenueTextures),
                                  std::end(kNetworkOccupantAvenueTextures), mTextureId);
}

// The pointer is borrowed: the cache keeps the reference, so it holds good until the next flush
// and the caller must not release it.
cVYRTexture* cVYRNetworkOccupant::GetTexture(Uint32 id, Uint32 fallbackId)
{
    if (cVYRTexture* texture = _NetworkOccupantCachedTexture(_NetworkOccupantTextureKey(id)))
        return texture;
    // A fallback of 0 means none, and a fallback equal to the id would repeat the same miss.
    if (fallbackId == 0 || fallbackId == id)
        return nullptr;
    return _NetworkOccupantCachedTexture(_NetworkOccupantTextureKey(fallbackId));
}

// Storing the new detail is what stops Draw from flushing again on its next call. Pointers
// obtained from GetTexture before this are no longer valid.
void cVYRNetworkOccupant::FlushTextureCache(cVYRDrawContext& context)
{
    sNetworkOccupantStatics& statics = _NetworkOccupantStatics();
    statics.textureDetail = context.GetTextureDetail();
    _NetworkOccupantEmptyCache(statics);
}

// A tunnel piece takes the alternate state, and a raised one does so while its first corner is
// opaque. A listed diagonal word overrides both: a tunnel whose words combine to 0x02000200 is
// alternate, one with 0x01000003 stays normal.
cVYRNetworkOccupant::eDrawState cVYRNetworkOccupant::ChooseDrawState() const
{
    const bool alternate = (mNetworkFlags & kVYRNetworkFlagTunnel) ||
                           ((mNetworkFlags & kVYRNetworkFlagRaised) && mCorners[0].alpha == 0xff);
    if (alternate &&
        !_NetworkOccupantListed(std::begin(kNetworkOccupantDiagonalWords),
                                std::end(kNetworkOccupantDiagonalWords), mEdgeWords.OrAll()))
        return kDrawStateAlternate;
    return kDrawStateNormal;
}

bool cVYRNetworkOccupant::Draw(cVYRDrawContext& context, bool highlight)
{
    // This has to come before the first GetTexture, as a flush releases the textures already
    // fetched.
    if (GetStaticsTextureDetail() != context.GetTextureDetail())
        FlushTextureCache(context);
    // ApplyLighting sets the flag, so colours are worked out once until something clears it.
    // Without a lighting manager the piece keeps its colours and the next draw tries again.
    if (!(mNetworkFlags & kVYRNetworkFlagLightingValid) && context.GetLighting())
        ApplyLighting(*context.GetLighting());
    // Kept in a member because _DrawQuad and _DrawArrows return to this state after changing it.
    mDrawState = ChooseDrawState();
    // A context without a driver (the tests' own) takes the decisions but draws nothing.
    const bool drawing = context.GetDriver() != nullptr;
    const cVYRDrawStateBits(&states)[3] = _NetworkOccupantStatics().states;
    if (drawing)
    {
        context.ApplyDrawState(states[mDrawState]);
        context.FetchViewTransform();
    }
    // A highlight pass draws nothing for a piece that has no highlight.
    if (highlight && GetHighlight() == 0)
        return true;
    // The draw context has no highlight to begin or end: a highlighted piece draws as any.
    if (mNetworkFlags & (kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle))
    {
        // The overlay is drawn before the main texture and so lies under it. It shows only if the
        // main texture is found.
        cVYRTexture* overlay = mOverlayTextureId != 0 ? GetTexture(mOverlayTextureId, 0) : nullptr;
        // Variants lie 16 ids apart, which keeps the low digit free for the detail: 0x04003500
        // with variant 2 is 0x04003520, and 0x04003523 at detail 3. A missing variant falls back
        // to the plain id.
        if (cVYRTexture* main = GetTexture(mTextureId + 16 * mTextureVariant, mTextureId))
        {
            if (drawing)
            {
                context.SetVertexStream(kNetworkOccupantVertexFormat, 0, mCorners);
                if (overlay)
                    _DrawQuad(context, overlay, highlight);
                _DrawQuad(context, main, highlight);
            }
            if (GetOneWayCode() != 0)
                _DrawArrows(drawing ? &context : nullptr, highlight, GetOneWayCode());
        }
    }
    // Nothing says which terrain switch is its surface mode, so every triangle is drawn.
    for (const VYRNetworkTriangle& triangle : mTriangles)
    {
        cVYRTexture* texture = GetTexture(triangle.textureId, 0);
        if (!texture || !drawing)
            continue;
        context.BindTexture(texture->nameCount > 0 ? texture->names[0] : 0, 0);
        context.DrawArrays(kKWGDriverPrimitive_Triangles, kNetworkOccupantVertexFormat, 3,
                           triangle.vertices);
        // The highlight is a second pass over the same triangle. The piece's own state is put back
        // for the next one.
        if (highlight)
        {
            context.ApplyDrawState(states[kDrawStateHighlight]);
            context.DrawArrays(kKWGDriverPrimitive_Triangles, kNetworkOccupantVertexFormat, 3,
                               triangle.vertices);
            context.ApplyDrawState(states[mDrawState]);
        }
    }
    return true;
}

// Draws from the vertex stream in force, so the caller must have set the corners there first.
bool cVYRNetworkOccupant::_DrawQuad(cVYRDrawContext& context, cVYRTexture* texture, bool highlight)
{
    if (!texture)
        return false;
    const Uint16* split = (mNetworkFlags & kVYRNetworkFlagSplitOtherDiagonal)
                              ? kNetworkOccupantQuadSplitB
                              : kNetworkOccupantQuadSplitA;
    const bool first = (mNetworkFlags & kVYRNetworkFlagFirstTriangle) != 0;
    const bool second = (mNetworkFlags & kVYRNetworkFlagSecondTriangle) != 0;
    // With the second triangle alone and split A this gives 0, 2, 3; with both, all six indices
    // from the start.
    const Uint16* indices = first ? split : split + 3;
    const Uint32 count = first && second ? 6 : 3;
    context.BindTexture(texture->nameCount > 0 ? texture->names[0] : 0, 0);
    context.DrawIndexed(kKWGDriverPrimitive_Triangles, count, indices);
    if (highlight)
    {
        const cVYRDrawStateBits(&states)[3] = _NetworkOccupantStatics().states;
        context.ApplyDrawState(states[kDrawStateHighlight]);
        context.DrawIndexed(kKWGDriverPrimitive_Triangles, count, indices);
        context.ApplyDrawState(states[mDrawState]);
    }
    return true;
}

// Decides texture and orientation for a direction code of two bits per side. The outputs are
// written only when the result is true.
bool cVYRNetworkOccupant::GetOneWayArrow(Uint8 code, Uint32& textureId, Uint8& orientation) const
{
    const Uint32 word = GetEdgeWord(kVYRNetworkOneWayRoad);
    // Each byte of the word may hold 0 to 3; a higher value on any side means no arrow.
    if (word & 0xfcfcfcfc)
        return false;
    const Uint32 mask = VYRConnectionMask(word);
    const Uint8(&pair)[2] = kNetworkOccupantArrowOrientations[mask];
    if (pair[0] == kNetworkOccupantNoArrow ||
        !_NetworkOccupantListed(std::begin(kNetworkOccupantArrowWords),
                                std::end(kNetworkOccupantArrowWords), word))
        return false;
    textureId = kNetworkOccupantStraightArrow;
    // These masks join two neighbouring sides, with 9 wrapping from side 3 to side 0. Masks 5 and
    // 10 join opposite sides and keep the straight arrow.
    if (mask == 3 || mask == 6 || mask == 9 || mask == 12)
    {
        textureId = kNetworkOccupantDiagonalArrow;
        // Sides 1 and 2 exchange their two directions on a diagonal.
        for (const Uint32 shift : {2u, 4u})
        {
            // Values 1 and 2 trade places while 0 and 3 stay: code 0x04 has 1 on side 1 and
            // becomes 0x08.
            const Uint32 field = (code >> shift) & 3;
            const Uint32 swapped = field == 1 ? 2 : field == 2 ? 1 : field;
            code = static_cast<Uint8>((code & ~(3u << shift)) | (swapped << shift));
        }
    }
    Sint32 direction = 0;
    for (Uint32 side = 0; side < 4; ++side)
    {
        const Uint32 field = (code >> (2 * side)) & 3;
        direction += field == 1 ? 1 : field == 2 ? -1 : 0;
    }
    // The sides vote with +1 and -1, and a tie keeps the first orientation. With mask 5, code 0x01
    // sums to 1 and gives 0x01, while code 0x02 sums to -1 and gives 0x03.
    orientation = direction < 0 ? pair[1] : pair[0];
    return true;
}

// _DrawArrows leaves the piece's own state behind, so the caller's state is applied after it.
void cVYRNetworkOccupant::DrawOneWayArrows(cVYRDrawContext& context, bool highlight,
                                           const cVYRDrawStateBits& restore, Uint8 code)
{
    _DrawArrows(context.GetDriver() ? &context : nullptr, highlight, code);
    if (context.GetDriver())
        context.ApplyDrawState(restore);
}

void cVYRNetworkOccupant::_DrawArrows(cVYRDrawContext* context, bool highlight, Uint8 code)
{
    Uint32 textureId = 0;
    Uint8 orientation = 0;
    cVYRTexture* texture = nullptr;
    if (!GetOneWayArrow(code, textureId, orientation) || !(texture = GetTexture(textureId, 0)))
        return;
    // The arrow borrows the piece's own corners, so their texture coordinates are turned for it
    // and must be turned back below, or the road texture would follow the arrow.
    SetTextureCoordinates(orientation);
    if (context)
    {
        const cVYRDrawStateBits(&states)[3] = _NetworkOccupantStatics().states;
        context->ApplyDrawState(states[kDrawStateNormal]);
        context->SetVertexStream(kNetworkOccupantVertexFormat, 0, mCorners);
        _DrawQuad(*context, texture, highlight);
        context->ApplyDrawState(states[mDrawState]);
    }
    SetTextureCoordinates(mOrientation);
}

// Corners take the terrain colour at their own position, so the quad shades smoothly; a loose
// triangle gets one colour for its three vertices. Alpha is left alone.
void cVYRNetworkOccupant::ApplyLighting(cIVYRLightingManager& lighting)
{
    for (VYRNetworkVertex& corner : mCorners)
    {
        const Float32 position[3] = {corner.x, corner.y, corner.z};
        Uint8 rgb[3];
        lighting.GetTerrainPointColour(position, rgb);
        corner.red = rgb[0];
        corner.green = rgb[1];
        corner.blue = rgb[2];
    }
    for (VYRNetworkTriangle& triangle : mTriangles)
    {
        const VYRNetworkVertex(&v)[3] = triangle.vertices;
        const Float32 a[3] = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
        const Float32 b[3] = {v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z};
        // The cross product of two edges. Vertices (0, 0, 0), (0, 0, 16), (16, 0, 0) give (0, 256,
        // 0), which is scaled to (0, 1, 0) and points up.
        Float32 normal[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
        const Float32 length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        // A triangle without area keeps a zero normal instead of dividing by zero.
        if (length > 0)
            for (Float32& value : normal)
                value *= 1 / length;
        const Float32 position[3] = {v[0].x, v[0].y, v[0].z};
        Uint8 rgb[3] = {};
        lighting.GetShadedColourBytes(rgb, normal, position);
        for (VYRNetworkVertex& vertex : triangle.vertices)
        {
            vertex.red = rgb[0];
            vertex.green = rgb[1];
            vertex.blue = rgb[2];
        }
    }
    SetFlags(kVYRNetworkFlagLightingValid);
}

// Gives the plain texture id of the quad, else that of the first loose triangle. A piece with
// neither answers with its interface id, so the key is set in every case.
void cVYRNetworkOccupant::GetMaterialKey(Uint32& key) const
{
    if (mNetworkFlags & (kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle))
        key = mTextureId;
    else if (!mTriangles.empty())
        key = mTriangles.front().textureId;
    else
        key = kVYRNetworkOccupantIID;
}
