/*
 * Draws a model as one textured quad facing the camera, with a picture chosen by zoom, camera
 * rotation, heading and elevation. SetDescription binds the texture and a layer of cells for each
 * zoom level. The setters mostly record state and raise a change flag or the transform's serial,
 * and Draw does the work in a fixed order: ChooseCell finds the cell, ShowCell derives texture
 * coordinates and a pixel size, UpdateQuad turns the size into corners about the origin, and the
 * corners are moved to the model's position. Hit tests therefore see the quad of the last draw.
 */
#include "render/models/cVYRBillboardModel.h"

#include "framework/KWSystemServices.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/VYRModelControls.h"
#include "render/view/VYRGeometryHelpers.h"
#include "render/view/cVYRViewProjection.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cPXFixedSizePool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{

constexpr Uint32 kBillboardPageLog2 = 15;
constexpr Float32 kBillboardTwoPi = 6.2831855f;
constexpr Float32 kBillboardHalfPi = 1.5707964f;
constexpr Float32 kBillboardPi = 3.1415927f;
constexpr Uint8 kBillboardAlphaBit = cVYRModelDrawInfo::kAlphaBlended;
constexpr Uint8 kBillboardTintBit = cVYRModelDrawInfo::kTinted;
// Layers too large to count are treated as having no cells.
constexpr Float32 kBillboardMaxCount = 65536.0f;

Uint32 _BillboardWord(const Uint8* data, Uint32 index)
{
    Uint32 word;
    std::memcpy(&word, data + 4 * index, 4);
    return word;
}

Float32 _BillboardFloat(const Uint8* data, Uint32 index)
{
    Float32 value;
    std::memcpy(&value, data + 4 * index, 4);
    return value;
}

// floor(span / step + 0.1) + 1, or 0 when it is not a usable count.
Uint32 _BillboardCount(Float32 start, Float32 end, Float32 step)
{
    // The 0.1 absorbs rounding: a span of three steps may divide to 2.9999 and still gives 4
    // positions, both ends included. NaN fails the range test and becomes 0 instead of reaching
    // the cast.
    const Float32 count = std::floor((end - start) / step + 0.1f) + 1.0f;
    return count >= 1.0f && count <= kBillboardMaxCount ? static_cast<Uint32>(count) : 0;
}

// round(value) wrapped into [0, count); false when it cannot be.
bool _BillboardWrap(Float32 value, Uint32 count, Uint32& out)
{
    if (count == 0 || !std::isfinite(value) || std::fabs(value) > 1e9f)
        return false;
    // The remainder is signed, so negatives are moved up: with 8 positions, -1 becomes 7, and 7.6
    // rounds to 8 and becomes 0.
    const Sint64 n = static_cast<Sint64>(std::nearbyint(value)) % count;
    out = static_cast<Uint32>(n < 0 ? n + count : n);
    return true;
}

} // namespace

// cells points into the resource's data, so it is dropped together with the reference that keeps
// the data alive.
void cVYRBillboardLayer::Clear()
{
    resource.Reset();
    cells = nullptr;
    cellCount = headingCount = countA = countB = 0;
    countAB = 0;
}

// Header words 1 and 2 divide a full turn into the steps of A and B, 3 and 4 bound A, and 5 and 6
// bound B. A source without data leaves no cells, and ChooseCell then answers null. The caller
// needs its own reference, since Clear drops the old one before the new one is taken.
void cVYRBillboardLayer::SetSource(cIVYRBillboardLayerResource* source)
{
    Clear();
    resource = source;
    const Uint8* data = source ? source->GetData() : nullptr;
    if (!data)
        return;
    cells = data + 32;
    cellCount = _BillboardWord(data, 7);
    headingCount = _BillboardWord(data, 0);
    const Uint32 n1 = _BillboardWord(data, 1);
    const Uint32 n2 = _BillboardWord(data, 2);
    headingStep = headingCount ? kBillboardTwoPi / static_cast<Float32>(headingCount) : 0.0f;
    stepA = kBillboardTwoPi / static_cast<Float32>(n1);
    stepB = kBillboardTwoPi / static_cast<Float32>(n2);
    startA = _BillboardFloat(data, 3);
    startB = _BillboardFloat(data, 5);
    countA = _BillboardCount(startA, _BillboardFloat(data, 4), stepA);
    countB = _BillboardCount(startB, _BillboardFloat(data, 6), stepB);
    // Widened first: two counts of 65536 multiply to 2^32, which does not fit 32 bits.
    countAB = Uint64{countA} * countB;
}

// Each quarter turn of the camera takes 90 degrees off the heading: with 16 headings, heading 0 at
// rotation 1 becomes 270 degrees and k = 12.
const Uint8* cVYRBillboardLayer::ChooseCell(Sint32 rotation, Float32 elevation,
                                            Float32 heading) const
{
    if (!cells)
        return nullptr;
    Float32 a = heading - static_cast<Float32>(rotation) * kBillboardHalfPi;
    if (a < 0.0f)
        a += kBillboardTwoPi;
    Uint32 k = 0;
    Uint32 j = 0;
    // A heading count of 0 has no cell rather than a division by it.
    if (!_BillboardWrap(static_cast<Float32>(headingCount) * a / kBillboardTwoPi, headingCount,
                        k) ||
        !_BillboardWrap(static_cast<Float32>(countA) * (elevation + kBillboardPi - startA) /
                            kBillboardTwoPi,
                        countA, j))
        return nullptr;
    // Cells are ordered by heading, then A, then B, and the first B is taken: with countA 4 and
    // countB 2, k = 3 and j = 1 give 2 * 1 + 8 * 3 = 26.
    const Uint64 index = Uint64{countB} * j + countAB * k;
    // Tables whose counts promise more cells than the layer holds stay inside it.
    return index < cellCount ? cells + 8 * index : nullptr;
}

cPXFixedSizePool& cVYRBillboardModel::GetPool()
{
    static cPXFixedSizePool pool(sizeof(cVYRBillboardModel), kBillboardPageLog2);
    return pool;
}

void* cVYRBillboardModel::operator new(std::size_t bytes)
{
    if (void* block = GetPool().AllocateSized(bytes))
        return block;
    throw std::bad_alloc();
}

void cVYRBillboardModel::operator delete(void* block, std::size_t bytes) noexcept
{
    GetPool().FreeSized(block, bytes);
}

cVYRBillboardModel::cVYRBillboardModel()
    : mDrawState(true, true, true, true, true, 1, false, 3, 4, 5, 4, 0.5f, 1,
                 cVYRDrawStateBits::kDontCare)
{
    SetPassFlags(1);
    // Frames per millisecond, so one frame a second until SetFrameRate is called.
    mPlayer.rate = 0.001f;
}

cVYRBillboardModel::~cVYRBillboardModel()
{
    _UnbindLayers();
    // A plain pointer that owns one reference, so it is given back by hand.
    if (mpTexture)
        mpTexture->Release();
}

bool cVYRBillboardModel::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRAnimatedModelIID)
        return cVYRModelOwner::QueryInterface(iid, out);
    *out = static_cast<cIVYRAnimatedModel*>(this);
    AddRef();
    return true;
}

Uint32 cVYRBillboardModel::SetPosition(const Float32 (&position)[3])
{
    return VYRSetTransformPosition(mTransform, position);
}

Uint32 cVYRBillboardModel::SetOrientation(const Float32 (&forward)[3], const Float32 (&up)[3])
{
    return VYRSetTransformOrientation(mTransform, forward, up);
}

Uint32 cVYRBillboardModel::SetRotation(const Float32 (&angles)[3])
{
    return VYRSetTransformRotation(mTransform, angles);
}

Float32* cVYRBillboardModel::TransformPoint(Float32 (&point)[3])
{
    VYRTransformModelPoint(mTransform, point);
    return point;
}

Vec3* cVYRBillboardModel::TransformPoint(Vec3& point)
{
    VYRTransformModelPoint(mTransform, point);
    return &point;
}

Float32* cVYRBillboardModel::RotateVector(Float32 (&vector)[3])
{
    VYRRotateModelVector(mTransform, vector);
    return vector;
}

Vec3* cVYRBillboardModel::RotateVector(Vec3& vector)
{
    VYRRotateModelVector(mTransform, vector);
    return &vector;
}

// The variant here is a zoom level and a camera rotation. Draw replaces both with the context's
// own, so the lasting effect is that the cell and quad are worked out again.
Uint32 cVYRBillboardModel::SelectVariant(Uint32 zoom, Uint8 rotation)
{
    if (zoom == mZoom && rotation == mRotation)
        return 0;
    mZoom = static_cast<Uint8>(zoom);
    mRotation = rotation;
    mViewChanged = 1;
    return 2;
}

Uint32 cVYRBillboardModel::SelectSequence(Uint32 sequence)
{
    if (!mpCursor || sequence >= mpCursor->sequenceCount)
        return 0;
    mpCursor->sequence = static_cast<Uint16>(sequence);
    mpCursor->frameCount =
        static_cast<Uint16>(mpCursor->firstFrames[sequence + 1] - mpCursor->firstFrames[sequence]);
    if (mpCursor->frame != mFrame)
    {
        mFrame = static_cast<Uint8>(mpCursor->frame);
        mFrameChanged = 1;
    }
    return 2;
}

// With a cursor the request wraps within the sequence, and mFrame keeps the absolute frame: a
// first frame of 4, a length of 6 and a request of 7 give 5. The next Draw moves the texture
// coordinates.
Uint32 cVYRBillboardModel::SetFrame(Uint32 frame)
{
    if (mpCursor)
    {
        const Uint32 length = mpCursor->frameCount;
        if (length > 0 && frame >= length)
            frame %= length;
        mpCursor->frame = static_cast<Uint16>(mpCursor->firstFrames[mpCursor->sequence] + frame);
        frame = mpCursor->frame;
    }
    if (frame != mFrame)
    {
        mFrame = static_cast<Uint8>(frame);
        mFrameChanged = 1;
    }
    return 2;
}

Uint32 cVYRBillboardModel::StepFrame()
{
    Uint32 next = mFrame;
    if (mpCursor)
    {
        if (VYRStepAnimationFrame(*mpCursor))
            next = mpCursor->frame;
    }
    else
        next = mPlayer.NextFrame(mFrame, GetFrameCount());
    if (next != mFrame)
    {
        mFrame = static_cast<Uint8>(next);
        mFrameChanged = 1;
    }
    return 2;
}

Uint32 cVYRBillboardModel::SetFrameRate(Float32 rate)
{
    mPlayer.rate = rate;
    return 2;
}

// An enabled kUnset leaves the present alpha alone; kModelRate, a value above 0.99 or a cleared
// enable makes the billboard opaque.
Uint32 cVYRBillboardModel::SetAlpha(Uint8 enable, Float32 alpha)
{
    if (enable && alpha == cVYRFramePlayer::kUnset)
        return 2;
    cVYRModelDrawInfo info;
    GetDrawInfo(info);
    if (enable && alpha != cVYRFramePlayer::kModelRate && alpha <= 0.99f)
    {
        info.bits |= kBillboardAlphaBit;
        info.colour[3] = alpha;
    }
    else
    {
        info.bits &= static_cast<Uint8>(~kBillboardAlphaBit);
        info.colour[3] = 1.0f;
    }
    SetDrawInfo(info);
    return 2;
}

Uint32 cVYRBillboardModel::SetHighlight(Uint32 value)
{
    cVYRModelDrawInfo info;
    GetDrawInfo(info);
    // GetDrawInfo filled a copy, so the change takes effect only when SetDrawInfo stores it.
    const Uint32 changed = VYRSetDrawHighlight(info, value);
    SetDrawInfo(info);
    return changed;
}

Uint32 cVYRBillboardModel::SetTint(Uint8 on)
{
    cVYRModelDrawInfo info;
    GetDrawInfo(info);
    const Uint32 changed = VYRSetDrawTint(info, on);
    SetDrawInfo(info);
    return changed;
}

void cVYRBillboardModel::_UnbindLayers()
{
    for (cVYRBillboardLayer& layer : mLayers)
        layer.Clear();
}

// Binds all five layers and the texture, or answers false with no layer bound. The new frame
// count, and the scales read so far, stay even then.
bool cVYRBillboardModel::SetDescription(cIVYRBillboardDescription* description)
{
    const cVYRBillboardDescriptionRecord* record =
        description ? description->GetDescription() : nullptr;
    if (!record)
        return false;
    mFrameCount = record->value;
    cKWPersistResourceManagerPtr resources;
    Uint32 bound = 0;
    for (; resources && bound < kVYRBillboardLevels; ++bound)
    {
        mLayerScales[bound] = record->levelScales[bound];
        const cKWPersistResourceKey key(record->layerType, record->layerGroup,
                                        record->levelIds[bound]);
        cKWRefPtr<cIVYRBillboardLayerResource> layer;
        if (!resources->GetResource(key, kVYRBillboardLayerIID, layer.AsPPVoid(), 0, 0) || !layer)
            break;
        mLayers[bound].SetSource(layer);
    }
    cKWRefPtr<cIVYRTextureManager> textures;
    if (bound == kVYRBillboardLevels &&
        KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures))
    {
        // The old texture is released only once every layer is in place; a missing layer leaves it
        // held.
        if (mpTexture)
            mpTexture->Release();
        mpTexture = nullptr;
        const cKWPersistResourceKey key(record->textureType, record->textureGroup,
                                        record->textureInstance);
        if (!textures->GetTextureByKey(&key, &mpTexture))
            mpTexture = nullptr;
        if (mpTexture)
            return true;
    }
    _UnbindLayers();
    return false;
}

bool cVYRBillboardModel::SetDescriptionByKey(const cKWPersistResourceKey& key)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIVYRBillboardDescription> description;
    if (!resources ||
        !resources->GetResource(key, kVYRBillboardDescriptionIID, description.AsPPVoid(), 0, 0) ||
        !description)
        return false;
    return SetDescription(description);
}

void cVYRBillboardModel::GetLocalBounds(Float32 (&box)[6]) const
{
    std::copy(std::begin(mLocalBounds), std::end(mLocalBounds), box);
}

void cVYRBillboardModel::GetWorldBounds(Float32 (&box)[6]) const
{
    // A billboard faces the camera whatever its rotation: only the position moves the box.
    GetLocalBounds(box);
    for (int i = 0; i < 3; ++i)
    {
        box[i] += mTransform.translation[i];
        box[i + 3] += mTransform.translation[i];
    }
}

void cVYRBillboardModel::GetTransform(cVYRModelTransform& out) const
{
    // The caller's own serial moves on, so its record counts as changed even when the values are
    // the same.
    const Uint8 serial = static_cast<Uint8>(out.serial + 1);
    out = mTransform;
    out.serial = serial;
}

void cVYRBillboardModel::SetTransform(const cVYRModelTransform& transform)
{
    // The incoming serial is ignored. The model's own advances, wrapping from 255 to 0, and Draw
    // notices the change by comparing it with mShownSerial.
    const Uint8 serial = static_cast<Uint8>(mTransform.serial + 1);
    mTransform = transform;
    mTransform.serial = serial;
}

// Tests the triangles 0-1-2 and 2-3-0 of the quad. They share a plane, so a hit on the first makes
// the second test needless.
bool cVYRBillboardModel::HitTest(cVYRRayHitQuery& query) const
{
    const sVertex(&v)[4] = mVertices;
    return VYRRayHitTriangleCloser(query, v[0].position, v[1].position, v[2].position) ||
           VYRRayHitTriangleCloser(query, v[2].position, v[3].position, v[0].position);
}

void cVYRBillboardModel::GetFirstTextureID(Uint32& out) const
{
    out = 0;
    // ShowCell can advance the page with the frame, so the page is checked against the texture's
    // names before use.
    if (mpTexture && mpCurrentCell && mpTexture->names && mCell.page < mpTexture->nameCount)
        out = mpTexture->names[mCell.page];
}

// Byte 0 of a cell is the page, 1 the log2 of its side, 2 and 3 the picture's corner, 4 and 5 its
// width and height, 6 and 7 its offsets. The last four are signed, and a negative width or height
// mirrors the picture. A null cell or a side above 65536 leaves the previous picture's coordinates
// and size.
void cVYRBillboardModel::ShowCell(const Uint8* cell, Uint32 zoom)
{
    mpCurrentCell = cell;
    if (!cell)
        return;
    const Uint32 log2 = cell[1];
    if (log2 > 16)
        return;
    const Sint32 size = 1 << log2;
    Sint32 page = cell[0];
    Sint32 x = cell[2];
    Sint32 y = cell[3];
    const auto width = static_cast<Sint8>(cell[4]);
    const auto height = static_cast<Sint8>(cell[5]);
    const Sint32 w = std::abs(static_cast<Sint32>(width));
    const Sint32 h = std::abs(static_cast<Sint32>(height));
    if (mFrame > 0 && w > 0 && h > 0)
    {
        // Frames run along a row, then down the rows, then on to the next page.
        Sint32 u = mFrame * w;
        // With side 256, frames of 32 by 32 and a start at x = 192, frame 3 has u = 96. The first
        // row holds two frames, so u falls to 32, y goes down by 32 and x restarts at 0.
        if (u + x > size - w)
        {
            u -= (size - x) / w * w;
            y += h;
            if (y > size - h)
            {
                y = 0;
                ++page;
            }
            x = 0;
            // Takes off full rows: in the same layout frame 20 arrives with u = 576 and ends at u
            // = 64, three rows below the start. A frame wider than the page makes rowStep 0, and
            // without that test the loop would not end.
            const Sint32 rowStep = size / w * w;
            while (rowStep > 0 && u > size - w)
            {
                y += h;
                u -= rowStep;
                if (y > size - h)
                {
                    y = 0;
                    ++page;
                }
            }
        }
        x += u;
    }
    const Float32 s = static_cast<Float32>(size);
    Float32 ua = static_cast<Float32>(x) / s;
    Float32 ub = static_cast<Float32>(x + w) / s;
    Float32 va = static_cast<Float32>(y) / s;
    Float32 vb = static_cast<Float32>(y + h) / s;
    if (width < 0)
        std::swap(ua, ub);
    if (height < 0)
        std::swap(va, vb);
    // Top left, bottom left, bottom right, top right, matching the corner order in UpdateQuad.
    const Float32 uv[4][2] = {{ua, va}, {ua, vb}, {ub, vb}, {ub, va}};
    for (int i = 0; i < 4; ++i)
    {
        mVertices[i].uv[0] = uv[i][0];
        mVertices[i].uv[1] = uv[i][1];
    }
    mCell = {static_cast<Uint32>(page), static_cast<Float32>(w), static_cast<Float32>(h),
             static_cast<Float32>(static_cast<Sint8>(cell[6])),
             static_cast<Float32>(static_cast<Sint8>(cell[7]))};
    // Scales the drawn size, not the texture area: 32 pixels at 1.5 are drawn 48 wide from the
    // same coordinates.
    const Float32 scale = zoom < kVYRBillboardLevels ? mLayerScales[zoom] : 1.0f;
    if (std::fabs(scale - 1.0f) >= 0.0001f)
    {
        mCell.width *= scale;
        mCell.height *= scale;
        mCell.offsetX *= scale;
        mCell.offsetY *= scale;
    }
}

// Works out the corners in world units so that the picture appears at its pixel size. Without a
// projection or a usable screen width the previous quad stays.
void cVYRBillboardModel::UpdateQuad(const cVYRDrawContext& context)
{
    cVYRViewProjection* projection = context.GetViewProjection();
    if (!projection)
        return;
    Float32 ps = context.pixelSize;
    if (ps == 0.0f)
    {
        const cVYRViewTransform* view = context.GetViewTransform();
        Float32 left, right, bottom, top, nearZ, farZ;
        projection->GetViewExtents(left, right, bottom, top, nearZ, farZ);
        if (!view || view->screenWidthF == 0.0f)
            return;
        // World units per pixel: an extent of 400 across 800 pixels gives 0.5.
        ps = (right - left) / view->screenWidthF;
    }
    ps *= context.pixelScale;
    const Float32(&R)[3][3] = projection->GetCameraTransform()->rotation;
    const Float32 w = mCell.width;
    const Float32 h = mCell.height;
    const Float32 a = mCell.offsetX;
    const Float32 b = mCell.offsetY;
    // A camera straight down or level has no height per pixel: keep the quad it had.
    if (R[1][1] == 0.0f || (h >= b && R[1][2] == 0.0f))
        return;
    // Height looks shortened by R[1][1], the vertical part of the camera's up axis, so it is
    // stretched by the inverse: at 0.5, q is twice ps.
    const Float32 q = ps / R[1][1];
    // Shifts the quad along the view axis until its lower edge is level with the origin, for a
    // camera without roll. With h = 40, b = 30, q = 2 and R[1][2] = 0.5, k is 40, which lifts the
    // quad by 20 and cancels the -20 of the lower corners.
    const Float32 k = h >= b ? q * (h - b) / R[1][2] : 0.0f;
    const Float32 r[3] = {R[0][0], R[1][0], R[2][0]};
    const Float32 f[3] = {R[0][2] * k, R[1][2] * k, R[2][2] * k};
    const Float32 across[4] = {-a, -a, w - a, w - a};
    const Float32 up[4] = {b, b - h, b - h, b};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i)
            mCorners[c][i] = f[i] + r[i] * ps * across[c] + (i == 1 ? q * up[c] : 0.0f);
    Float32 box[6] = {0, 0, 0, 0, 0, 0};
    for (const int c : {0, 3})
        for (int i = 0; i < 3; ++i)
        {
            box[i] = std::min(box[i], mCorners[c][i]);
            box[i + 3] = std::max(box[i + 3], mCorners[c][i]);
        }
    const Float32 mirrored[3] = {-box[3], box[4], -box[5]};
    for (int i = 0; i < 3; ++i)
    {
        box[i] = std::min(box[i], mirrored[i]);
        box[i + 3] = std::max(box[i + 3], mirrored[i]);
    }
    std::copy(std::begin(box), std::end(box), mLocalBounds);
}

// Answers true even when nothing is drawn, as in passes other than 0 and at zoom levels below 2.
bool cVYRBillboardModel::Draw(cVYRDrawContext& context, Uint32 pass)
{
    if (pass != 0 || context.zoom < 2)
        return true;
    if (context.zoom != mZoom || context.rotation != mRotation)
        mViewChanged = 1;
    if (mViewChanged || mFrameChanged)
    {
        mZoom = static_cast<Uint8>(context.zoom);
        mRotation = static_cast<Uint8>(context.rotation);
        const Float32(&R)[3][3] = mTransform.rotation;
        // Clamped because rounding can carry a unit axis just past 1, where asin gives NaN.
        const Float32 elevation = std::asin(std::clamp(R[1][2], -1.0f, 1.0f));
        const Float32 heading = std::atan2(R[2][2], R[0][2]);
        // Must come before UpdateQuad, which reads the size left in mCell. A zoom without a layer
        // keeps the last picture.
        if (mZoom < kVYRBillboardLevels)
            ShowCell(mLayers[mZoom].ChooseCell(mRotation, elevation, heading), mZoom);
        // Frames of one cell share its size, so a new frame alone needs no new corners.
        if (mViewChanged)
            UpdateQuad(context);
        mFrameChanged = 0;
    }
    // A moved model reuses its corners. mViewChanged is cleared here, not above, because this test
    // still needs it.
    if (mViewChanged || mTransform.serial != mShownSerial)
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 3; ++i)
                mVertices[c].position[i] = mTransform.translation[i] + mCorners[c][i];
        mShownSerial = mTransform.serial;
        mViewChanged = 0;
    }
    cVYRModelDrawInfo info;
    GetDrawInfo(info);
    context.FetchViewTransform();
    const Float32 colour[3] = {info.colour[0], info.colour[1], info.colour[2]};
    if (!(info.bits & kBillboardTintBit))
        context.ApplyMaterial(static_cast<cIVYRModelDrawable*>(this), &colour);
    else
        context.OverrideAmbientColour(colour);
    context.ApplyDrawState(mDrawState);
    if (info.bits & kBillboardAlphaBit)
    {
        context.SetOpacity(info.colour[3]);
        // The threshold follows the opacity, 0.4 giving 0.2; where opacity scales pixel alpha, a
        // fixed 0.5 would discard the whole picture.
        context.SetAlphaFunc(kKWGDriverCompare_Greater, info.colour[3] * 0.5f);
    }
    Uint32 name = 0;
    if (mpTexture && mpTexture->names && mCell.page < mpTexture->nameCount)
        name = mpTexture->names[mCell.page];
    context.BindTexture(name, 0);
    context.DrawArrays(kKWGDriverPrimitive_TriangleFan, kVertexFormat, 4, mVertices);
    // Undone whether or not they were set, so the next drawable does not inherit this one's colour
    // or opacity.
    context.RestoreAmbientColour();
    context.ResetOpacity();
    return true;
}
