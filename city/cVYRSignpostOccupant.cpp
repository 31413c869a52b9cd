/*
 * Keeps and draws a text sign on a post that turns to face the camera. Text, editing state and
 * view all feed Rebuild, which lays out flat rectangles in local space, sets the transform,
 * derives the bounds and hit boxes from it and then informs the occupant manager and the renderer.
 * Draw only submits the stored rectangles. Text blocks must be fetched before a layout, because
 * the layout measures them. Init acquires the textures, the text and the message registrations,
 * and Shutdown gives them back.
 */
#include "city/cVYRSignpostOccupant.h"

#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRGeometry.h"
#include "city/VYRViewFilterMessage.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRCurrentView.h"
#include "render/VYRDrawableTransform.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/cVYRRayHitQuery.h"
#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "render/text/cVYRTextTextureCache.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRPropDeveloper.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

// One list serves both registering and unregistering, so the two cannot drift apart.
constexpr Uint32 kSignpostViewMessages[] = {kVYRMessageViewZRChange3,
                                            kVYRMessagePostViewFilterChange};
constexpr Uint32 kSignTexturedFormat = 2;
constexpr Uint32 kSignColouredFormat = 1;
constexpr Uint32 kSignClampToEdge = 2;
// The text is dimmed as if in shade, so that it reads against the pale board.
constexpr Float32 kSignTextAmbient[3] = {0.31f, 0.34f, 0.42f};

// Depth-tested, depth-written and blended over what lies behind, one texture unit.
const cVYRDrawStateBits& SignDrawState()
{
    constexpr Uint32 kAny = cVYRDrawStateBits::kDontCare;
    static const cVYRDrawStateBits state{true, true, true,  false,
                                         true, 1,    false, 3,
                                         4,    5,    kAny,  cVYRDrawStateBits::kDontCareReference,
                                         1,    kAny};
    return state;
}

// Corners in the order top-left, bottom-left, bottom-right, top-right.
template <typename tVertex>
void SignRect(tVertex (&quad)[4], Float32 left, Float32 right, Float32 bottom, Float32 top)
{
    // The corners run round the rectangle, as the triangle fans in Draw need, and the texture
    // coordinate tables follow the same order.
    const Float32 xs[4] = {left, left, right, right};
    const Float32 ys[4] = {top, bottom, bottom, top};
    for (Uint32 i = 0; i < 4; ++i)
    {
        quad[i].x = xs[i];
        quad[i].y = ys[i];
        quad[i].z = 0;
    }
}

void SignTexCoords(cVYRSignpostOccupant::sTexturedQuad& quad, const Float32 (&uv)[4][2])
{
    for (Uint32 i = 0; i < 4; ++i)
    {
        quad[i].u = uv[i][0];
        quad[i].v = uv[i][1];
    }
}

// u left to right, v top to bottom.
constexpr Float32 kSignUpright[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
// The side edges take the top and bottom edges' textures turned: u from bottom to top, v from
// left to right, so that each texture's outer side lies outside on the left and on the right.
constexpr Float32 kSignSideEdge[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};

// The box of two local corners through the transform.
void SignWorldBox(const cVYROccupantTransform& transform, const Float32 (&a)[3],
                  const Float32 (&b)[3], Float32 (&out)[2][3])
{
    // Two opposite corners are enough here because the sign is flat at local z 0 and turns only
    // about the vertical axis; a tilted or solid shape would need more corners.
    const Float32* corners[2] = {a, b};
    for (Uint32 axis = 0; axis < 3; ++axis)
    {
        Float32 ends[2];
        for (Uint32 corner = 0; corner < 2; ++corner)
        {
            const Float32* p = corners[corner];
            const Float32(&r)[3] = transform.rotation[axis];
            ends[corner] = transform.translation[axis] +
                           transform.scale * (r[0] * p[0] + r[1] * p[1] + r[2] * p[2]);
        }
        // Turning can swap the ends: after a half turn, local x from -58 to 58 arrives as 58 and
        // -58, so each axis is sorted again.
        out[0][axis] = std::min(ends[0], ends[1]);
        out[1][axis] = std::max(ends[0], ends[1]);
    }
}

bool SignRayHitsBox(const cVYRRayHitQuery& query, const Float32 (&box)[2][3], Float32& distance)
{
    const sVYRPoint3 origin{query.origin[0], query.origin[1], query.origin[2]};
    const sVYRPoint3 direction{query.direction[0], query.direction[1], query.direction[2]};
    const sVYRPoint3 minimum{box[0][0], box[0][1], box[0][2]};
    const sVYRPoint3 maximum{box[1][0], box[1][1], box[1][2]};
    sVYRPoint3 hit;
    // On a miss the distance is left untouched, so callers may read it only after a true result.
    if (!VYRRayIntersectsBox(origin, direction, minimum, maximum, &hit))
        return false;
    distance = VYRDistance3(origin, hit);
    return true;
}

Uint32 SignTextureName(const cVYRTexture* texture)
{
    // A texture that failed to load or holds no names gives 0, so Draw can pass the result on
    // without a test of its own.
    return texture && texture->names && texture->nameCount > 0 ? texture->names[0] : 0;
}

} // namespace

cVYRSignpostOccupant::cVYRSignpostOccupant()
{
    SetPassFlags(kPassFlags);
}

cVYRSignpostOccupant::~cVYRSignpostOccupant()
{
    // Both calls empty what they release, so running them again after Shutdown drops no reference
    // twice.
    _ReleaseFrameTextures();
    _ReleaseText();
}

cIKWUnknown* cVYRSignpostOccupant::Create()
{
    return static_cast<cIVYRPropOccupant*>(new cVYRSignpostOccupant());
}

bool cVYRSignpostOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRSignpostOccupantIID)
        return cVYRPropOccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRSignpostOccupant*>(this);
    // The caller receives a reference of its own and has to release it.
    AddRef();
    return true;
}

void cVYRSignpostOccupant::SetText(const cIKWString& text)
{
    // An unchanged text costs no new textures or layout. An empty text is not caught here and goes
    // through the full rebuild even if the sign was already empty.
    if (!mText.IsEmpty() && mText.IsEqual(text, true))
        return;
    mText = text;
    // The blocks have to be renewed before the layout, which takes the board's width and height
    // from them.
    _RebuildText();
    _Rebuild();
}

void cVYRSignpostOccupant::GetText(cIKWString& out) const
{
    out.Copy(mText);
}

bool cVYRSignpostOccupant::IsHighlighted() const
{
    // The highlight is held as a bit of the draw info, with no member of its own to keep in step.
    cVYRModelDrawInfo info;
    GetDrawInfo(info);
    return (info.bits & cVYRModelDrawInfo::kHighlightSet) != 0;
}

void cVYRSignpostOccupant::SetHighlight(bool on)
{
    if (IsHighlighted() == on)
        return;
    cVYRModelDrawInfo info;
    GetDrawInfo(info);
    info.bits = on ? static_cast<Uint8>(info.bits | cVYRModelDrawInfo::kHighlightSet)
                   : static_cast<Uint8>(info.bits & ~cVYRModelDrawInfo::kHighlightSet);
    SetDrawInfo(info);
    _Recolour();
    _Notify(kVYRRenderChangeFlags);
    // Losing the highlight also ends editing. The calls stop after one round: the bit is already
    // clear here, so the SetHighlight(false) inside SetEditing returns at once.
    if (!on && mbEditing)
        SetEditing(false);
}

void cVYRSignpostOccupant::SetEditing(bool on)
{
    if (mbEditing == on)
        return;
    // Set before SetHighlight is called below; otherwise switching off would send SetHighlight
    // back into SetEditing.
    mbEditing = on;
    if (on)
    {
        SetHighlight(true);
        VYRAddAnimationTickTarget(this, kTickPriority);
        // Restarting the blink with the cursor on makes it visible as soon as editing begins.
        mBlinkMs = 0;
        mbCursorOn = true;
    }
    else
    {
        VYRRemoveAnimationTickTarget(this, kTickPriority);
        SetHighlight(false);
    }
    // Editing changes the board's width, and for an empty text also the size it falls back to, so
    // the layout is done again.
    _Rebuild();
}

void cVYRSignpostOccupant::_Recolour()
{
    // Only the vertex colours change, so a highlight needs no new layout. Rebuild calls this too,
    // so that the colour matches the state after each layout.
    const Uint32 colour = IsHighlighted() ? kHighlightedBackgroundColour : kBackgroundColour;
    for (sColouredVertex& vertex : mBackgroundQuad)
        vertex.colour = colour;
}

void cVYRSignpostOccupant::_Notify(Uint32 what)
{
    if (!TestFlags(kVYROccupantFlagShown))
        return;
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->ChangeRenderObject(this, what);
}

cVYRSignpostOccupant::sView cVYRSignpostOccupant::ViewOf(const cVYRViewTransform& view)
{
    sView out;
    out.pixelSize = view.worldPerPixel;
    out.zoomLevel = view.zoomIndex;
    // Only the ground-plane part of the view direction is kept, x and z, since the sign turns
    // about the vertical axis and ignores the camera's pitch.
    out.direction[0] = view.forward.x;
    out.direction[1] = view.forward.z;
    return out;
}

void cVYRSignpostOccupant::_Rebuild()
{
    const cVYRViewTransform* current = VYRGetCurrentViewTransform();
    if (current && current->IsValid())
    {
        Rebuild(ViewOf(*current));
        return;
    }
    Rebuild(sView{});
    // Rebuild has just set this flag, so it is cleared afterwards: the default view is a stopgap,
    // and Draw tries again once it finds the sign not laid out.
    mbLaidOut = false;
}

void cVYRSignpostOccupant::Rebuild(const sView& view)
{
    // The clamp keeps the index inside the five zoom factors whatever level the view reports.
    const Float32 s = kZoomFactors[std::clamp(view.zoomLevel, 0, 4)];
    // Turns screen pixels into world units, so that the sign's size on screen follows the zoom
    // factor and not the camera's scale.
    const auto px = [&view](Float32 pixels) { return pixels * view.pixelSize; };

    Float32 textWidth = 0;
    Float32 textHeight = 0;
    for (const cVYRSharedTextTexture* block : mTextBlocks)
    {
        textWidth += block->GetTextWidth();
        textHeight = std::max<Float32>(textHeight, block->GetTextHeight());
    }
    if (mbEditing)
    {
        // Room for the cursor after the text: a gap of 2 pixels and a width of 2 at factor 1. With
        // no text the height of 24 gives the cursor something to span.
        textWidth += 4;
        if (textHeight == 0)
            textHeight = 24;
    }
    else if (textWidth == 0)
    {
        // An empty sign that is not being edited still gets a narrow board, so it can be seen and
        // hit.
        textWidth = 1;
        textHeight = 24;
    }
    // Heights are measured up from the foot at 0, and x is centred on the post. With a pixel size
    // and factor of 1 and a text of 100 by 24: b = 8, p = 64, L = -58, Li = -50, Ri = 50, R = 58,
    // T = 112, Ti = 104, Bi = 80, B = 72 and P = 8. The foot thus fills 0 to 8, the post 8 to 72,
    // and the board with its edges 72 to 112.
    const Float32 b = px(8) * s;
    const Float32 p = px(64) * s;
    const Float32 W = px(textWidth) * s;
    const Float32 H = px(textHeight) * s;
    const Float32 h = b / 2;
    const Float32 L = -(b + W / 2);
    const Float32 Li = L + b;
    const Float32 Ri = Li + W;
    const Float32 R = Ri + b;
    const Float32 T = 3 * b + p + H;
    const Float32 Ti = T - b;
    const Float32 Bi = Ti - H;
    const Float32 B = Bi - b;
    const Float32 P = B - p;

    SignRect(mBackgroundQuad, Li, Ri, Bi, Ti);
    _Recolour();

    // Each row holds left, right, bottom, top. The order is the four corners, the top and bottom
    // edges, the left and right edges (6 and 7), the post and the foot; it has to match the frame
    // textures, which Draw pairs by index.
    const Float32 pieces[kFramePieces][4] = {
        {L, Li, Ti, T},  {Ri, R, Ti, T},  {L, Li, B, Bi},  {Ri, R, B, Bi}, {Li, Ri, Ti, T},
        {Li, Ri, B, Bi}, {L, Li, Bi, Ti}, {Ri, R, Bi, Ti}, {-h, h, P, B},  {-h, h, 0, P}};
    for (Uint32 piece = 0; piece < kFramePieces; ++piece)
    {
        const Float32(&r)[4] = pieces[piece];
        SignRect(mFrameQuads[piece], r[0], r[1], r[2], r[3]);
        SignTexCoords(mFrameQuads[piece], piece == 6 || piece == 7 ? kSignSideEdge : kSignUpright);
    }

    // Four vertices are added for each block, in block order; Draw finds block i at vertex 4 * i.
    mTextQuads.clear();
    Float32 x = Li;
    for (const cVYRSharedTextTexture* block : mTextBlocks)
    {
        // Blocks stand edge to edge: with Li = -50, widths of 60 and 40 end at 10 and 50. Each is
        // stretched over the full text height, even if its own is smaller.
        const Float32 right = x + px(block->GetTextWidth()) * s;
        const Float32* rect = block->GetTextureRect();
        sTexturedVertex quad[4];
        SignRect(quad, x, right, Bi, Ti);
        const Float32 uv[4][2] = {
            {rect[0], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[3]}, {rect[2], rect[1]}};
        SignTexCoords(quad, uv);
        mTextQuads.insert(mTextQuads.end(), std::begin(quad), std::end(quad));
        x = right;
    }
    // The gap before the cursor stays 2 pixels at every zoom; its width follows the zoom.
    SignRect(mCursorQuad, x + px(2), x + px(2) + px(2) * s, Bi, Ti);
    for (sColouredVertex& vertex : mCursorQuad)
        vertex.colour = kCursorColour;

    // The rectangles already carry their size in world units, so a scale left in the transform
    // would be applied a second time.
    if (mTransform.scale != 1.0f)
    {
        mTransform.scale = 1.0f;
        mTransform.flags &= static_cast<Uint8>(~cVYROccupantTransform::kScaled);
        ++mTransform.changeCounter;
    }
    if (mTransform.flags & cVYROccupantTransform::kRotated)
    {
        for (Uint32 row = 0; row < 3; ++row)
            for (Uint32 column = 0; column < 3; ++column)
                mTransform.rotation[row][column] = row == column ? 1.0f : 0.0f;
        mTransform.flags &= static_cast<Uint8>(~cVYROccupantTransform::kRotated);
        ++mTransform.changeCounter;
    }
    // The front, local +z, is turned against the view direction. Looking along +z gives a half
    // turn: the cosine is -1, local +z points to -z, and the sign faces the camera. With yaw alone
    // the post stays upright.
    const Float32 yaw = std::atan2(-view.direction[0], -view.direction[1]);
    const Float32 c = std::cos(yaw);
    const Float32 sine = std::sin(yaw);
    const Float32 rotation[3][3] = {{c, 0, sine}, {0, 1, 0}, {-sine, 0, c}};
    std::copy_n(&rotation[0][0], 9, &mTransform.rotation[0][0]);
    mTransform.flags |= cVYROccupantTransform::kRotated;
    ++mTransform.changeCounter;

    const Float32 bottomLeft[3] = {L, 0, 0};
    const Float32 topRight[3] = {R, T, 0};
    std::copy_n(bottomLeft, 3, mLocalBounds[0]);
    std::copy_n(topRight, 3, mLocalBounds[1]);
    // The boxes depend on the new rotation and the current translation, so they come after the
    // transform is complete.
    SignWorldBox(mTransform, bottomLeft, topRight, mWorldBounds);
    SetBoundingBox(mWorldBounds[0], mWorldBounds[1]);
    // Board and post get separate boxes so that a ray passing beside the post, under the board,
    // misses the sign. The post's box reaches down to 0 and takes in the foot.
    const Float32 boardBottom[3] = {L, B, 0};
    SignWorldBox(mTransform, boardBottom, topRight, mBoardHitBox);
    const Float32 footLeft[3] = {-h, 0, 0};
    const Float32 postTop[3] = {h, B, 0};
    SignWorldBox(mTransform, footLeft, postTop, mPostHitBox);
    mbLaidOut = true;

    // The manager and the renderer are told last, when the bounds are final, and only if the sign
    // is filed with the one or shown by the other.
    auto* manager = VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (manager && TestFlags(kVYROccupantFlagFiled))
        manager->MoveOccupant(this, false);
    if (TestFlags(kVYROccupantFlagShown))
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        {
            renderer->MoveRenderObject(this);
            renderer->ChangeRenderObject(this, kVYRRenderChangeRedrawRegion);
        }
}

void cVYRSignpostOccupant::_RebuildText()
{
    // The old blocks go first, so an empty text or a missing cache leaves a sign without text and
    // not one with stale text.
    _ReleaseText();
    if (mText.IsEmpty())
        return;
    cKWRefPtr<cIVYRTextTextureCache> cache;
    if (!KWGetSystemService(kVYRTextTextureCacheServiceID, kVYRTextTextureCacheIID, cache))
        return;
    cache->GetNamedTextures({std::string(), kTextFont}, mText.str(), mTextBlocks);
}

void cVYRSignpostOccupant::_ReleaseText()
{
    for (cVYRSharedTextTexture* block : mTextBlocks)
        block->Release();
    mTextBlocks.clear();
    // The vertices go with their blocks, so that old rectangles are not drawn with the next text's
    // textures.
    mTextQuads.clear();
}

void cVYRSignpostOccupant::_LoadFrameTextures()
{
    // Releasing first lets the textures be loaded again without losing references.
    _ReleaseFrameTextures();
    cKWRefPtr<cIVYRTextureManager> textures;
    if (!KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures))
        return;
    for (Uint32 piece = 0; piece < kFramePieces; ++piece)
    {
        const cKWPersistResourceKey key(kVYRTextureResourceType, kFrameTextureGroup,
                                        kFrameTextures[piece]);
        // A piece that fails to load is forced to null, which the release loop skips and Draw
        // turns into texture name 0.
        if (!textures->GetTextureByKey(&key, &mFrameTextures[piece]))
            mFrameTextures[piece] = nullptr;
    }
}

void cVYRSignpostOccupant::_ReleaseFrameTextures()
{
    for (cVYRTexture*& texture : mFrameTextures)
    {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
}

Uint32 cVYRSignpostOccupant::GetFrameTextureName(Uint32 piece) const
{
    return piece < kFramePieces ? SignTextureName(mFrameTextures[piece]) : 0;
}

void cVYRSignpostOccupant::_Blink(Uint32 milliseconds)
{
    mBlinkMs += milliseconds;
    // One call flips the cursor at most once, however long the tick, and time beyond the interval
    // is dropped. The new state shows at the next Draw.
    if (mBlinkMs > kBlinkMilliseconds)
    {
        mbCursorOn = !mbCursorOn;
        mBlinkMs = 0;
    }
}

bool cVYRSignpostOccupant::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessagePostViewFilterChange:
        {
            // A message without a filter hides the sign. The flag is touched only when the outcome
            // differs from the present state.
            const cKWRefPtr<cIVYROccupantFilter> filter = VYRViewFilterOfMessage(message);
            const bool visible =
                filter && filter->IsOccupantIncluded(this) && VYRAreSignsVisible();
            const bool shown = TestFlags(kVYROccupantFlagShown);
            if (visible && !shown)
                SetFlags(kVYROccupantFlagShown);
            else if (!visible && shown)
                ClearFlags(kVYROccupantFlagShown);
            break;
        }
        case kVYRMessageAnimationTick:
            // Ticks are divided down to the milliseconds that _Blink counts: 33000 becomes 33, and
            // a remainder is lost.
            _Blink(message->GetData2() / 1000);
            break;
        case kVYRMessageViewZRChange3:
            // A changed view alters the pixel size, the zoom factor or the facing, all of which
            // are built into the rectangles and the transform.
            _Rebuild();
            break;
        default:
            break;
    }
    return cVYRPropOccupant::DoMessage(message);
}

void cVYRSignpostOccupant::_ListenToView(bool listen)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    for (Uint32 type : kSignpostViewMessages)
        listen ? server->AddTarget(this, type) : server->RemoveTarget(this, type);
}

bool cVYRSignpostOccupant::Init()
{
    if (IsInitialized())
        return true;
    // Only a new sign gets the starting boxes, the prop ID and the new-sign flag; a restored one
    // keeps what was read.
    if (!IsRestored())
    {
        const Float32 origin[3] = {0, 0, 0};
        const Float32 unit[3] = {1, 1, 1};
        for (Float32(*box)[3] : {mLocalBounds, mWorldBounds})
        {
            std::copy_n(origin, 3, box[0]);
            std::copy_n(unit, 3, box[1]);
        }
        Float32 minimum[3], maximum[3];
        GetBoundingBox(minimum, maximum);
        SetBoundingBox(minimum, unit);
        SetPropID(kVYRSignpostOccupantCID);
        SetFlags(kNewSignFlag);
    }
    cVYROccupant::Init();
    _LoadFrameTextures();
    _ListenToView(true);
    // Text comes before layout, which measures the blocks and also replaces the starting boxes set
    // above.
    _RebuildText();
    _Rebuild();
    return true;
}

bool cVYRSignpostOccupant::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Listening stops first, so that no view message lays out the sign while its resources are
    // being given back.
    _ListenToView(false);
    if (TestFlags(kVYROccupantFlagShown))
    {
        cIVYR3DRender* renderer = VYRGetCurrent3DRender();
        if (renderer && renderer->PrepareObjectChange(this))
            renderer->RemoveRenderObject(this);
        // The base version is called directly because the renderer has been dealt with above; this
        // class's own override would go through it again.
        cVYROccupant::SetFlagByte(static_cast<Uint8>(GetFlags() & ~kVYROccupantFlagShown));
    }
    _ReleaseFrameTextures();
    _ReleaseText();
    // Shutting down in the middle of editing would otherwise leave the sign registered for ticks.
    if (mbEditing)
        VYRRemoveAnimationTickTarget(this, kTickPriority);
    return cVYRPropOccupant::Shutdown();
}

void cVYRSignpostOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    const Float32 to[3] = {x, y, z};
    for (Uint32 axis = 0; axis < 3; ++axis)
    {
        // The shift is taken from the old translation, so it must be worked out before that is
        // overwritten. Moving x from 10 to 14 adds 4 to both ends of each box; the rectangles are
        // local and need no new layout.
        const Float32 by = to[axis] - mTransform.translation[axis];
        for (Float32(*box)[3] : {mWorldBounds, mBoardHitBox, mPostHitBox})
        {
            box[0][axis] += by;
            box[1][axis] += by;
        }
        mTransform.translation[axis] = to[axis];
    }
    mTransform.flags |= cVYROccupantTransform::kTranslated;
    ++mTransform.changeCounter;
    cVYRPropOccupant::SetPosition(x, y, z);
    _Notify(kVYRRenderChangeMoved);
}

void cVYRSignpostOccupant::SetFlagByte(Uint8 value)
{
    const bool wasShown = TestFlags(kVYROccupantFlagShown);
    bool shown = (value & kVYROccupantFlagShown) != 0;
    if (shown != wasShown)
    {
        // While signs are hidden as a whole, a request to show this one is stripped from the
        // value, so neither the stored flags nor the renderer take it as shown.
        if (shown && !VYRAreSignsVisible())
        {
            value = static_cast<Uint8>(value & ~kVYROccupantFlagShown);
            shown = false;
        }
        cIVYR3DRender* renderer = VYRGetCurrent3DRender();
        if (renderer)
        {
            // The answer tells whether the renderer already holds the sign, which prevents adding
            // it twice or removing it when absent.
            const bool held = renderer->PrepareObjectChange(this);
            if (shown && !held)
                renderer->AddRenderObject(this);
            else if (!shown && held)
                renderer->RemoveRenderObject(this);
        }
    }
    cVYROccupant::SetFlagByte(value);
}

void cVYRSignpostOccupant::GetLocalBounds(Float32 (&box)[6]) const
{
    JoinBounds(mLocalBounds[0], mLocalBounds[1], box);
}

void cVYRSignpostOccupant::GetWorldBounds(Float32 (&box)[6]) const
{
    JoinBounds(mWorldBounds[0], mWorldBounds[1], box);
}

void cVYRSignpostOccupant::GetTransform(cVYRModelTransform& out) const
{
    VYRCopyTransformToDrawable(mTransform, out);
}

void cVYRSignpostOccupant::SetTransform(const cVYRModelTransform& transform)
{
    VYRCopyTransformFromDrawable(transform, mTransform);
}

bool cVYRSignpostOccupant::HitTest(cVYRRayHitQuery& query) const
{
    // The first box hit within the limit decides, board before post. Lowering maxDistance to the
    // hit means that a later candidate tested with the same query has to be at least as near.
    for (const auto* box : {&mBoardHitBox, &mPostHitBox})
    {
        Float32 distance = 0;
        if (SignRayHitsBox(query, *box, distance) && distance <= query.maxDistance)
        {
            query.maxDistance = distance;
            return true;
        }
    }
    return false;
}

bool cVYRSignpostOccupant::Draw(cVYRDrawContext& context, Uint32)
{
    if (!IsInitialized() || !context.GetDriver())
        return true;
    // Catches up on a layout made without a valid view; if there is still none, drawing goes on
    // with the default one.
    if (!mbLaidOut)
        _Rebuild();
    cVYRModelTransform transform;
    GetTransform(transform);
    context.SetModelTransform(transform);
    context.ResetTextureUnit(0);
    context.ApplyDrawState(SignDrawState());
    // The light scale back to 1: the material alpha a faded drawing may have left.
    context.ResetOpacity();
    // Clamping keeps a texture's opposite side from bleeding in at the edges where frame pieces
    // meet.
    context.SetTextureAddressing(kSignClampToEdge, kSignClampToEdge, 0);

    // The rectangles share one plane, so drawing order settles what lies on top: background, text,
    // cursor, then frame. Plain coloured ones need texturing off, and it is switched back on for
    // the next textured one.
    context.SetTexturing(false, 0);
    context.DrawArrays(kKWGDriverPrimitive_TriangleFan, kSignColouredFormat, 4, mBackgroundQuad);
    context.SetTexturing(true, 0);

    context.OverrideAmbientColour(kSignTextAmbient);
    context.SetTextureScale(1);
    // The second condition stops the loop if blocks have been fetched but not yet laid out.
    for (size_t i = 0; i < mTextBlocks.size() && 4 * i + 4 <= mTextQuads.size(); ++i)
    {
        context.BindTexture(SignTextureName(mTextBlocks[i]->GetTexture()), 0);
        context.DrawArrays(kKWGDriverPrimitive_TriangleFan, kSignTexturedFormat, 4,
                           &mTextQuads[4 * i]);
    }
    // The dimming is for the text alone and is undone before the frame is drawn.
    context.RestoreAmbientColour();

    if (mbEditing && mbCursorOn)
    {
        context.SetTexturing(false, 0);
        context.DrawArrays(kKWGDriverPrimitive_TriangleFan, kSignColouredFormat, 4, mCursorQuad);
        context.SetTexturing(true, 0);
    }

    for (Uint32 piece = 0; piece < kFramePieces; ++piece)
    {
        context.BindTexture(SignTextureName(mFrameTextures[piece]), 0);
        context.DrawArrays(kKWGDriverPrimitive_TriangleFan, kSignTexturedFormat, 4,
                           mFrameQuads[piece]);
    }
    context.SetTextureScale(0);
    return true;
}

bool cVYRSignpostOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYRPropOccupant::Write(stream))
        return false;
    stream.WriteString(mText);
    // Of the transform only the position is stored; rotation and sizes follow from the view and
    // are worked out again by the layout.
    VYRWriteTriple(stream, mTransform.translation);
    return !stream.IsFailed();
}

bool cVYRSignpostOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // A later record's layout is unknown: reading it would misplace every field.
    if (version > kVersion)
    {
        KWLogError("Error: cVYRSignpostOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYRPropOccupant::Read(stream))
        return false;
    stream.ReadString(mText);
    // This version has one more 32-bit value between text and position. It has to be consumed, or
    // the position would be read four bytes too early.
    if (version == kVersionWithExtraValue)
    {
        Uint32 dropped = 0;
        stream.ReadUint32(&dropped);
    }
    VYRReadTriple(stream, mTransform.translation);
    mTransform.flags |= cVYROccupantTransform::kTranslated;
    ++mTransform.changeCounter;
    // The reads of text and position are not tested one by one; the stream's failure state covers
    // them together.
    return !stream.IsFailed();
}
