/*
 * Keeps a sign standing in the city that faces the camera and holds its size in pixels at any
 * zoom. Setters and messages mostly just mark it dirty; the next Draw then calls _Rebuild, which
 * loads the texture, lays out and turns the quad, works out the bounds and tells the renderer and
 * the occupant manager. A pylon must be filed in the manager and visible before the renderer takes
 * it, and it leaves in the reverse order. Init and Shutdown pair the message and tick
 * registrations through _Listen.
 */
#include "city/cVYRPylonOccupant.h"

#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewFilterMessage.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "image/cIKWImageIO.h"
#include "render/VYRCurrentView.h"
#include "render/VYRDrawableTransform.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/cVYRRayHitQuery.h"
#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "render/textures/VYRImageTextures.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWBuffer.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWPixelFormat.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// _Listen adds and removes its targets from this one list, so a type put here is also given back;
// DoMessage needs a case for it.
constexpr Uint32 kPylonMessages[] = {kVYRMessageViewZRChange3, kVYRMessagePostViewFilterChange,
                                     kVYRMessagePostCityInit};
// A frame of a 256-pixel strip: 44 pixels wide, 150 tall; the composite's 52 wide.
constexpr Float32 kPylonFrameWidth = 0.171875f;
constexpr Float32 kPylonFrameHeight = 0.5859375f;
constexpr Float32 kPylonCompositeFrameWidth = 0.203125f;
constexpr Float32 kPylonCompositeFrameHeight = 0.6924716f;
// These kinds alternate with the blink frame, and _LabelShown leaves the number off the same
// kinds.
constexpr Uint32 kPylonBlinkingKinds[] = {1, 4};
// The texture strips of the kinds 0 to 6 in the two sets.
constexpr Uint32 kPylonTextureGroup = 0x1abe787d;
// Kind 6 shares the strip of kind 2 in both sets. _LoadTexture checks the kind against the length
// of this table for both, so the two must stay equally long.
constexpr Uint32 kPylonSetA[] = {0xea3ee100, 0xea3ee110, 0xea3ee120, 0xea3ee130,
                                 0xea3ee140, 0xea3ee150, 0xea3ee120};
constexpr Uint32 kPylonSetB[] = {0x14315e00, 0x14315e10, 0x14315e20, 0x14315e30,
                                 0x14315e40, 0x14315e50, 0x14315e20};
constexpr Uint32 kPylonTexturedFormat = 2;
// The resident's sign: a base picture by kind with the resident's icon stamped into it.
constexpr Uint32 kPylonPictureType = 0x856ddbac;
constexpr Uint32 kPylonCompositeGroup = 0xab7e5421;
constexpr Uint32 kPylonIconGroup = 0x46a006b0;
// Indexed by the kind cut to 6, so seven entries are needed; only kind 1 has a picture of its own.
constexpr Uint32 kPylonCompositeBase[] = {0x2bb075b4, 0x2bb06f3f, 0x2bb075b4, 0x2bb075b4,
                                          0x2bb075b4, 0x2bb075b4, 0x2bb075b4};
// The unit's number: the dialogs' font in a band 14 pixels tall, 9 below the sign's top and a
// little in front of it.
constexpr Uint32 kPylonLabelFont = 0x68963c4c;
constexpr Float32 kLabelBandPixels = 14.0f;
constexpr Float32 kLabelGapPixels = 9.0f;
constexpr Float32 kLabelLift = 0.01f;

// The first pass blends the sign in without the depth test; the second tests and writes depth,
// its alpha test keeping the strip's clear pixels out. The sign always faces the camera, and its
// quad turns the way the renderer culls: with culling it would never be drawn.
const cVYRDrawStateBits& PylonDrawState(Uint32 pass)
{
    constexpr Uint32 kAny = cVYRDrawStateBits::kDontCare;
    static const cVYRDrawStateBits first{true, false, false, true, true, 1, false,
                                         kAny, 4,     5,     4,    0.0f, 1, kAny};
    static const cVYRDrawStateBits second{true, true, true, true, true, 1, false,
                                          3,    4,    5,    4,    0.0f, 1, kAny};
    return pass == 0 ? first : second;
}

// Milliseconds toward the next blink, shared by every pylon.
Uint32 gPylonBlinkMs = 0;

cIVYROccupantManager* _PylonOccupantManager()
{
    return VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
}

} // namespace

cVYRPylonOccupant::cVYRPylonOccupant()
{
    mType = kVYROccupantTypePylon;
    SetPassFlags(kPassFlags);
}

cVYRPylonOccupant::~cVYRPylonOccupant()
{
    _ReleaseTexture();
}

cIKWUnknown* cVYRPylonOccupant::Create()
{
    return static_cast<cIVYRPylonOccupant*>(new cVYRPylonOccupant());
}

bool cVYRPylonOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRPylonOccupantIID)
        *out = static_cast<cIVYRPylonOccupant*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return cVYROccupant::QueryInterface(iid, out) || cVYRModelOwner::QueryInterface(iid, out);
    // Reached only for the two interfaces answered here, not for those the base classes answer.
    AddRef();
    return true;
}

void cVYRPylonOccupant::GetLocalBounds(Float32 (&box)[6]) const
{
    JoinBounds(mLocalBounds[0], mLocalBounds[1], box);
}

void cVYRPylonOccupant::GetWorldBounds(Float32 (&box)[6]) const
{
    JoinBounds(mWorldBounds[0], mWorldBounds[1], box);
}

bool cVYRPylonOccupant::Init()
{
    if (IsInitialized())
        return true;
    cVYROccupant::Init();
    _Listen(true);
    return true;
}

bool cVYRPylonOccupant::Shutdown()
{
    if (!IsInitialized())
        return true;
    cVYROccupant::Shutdown();
    // The sign leaves the renderer and the manager before its textures go, so that it is not drawn
    // with a deleted name. The target and the owner stay referenced until the end of this method.
    _RemoveFromManager();
    _Listen(false);
    _DeleteLabel();
    _ReleaseTexture();
    mpTarget.Reset();
    mpOwner.Reset();
    return true;
}

void cVYRPylonOccupant::_Listen(bool listen)
{
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kPylonMessages)
            listen ? server->AddTarget(this, type) : server->RemoveTarget(this, type);
    // The tick target must be removed with the priority it was added with.
    if (listen)
        VYRAddAnimationTickTarget(this, kTickPriority);
    else
        VYRRemoveAnimationTickTarget(this, kTickPriority);
}

void cVYRPylonOccupant::_Changed()
{
    // Shared by the state, style and kind setters. Clearing the blink shows the new look at the
    // next rebuild instead of the blink frame.
    mbDirty = true;
    mbBlink = false;
}

void cVYRPylonOccupant::SetState(Uint32 state)
{
    if (state == mPylonState)
        return;
    mPylonState = state;
    _Changed();
}

void cVYRPylonOccupant::SetStyle(Uint32 style)
{
    if (style == mStyle)
        return;
    mStyle = style;
    _Changed();
}

void cVYRPylonOccupant::SetKind(Uint32 kind)
{
    if (kind == mKind)
        return;
    mKind = kind;
    _Changed();
}

void cVYRPylonOccupant::SetIcon(Uint32 iconInstance, const cIKWString& iconPath)
{
    // The instance goes before the path: _IconPicture reads the file only when the instance is 0.
    mIconInstance = iconInstance;
    mIconPath = iconPath;
    mbDirty = true;
}

void cVYRPylonOccupant::SetNumber(Uint16 number)
{
    // 0 stands for no number. The label's texture is made anew in _BuildLabel, once the number
    // differs from the one it was made for.
    mNumber = number;
    mbDirty = true;
}

void cVYRPylonOccupant::SetTarget(cIVYROccupant* target)
{
    mpTarget = target;
}

void cVYRPylonOccupant::SetOwner(cIKWUnknown* owner)
{
    mpOwner = owner;
}

bool cVYRPylonOccupant::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageViewZRChange3:
            // Only marked here; the work waits until the sign is next drawn.
            mbDirty = true;
            break;
        case kVYRMessagePostViewFilterChange:
        {
            const cKWRefPtr<cIVYROccupantFilter> filter = VYRViewFilterOfMessage(message);
            // A message without a filter counts as a refusal. A refused sign leaves the renderer
            // but stays filed in the manager.
            const bool accepted = filter && filter->IsOccupantIncluded(this);
            if (accepted)
                _AddToRenderer();
            else
                _RemoveFromRenderer();
            break;
        }
        case kVYRMessagePostCityInit:
            // A pylon read from a record has no texture or quad yet; this makes them even when the
            // saved dirty flag was clear.
            _RebuildForCurrentView();
            break;
        case kVYRMessageAnimationTick:
            // The message's value is brought to milliseconds: 33000 becomes 33.
            _Blink(message->GetData2() / 1000);
            break;
        default:
            break;
    }
    return true;
}

void cVYRPylonOccupant::_Blink(Uint32 milliseconds)
{
    if (std::find(std::begin(kPylonBlinkingKinds), std::end(kPylonBlinkingKinds), mKind) ==
        std::end(kPylonBlinkingKinds))
        return;
    gPylonBlinkMs += milliseconds;
    if (gPylonBlinkMs < kBlinkMilliseconds)
        return;
    gPylonBlinkMs = 0;
    mbBlink = !mbBlink;
    // Without this the quad would keep the texture coordinates of the frame it last showed.
    mbDirty = true;
}

void cVYRPylonOccupant::GetPosition(Float32 (&position)[3]) const
{
    std::copy_n(mTransform.translation, 3, position);
}

void cVYRPylonOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    // Taken out while the bounds are still those of the old position. The rebuild below works out
    // the new bounds, when there is a valid view, and files the pylon again.
    _RemoveFromManager();
    mTransform.translation[0] = x;
    mTransform.translation[1] = y;
    mTransform.translation[2] = z;
    mTransform.flags |= cVYROccupantTransform::kTranslated;
    ++mTransform.changeCounter;
    _RebuildForCurrentView();
    _AddToRenderer();
}

void cVYRPylonOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy_n(mWorldBounds[0], 3, minimum);
    std::copy_n(mWorldBounds[1], 3, maximum);
}

void cVYRPylonOccupant::SetFlagAndNotify(bool visible, bool notify)
{
    // The base takes the new visibility first, because _AddToRenderer refuses while the visible
    // flag is clear.
    cVYROccupant::SetFlagAndNotify(visible, notify);
    if (!TestFlags(kVYROccupantFlagFiled))
        return;
    if (visible)
        _AddToRenderer();
    else
        _RemoveFromRenderer();
}

bool cVYRPylonOccupant::_AddToRenderer()
{
    if (TestFlags(kVYROccupantFlagShown))
        return true;
    // Nothing here sets the filed flag: InsertOccupant is relied on for that, which is why the
    // flag is tested again right after the call.
    if (!TestFlags(kVYROccupantFlagFiled))
        if (cIVYROccupantManager* manager = _PylonOccupantManager())
            manager->InsertOccupant(this, 0);
    if (!TestFlags(kVYROccupantFlagFiled) || !TestFlags(kVYROccupantFlagVisible))
        return false;
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    if (!renderer || !renderer->AddRenderObject(this))
        return false;
    // Set only after the renderer took the sign, so a failed attempt is repeated by the next call.
    SetFlags(kVYROccupantFlagShown);
    return true;
}

void cVYRPylonOccupant::_RemoveFromRenderer()
{
    if (!TestFlags(kVYROccupantFlagShown))
        return;
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->RemoveRenderObject(this);
    // Cleared even without a renderer, so that a later _AddToRenderer does not take the sign for
    // one already shown.
    ClearFlags(kVYROccupantFlagShown);
}

void cVYRPylonOccupant::_RemoveFromManager()
{
    if (!TestFlags(kVYROccupantFlagFiled))
        return;
    // The renderer comes first, the reverse of the order in _AddToRenderer.
    _RemoveFromRenderer();
    if (cIVYROccupantManager* manager = _PylonOccupantManager())
        manager->RemoveOccupant(this, false, 0);
    ClearFlags(kVYROccupantFlagFiled);
}

cVYRPylonOccupant::sView cVYRPylonOccupant::ViewOf(const cVYRViewTransform& view)
{
    sView out;
    out.pixelSize = view.worldPerPixel;
    out.pitch = view.pitch;
    // Only the horizontal part of the view direction is kept, so direction[1] holds the world's z.
    // The tilt is carried by the pitch.
    out.direction[0] = view.forward.x;
    out.direction[1] = view.forward.z;
    return out;
}

void cVYRPylonOccupant::_RebuildForCurrentView()
{
    const cVYRViewTransform* current = VYRGetCurrentViewTransform();
    if (!current || !current->IsValid())
    {
        // Without a valid view the pylon is still filed, but its quad and bounds stay as they were
        // and so does the dirty mark, which leaves the layout to a later Draw.
        _Rebuild(nullptr);
        return;
    }
    const sView view = ViewOf(*current);
    _Rebuild(&view);
}

void cVYRPylonOccupant::GetTransform(cVYRModelTransform& out) const
{
    VYRCopyTransformToDrawable(mTransform, out);
}

void cVYRPylonOccupant::SetTransform(const cVYRModelTransform& transform)
{
    VYRCopyTransformFromDrawable(transform, mTransform);
}

bool cVYRPylonOccupant::HitTest(cVYRRayHitQuery& query) const
{
    if (!query.view)
        return false;
    const sVYRPoint3 origin{query.origin[0], query.origin[1], query.origin[2]};
    const sVYRPoint3 direction{query.direction[0], query.direction[1], query.direction[2]};
    // maxDistance is passed by reference, so a hit shortens it and things farther along the ray no
    // longer count for the caller.
    return HitTest(origin, direction, ViewOf(*query.view), query.maxDistance);
}

void cVYRPylonOccupant::Rebuild(const sView& view)
{
    _Rebuild(&view);
}

void cVYRPylonOccupant::_Rebuild(const sView* view)
{
    if (view)
    {
        // An upright sign seen from above looks shorter by the cosine of the pitch, so its height
        // is divided by it. With 0.5 world units per pixel and a pitch of 60 degrees, a pixel of
        // width takes 0.5 units and a pixel of height 1.
        const Float32 cosPitch = std::cos(view->pitch);
        const Float32 halfWidth = kWidthPixels * view->pixelSize / 2;
        const Float32 height = kHeightPixels * view->pixelSize / cosPitch;
        // Loaded at each rebuild with a view, which is how a new style, kind or icon comes into
        // effect.
        _LoadTexture();
        const bool composite = mStyle == kVYRPylonStyleComposite;
        const Float32 frameWidth = composite ? kPylonCompositeFrameWidth : kPylonFrameWidth;
        const Float32 vMax = composite ? kPylonCompositeFrameHeight : kPylonFrameHeight;
        // The blink frame goes before the state, and an inactive sign borrows frame 1; otherwise
        // the state is the frame's index. Frame 2 of an ordinary strip runs from u 0.34375 to
        // 0.515625.
        const Uint32 frame =
            mbBlink ? kBlinkFrame : (mPylonState == kVYRPylonStateInactive ? 1 : mPylonState);
        const Float32 u0 = frame * frameWidth;
        const Float32 u1 = u0 + frameWidth;
        // The position is the middle of the bottom edge, so the sign grows upward from the ground
        // as the view zooms out. The corners go round the quad in turn, as the triangle fan in
        // Draw needs.
        mQuad[0] = {-halfWidth, height, 0, u0, 0};
        mQuad[1] = {-halfWidth, 0, 0, u0, vMax};
        mQuad[2] = {halfWidth, 0, 0, u1, vMax};
        mQuad[3] = {halfWidth, height, 0, u1, 0};

        // The quad is already in world units for this zoom; another scale in the transform would
        // size it a second time.
        if (mTransform.scale != 1.0f)
        {
            mTransform.scale = 1.0f;
            mTransform.flags &= static_cast<Uint8>(~cVYROccupantTransform::kScaled);
            ++mTransform.changeCounter;
        }
        // Turns the sign's own z axis against the view's horizontal direction, towards the camera.
        // A view along +x, direction (1, 0), gives a yaw of -90 degrees, and the z axis then
        // points along -x.
        const Float32 yaw = std::atan2(-view->direction[0], -view->direction[1]);
        const Float32 c = std::cos(yaw);
        const Float32 s = std::sin(yaw);
        const Float32 rotation[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
        std::copy_n(&rotation[0][0], 9, &mTransform.rotation[0][0]);
        mTransform.flags |= cVYROccupantTransform::kRotated;
        ++mTransform.changeCounter;

        const Float32 corners[2][3] = {{-halfWidth, 0, 0}, {halfWidth, height, 0}};
        std::copy_n(corners[0], 3, mLocalBounds[0]);
        std::copy_n(corners[1], 3, mLocalBounds[1]);
        // The quad is flat and turned only about the vertical axis, so two opposite corners are
        // enough to find its extent on each axis.
        for (Uint32 axis = 0; axis < 3; ++axis)
        {
            Float32 ends[2];
            for (Uint32 corner = 0; corner < 2; ++corner)
            {
                const Float32* p = corners[corner];
                ends[corner] =
                    mTransform.translation[axis] +
                    mTransform.scale * (rotation[axis][0] * p[0] + rotation[axis][1] * p[1] +
                                        rotation[axis][2] * p[2]);
            }
            // The turn can swap the ends: at a yaw of 90 degrees the left corner lands at z plus
            // half the width and the right one at minus half, so each axis is sorted.
            mWorldBounds[0][axis] = std::min(ends[0], ends[1]);
            mWorldBounds[1][axis] = std::max(ends[0], ends[1]);
        }
        // With number 0 an earlier label's texture is kept, but _LabelShown keeps it from being
        // drawn.
        if (mNumber != 0)
            _BuildLabel(*view, height);
    }

    cIVYROccupantManager* manager = _PylonOccupantManager();
    // The bounds may have changed, so both the renderer and the manager are told; otherwise they
    // would go on using the old place. A sign not yet shown is moved or filed first and then
    // offered to the renderer.
    if (TestFlags(kVYROccupantFlagShown))
    {
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        {
            renderer->MoveRenderObject(this);
            renderer->ChangeRenderObject(this, kVYRRenderChangeRedrawRegion);
        }
        if (manager && TestFlags(kVYROccupantFlagFiled))
            manager->MoveOccupant(this, false);
    }
    else
    {
        if (manager && TestFlags(kVYROccupantFlagFiled))
            manager->MoveOccupant(this, false);
        else if (manager)
            manager->InsertOccupant(this, 0);
        // Tested here because _AddToRenderer would offer an unfiled pylon to the manager a second
        // time.
        if (TestFlags(kVYROccupantFlagFiled))
            _AddToRenderer();
    }
    // Without the camera the quad is not yet laid out for it.
    if (view)
        mbDirty = false;
}

void cVYRPylonOccupant::_ReleaseTexture()
{
    // The two cases differ in ownership. With mpTexture set, the name is borrowed from the texture
    // manager's entry, and only the entry is released; without it the name is the pylon's own and
    // has to be deleted. Both fields are emptied at the end, so a second call, as from the
    // destructor after Shutdown, does nothing.
    if (mpTexture)
        mpTexture->Release();
    else if (mTextureName)
    {
        // The composite's own driver texture.
        VYRDeleteTexture(KWGetCurrentGraphicDriver(), mTextureName);
    }
    mpTexture = nullptr;
    mTextureName = 0;
}

// Answers null when the manager, the resource or its buffer is absent; _ComposeTexture tests for
// that.
cKWRefPtr<cIKWBitmap> cVYRPylonOccupant::_PictureResource(Uint32 group, Uint32 instance)
{
    cKWRefPtr<cIKWBitmap> bitmap;
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWBuffer> buffer;
    const cKWPersistResourceKey key(kPylonPictureType, group, instance);
    if (manager && manager->GetResource(key, kKWBufferIID, buffer.AsPPVoid(), 0, 0) && buffer)
        bitmap.Attach(buffer->GetBitmap());
    return bitmap;
}

// The path must begin with the folder's exact text, and the rest must be one plain file name. With
// the folder C:/Pics/ the path C:/Pics/ann.bmp is taken, while C:/Pics/sub/ann.bmp and
// C:/Pics/../ann.bmp are refused for the second slash. The folder has to end in its separator:
// with C:/Pics the rest would start with a slash and be refused.
bool cVYRPylonOccupant::IsResidentPicturePath(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder))
        return false;
    const std::string file = path.substr(folder.size());
    // The length 4 is given because the last of the four characters is a zero, which would
    // otherwise end the set and go unchecked.
    return file != "." && file != ".." &&
           file.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

cKWRefPtr<cIKWBitmap> cVYRPylonOccupant::_IconPicture() const
{
    if (mIconInstance != 0)
        return _PictureResource(kPylonIconGroup, mIconInstance);
    cKWRefPtr<cIKWBitmap> bitmap;
    // A saved pylon names its file: only a plain file of the residents' picture folder is read.
    cPXString folder;
    cIVYRApp* app = VYRGetCachedApp();
    // Both strings are built with their lengths, so a zero character inside the path reaches the
    // check instead of cutting the path short. A refused path gives a null picture, and the sign
    // then shows its base picture alone.
    if (!app || !app->GetMyPellFolder(folder) ||
        !IsResidentPicturePath(std::string(mIconPath.ToChar(), mIconPath.Strlen()),
                               std::string(folder.ToChar(), folder.Strlen())))
        return bitmap;
    cKWRefPtr<cIKWImageIO> io;
    if (cIKWCOM* com = KWGetCOM())
        com->GetClassObject(kKWImageIOCID, kKWImageIOIID, io.AsPPVoid());
    if (io)
        io->ReadFromPathNew(mIconPath, bitmap.AsOutParam(), kKWPixelFormat_X8R8G8B8);
    return bitmap;
}

void cVYRPylonOccupant::_ComposeTexture()
{
    // Cutting the kind to 6 covers large values as well: a saved byte of -1 is read as 0xffffffff
    // and gets the last entry.
    const cKWRefPtr<cIKWBitmap> base =
        _PictureResource(kPylonCompositeGroup, kPylonCompositeBase[std::min<Uint32>(mKind, 6)]);
    // Without a base the texture name stays 0, as _LoadTexture left it, and Draw skips the sign.
    if (!base || base->GetWidth() == 0 || base->GetHeight() == 0)
        return;
    const cKWRefPtr<cIKWBitmap> icon = _IconPicture();
    if (!icon || icon->GetWidth() == 0 || icon->GetHeight() == 0)
    {
        VYRCreateTextureFromBitmap(base, KWGetCurrentGraphicDriver(), mTextureName, true);
        return;
    }
    // Both as 32-bit words with the alpha on top; the base picture is the resources' own, so the
    // icon goes into a copy.
    const auto words = [](cIKWBitmap& bitmap, std::vector<Uint32>& out)
    {
        // Row after row without padding, the layout in which StampIcon indexes both pictures.
        out.resize(size_t(bitmap.GetWidth()) * bitmap.GetHeight());
        if (!bitmap.Lock(kKWPixelLockRead))
            return false;
        for (Uint32 y = 0; y < bitmap.GetHeight(); ++y)
            for (Uint32 x = 0; x < bitmap.GetWidth(); ++x)
            {
                // The alpha starts out opaque, in case the split leaves it alone.
                Uint8 r = 0, g = 0, b = 0, a = 0xff;
                bitmap.SplitColorA(bitmap.GetPixel(x, y), r, g, b, a);
                out[size_t(y) * bitmap.GetWidth() + x] =
                    Uint32(a) << 24 | Uint32(r) << 16 | Uint32(g) << 8 | b;
            }
        bitmap.Unlock(kKWPixelLockRead);
        return true;
    };
    std::vector<Uint32> basePixels, iconPixels;
    if (!words(*base, basePixels) || !words(*icon, iconPixels))
        return;
    // The left and top of the icon's bounds go along with its pixels, since StampIcon adds them to
    // the place it works out.
    KWRect iconArea{};
    icon->GetBounds(iconArea);
    sImage to{basePixels.data(), Sint32(base->GetWidth()), Sint32(base->GetHeight())};
    const sImage from{iconPixels.data(), Sint32(icon->GetWidth()), Sint32(icon->GetHeight()),
                      iconArea.left, iconArea.top};
    StampIcon(to, from);
    cKWRefPtr<cIKWBitmap> composed;
    cIKWGraphicSystem* graphics = KWGetCachedGraphicSystem();
    if (!graphics || !graphics->CreateBitmap(composed.AsOutParam()) || !composed ||
        !composed->Create(base->GetWidth(), base->GetHeight(),
                          cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
        !composed->Lock(kKWPixelLockWrite))
        return;
    for (Uint32 y = 0; y < base->GetHeight(); ++y)
        for (Uint32 x = 0; x < base->GetWidth(); ++x)
        {
            const Uint32 p = basePixels[size_t(y) * base->GetWidth() + x];
            composed->SetPixel(
                x, y, composed->MakeColorA(Uint8(p >> 16), Uint8(p >> 8), Uint8(p), Uint8(p >> 24)));
        }
    composed->Unlock(kKWPixelLockWrite);
    // This name belongs to the pylon: mpTexture is null for this style, so _ReleaseTexture deletes
    // it.
    VYRCreateTextureFromBitmap(composed, KWGetCurrentGraphicDriver(), mTextureName, true);
}

void cVYRPylonOccupant::_DeleteLabel()
{
    if (mLabelTextureName)
    {
        VYRDeleteTexture(KWGetCurrentGraphicDriver(), mLabelTextureName);
    }
    mLabelTextureName = 0;
    // Back to 0, so that _BuildLabel makes a new texture for the next number other than 0.
    mLabelNumber = 0;
    std::fill(std::begin(mLabelQuad), std::end(mLabelQuad), sVertex{});
}

void cVYRPylonOccupant::_BuildLabel(const sView& view, Float32 height)
{
    // The text's size is the font's in pixels, whatever the zoom: only the band follows the view.
    if (mLabelNumber != mNumber)
    {
        _DeleteLabel();
        mLabelSide = VYRCreateNumberLabelTexture(mNumber, kPylonLabelFont, KWGetCurrentGraphicDriver(),
                                                 mLabelTextureName, mLabelWidth, mLabelHeight);
        // Remembered whatever the call above gave, so a label is attempted once for each change of
        // number and not at each rebuild.
        mLabelNumber = mNumber;
    }
    const Float32 cosPitch = std::cos(view.pitch);
    const Float32 band = kLabelBandPixels * view.pixelSize / cosPitch;
    const Float32 gap = kLabelGapPixels * view.pixelSize / cosPitch;
    // With one world unit per pixel, a pitch of 0 and a height of 100, the top is 100 - 14 - 9 =
    // 77 and the band reaches down to 63.
    const Float32 top = height - band - gap;
    // The width is not divided by the cosine, because the pitch shortens only what stands upright.
    const Float32 half = static_cast<Float32>(mLabelWidth) * view.pixelSize / 2;
    // The texture is a square that the text fills only in part: a label of 20 by 10 in a side of
    // 32 uses u up to 0.625 and v up to 0.3125. The lower bound of 1 avoids a division by zero
    // when no texture was made.
    const Float32 side = static_cast<Float32>(std::max<Uint32>(mLabelSide, 1));
    const Float32 u = static_cast<Float32>(mLabelWidth) / side;
    const Float32 v = static_cast<Float32>(mLabelHeight) / side;
    mLabelQuad[0] = {-half, top, kLabelLift, 0, 0};
    mLabelQuad[1] = {-half, top - band, kLabelLift, 0, v};
    mLabelQuad[2] = {half, top - band, kLabelLift, u, v};
    mLabelQuad[3] = {half, top, kLabelLift, u, 0};
}

bool cVYRPylonOccupant::_LabelShown() const
{
    // A label can exist and still not be drawn, since _BuildLabel looks only at the number, not at
    // style or kind.
    return mNumber != 0 && mStyle != kVYRPylonStyleComposite &&
           std::find(std::begin(kPylonBlinkingKinds), std::end(kPylonBlinkingKinds), mKind) ==
               std::end(kPylonBlinkingKinds);
}

void cVYRPylonOccupant::_LoadTexture()
{
    // Released first, so that each way out below leaves either the new texture or none, not one of
    // the previous style.
    _ReleaseTexture();
    if (mStyle == kVYRPylonStyleComposite)
    {
        _ComposeTexture();
        return;
    }
    Uint32 instance = 0;
    // Keeps the index inside the tables. A kind of 7 or more, or a style belonging to neither set,
    // leaves the instance at 0.
    if (mKind < std::size(kPylonSetA))
    {
        if (mStyle == 0 || mStyle == 6)
            instance = kPylonSetA[mKind];
        else if (mStyle == 1 || mStyle == 5)
            instance = kPylonSetB[mKind];
    }
    cKWRefPtr<cIVYRTextureManager> textures;
    if (!KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures))
        return;
    const cKWPersistResourceKey key(kVYRTextureResourceType, kPylonTextureGroup, instance);
    if (!textures->GetTextureByKey(&key, &mpTexture))
        mpTexture = nullptr;
    // Borrowed from the entry, which has to stay referenced as long as the name is in use.
    if (mpTexture && mpTexture->names && mpTexture->nameCount > 0)
        mTextureName = mpTexture->names[0];
}

bool cVYRPylonOccupant::Draw(cVYRDrawContext& context, Uint32 pass)
{
    // The sign is drawn in pass 0 alone, in sub-passes 0 and 1.
    if (pass != 0 || !context.GetDriver() || context.subPass > 1)
        return true;
    // Rebuilt only in the first sub-pass, so that both draw the same quad with the same texture.
    if (context.subPass == 0 && mbDirty)
        _RebuildForCurrentView();
    // Without its strip the sign would be a blank box standing in the city.
    if (!mTextureName)
        return true;
    cVYRModelTransform transform;
    GetTransform(transform);
    context.SetModelTransform(transform);
    context.ResetTextureUnit(0);
    // The first pass shows the sign faintly through what stands before it.
    if (context.subPass == 0)
        context.SetLightScale(0.4f);
    else
        context.ResetLightScale();
    context.ApplyDrawState(PylonDrawState(context.subPass));
    context.BindTexture(mTextureName, 0);
    context.DrawArrays(kKWGDriverPrimitive_TriangleFan, kPylonTexturedFormat, 4, mQuad);
    // The number comes after the sign and only in the depth-tested sub-pass. Its quad lies 0.01
    // nearer the camera, which keeps it from being lost in the sign's own surface.
    if (context.subPass == 1 && mLabelTextureName && _LabelShown())
    {
        context.BindTexture(mLabelTextureName, 0);
        context.DrawArrays(kKWGDriverPrimitive_TriangleFan, kPylonTexturedFormat, 4, mLabelQuad);
    }
    if (context.subPass == 0)
    {
        // The light scale is put back so that what is drawn next is not dimmed as well. The
        // request then brings the second sub-pass.
        context.ResetLightScale();
        context.RequestDrawAgain();
    }
    return true;
}

bool cVYRPylonOccupant::HitTest(const sVYRPoint3& origin, const sVYRPoint3& direction,
                                const sView& view, Float32& nearest) const
{
    // An inactive sign is drawn with frame 1 but cannot be picked.
    if (mPylonState == kVYRPylonStateInactive)
        return false;
    const sVYRPoint3 maximum{mWorldBounds[1][0], mWorldBounds[1][1], mWorldBounds[1][2]};
    // Only the head at the top of the sign answers: the box is cut to kHeadPixels below the upper
    // edge, turned into world units like the sign's height, and the part under it lets the ray
    // pass.
    const sVYRPoint3 minimum{mWorldBounds[0][0],
                             maximum.y - kHeadPixels * view.pixelSize / std::cos(view.pitch),
                             mWorldBounds[0][2]};
    sVYRPoint3 hit;
    if (!VYRRayIntersectsBox(origin, direction, minimum, maximum, &hit))
        return false;
    const Float32 distance = VYRDistance3(origin, hit);
    // A hit at exactly the nearest distance still counts, and nearest changes only when the answer
    // is true.
    if (distance > nearest)
        return false;
    nearest = distance;
    return true;
}

void cVYRPylonOccupant::StampIcon(sImage& base, const sImage& icon)
{
    // Centres the icon across its frame and moves it down by half that margin. With frames of 52
    // pixels and an icon 32 wide, the offset is 10 and the icon goes down by 5; in frame 2 it
    // starts at column 104 + 10 = 114, plus the icon's own left.
    const Sint32 offset = (kCompositeFramePixels - icon.width) / 2;
    const Sint32 top = icon.top + offset / 2;
    // Frame 0 is left without an icon.
    for (Uint32 frame = 1; frame < kCompositeFrames; ++frame)
    {
        const Sint32 frameLeft = kCompositeFramePixels * static_cast<Sint32>(frame);
        // An icon larger than its frame is cut to the frame and to the base.
        const Sint32 columnEnd = std::min(frameLeft + kCompositeFramePixels, base.width);
        const Sint32 left = icon.left + offset + frameLeft;
        for (Sint32 y = 0; y < icon.height; ++y)
        {
            const Sint32 row = top + y;
            if (row < 0 || row >= base.height)
                continue;
            for (Sint32 x = 0; x < icon.width; ++x)
            {
                const Sint32 column = left + x;
                // With 52-pixel frames, an icon 60 wide and a left of 0 has an offset of -4 and
                // loses four columns on either side, so it does not run into the neighbouring
                // frames.
                if (column < frameLeft || column >= columnEnd)
                    continue;
                const Uint32 pixel = icon.pixels[y * icon.width + x];
                Uint32& target = base.pixels[row * base.width + column];
                // The icon shows only where the base is nearly clear: a base alpha of 0x3f is
                // replaced and 0x40 stays, which keeps the sign's frame in front. Icon pixels of
                // the transparent colour are passed over, whatever their alpha.
                if ((target >> 24) < 0x40 && (pixel & 0xffffff) != kTransparentColour)
                    target = pixel;
            }
        }
    }
}

bool cVYRPylonOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return false;
    VYRWriteBool(stream, mbDirty);
    // One signed byte each, so values from 0 to 127 come back from Read unchanged.
    for (Uint32 value : {mPylonState, mKind, mStyle})
        stream.WriteSint8(static_cast<Sint8>(value));
    VYRWriteBool(stream, mbBlink);
    stream.WriteUint16(mNumber);
    VYRWriteObjectRef(stream, mpTarget);
    // Written in the shorter form that Read expects from each version after the oldest.
    VYRWriteOccupantTransform(stream, mTransform);
    VYRWriteBool(stream, mbExcluded);
    stream.WriteUint32(mIconInstance);
    stream.WriteString(mIconPath);
    VYRWriteObjectRef(stream, mpOwner);
    return !stream.IsFailed();
}

bool cVYRPylonOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // A later record's layout is unknown: reading it would misplace every field.
    if (version < kOldestVersion || version > kVersion)
    {
        KWLogError("Error: cVYRPylonOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYROccupant::Read(stream))
        return false;
    VYRReadBool(stream, mbDirty);
    // Read in the order Write uses. The byte is widened with its sign, so 0xff becomes 0xffffffff
    // and not 255.
    for (Uint32* value : {&mPylonState, &mKind, &mStyle})
    {
        Sint8 byte = 0;
        stream.ReadSint8(&byte);
        *value = static_cast<Uint32>(static_cast<Sint32>(byte));
    }
    VYRReadBool(stream, mbBlink);
    stream.ReadUint16(&mNumber);
    VYRReadObjectRef(stream, kVYROccupantIID, mpTarget.AsPPVoid(), false);
    if (version == kOldestVersion)
        VYRReadOccupantTransformFull(stream, mTransform);
    else
        VYRReadOccupantTransform(stream, mTransform);
    VYRReadBool(stream, mbExcluded);
    // Earlier records end before the icon and the owner, so these fields keep the values they had.
    if (version >= kVersionWithIcon)
    {
        stream.ReadUint32(&mIconInstance);
        stream.ReadString(mIconPath);
        VYRReadObjectRef(stream, kKWUnknownIID, mpOwner.AsPPVoid(), false);
    }
    return !stream.IsFailed();
}
