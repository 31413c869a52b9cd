/*
 * Keeps markers attached to city objects and draws them as quads in the world, as icons laid out
 * in screen pixels, or as a spinning model. AddMarker fills a record, _BuildGeometry prepares its
 * label texture and quads for the current view, and _Choose flags the highest shown kind of each
 * object. Draw measures the time, and DrawFrame walks the records to fade, blink, erase and draw
 * them, leaving the screen rectangles that FindMarkerAt reads later. Quads keep the size of the
 * view they were built for, so a changed view needs RebuildAllMarkers. Init comes before
 * AddMarker, since it fetches the icon textures and overwrites the limits.
 */
#include "render/markers/cVYRMarkerManager.h"

#include "automata/cIVYRAutomaton.h"
#include "city/cIVYRFireOccupant.h"
#include "city/cIVYROccupant.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "image/cIKWImageIO.h"
#include "render/VYRRenderApp.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRModelResource.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/textures/VYRImageTextures.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cIKWBuffer.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWPixelFormat.h"
#include "simulation/cIVYRSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "util/cPXTimer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace
{

constexpr Uint32 kMarkerTextureInstances[6] = {0x144161a1, 0x144161a2, 0x144161a2,
                                               0x144161a3, 0x2bb12d1f, 0x4bb0ecf3};
constexpr Uint32 kMarkerTextureGroup = 0x1abe787d;
// The lift of the icon above its object, in pixels per zoom level.
constexpr Float32 kMarkerLift[6] = {20, 30, 40, 50, 60, 60};
constexpr Float32 kMarkerIcon = 64.0f;
// The automaton's state flag of an object carrying a marker, and that of one leaving.
constexpr Uint32 kMarkerCarried = 0x200000;
// An automaton whose task is done.
constexpr Uint32 kMarkerTaskDone = 0x8000000;
// The spinning model over the vehicle the player drives.
constexpr Uint32 kMarkerModelGroup = 0xbadb57f1;
constexpr Uint32 kMarkerModelInstance = 0x8bb90000;
constexpr Float32 kMarkerModelFrameRate = 0.012f;
constexpr Float32 kMarkerModelSpin = 7.0f * 3.14159265f / 180.0f;
constexpr Float32 kMarkerModelLift = 10.0f;
constexpr Float32 kMarkerModelStart[3] = {0.89453125f, 0.09765625f, 0.12890625f};
constexpr Float32 kMarkerModelEnd[3] = {0.0546875f, 0.05859375f, 0.921875f};
constexpr Uint32 kMarkerAutomatonLeaving = 0x1;
// Child windows of the city view that markers may cover.
constexpr Uint32 kMarkerFreeWindows[] = {0xaa32bce6, 0xea8cad14, 0x4c30e4fa};
constexpr Uint32 kMarkerNormalViewMode = 1;
// A marker fading out is erased once its opacity drops below this value.
constexpr Float32 kMarkerGone = 0.01f;
constexpr Uint32 kMarkerQuadFormat = 2;
// The pictures of kinds 3 and 4, and the number labels of kinds 0 to 2: black text in the
// blended mode of the dialogs' font on a square of at least 32 pixels.
constexpr Uint32 kMarkerPictureType = 0x856ddbac;
constexpr Uint32 kMarkerPictureGroup = 0x46a006b0;
constexpr Uint32 kMarkerLabelFont = 0x68963c4c;

// Handles are never reused in a run, also across cities; the stopwatch spans the drawn frames.
Uint32 gMarkerHandles = 0;
cPXTimer gMarkerStopwatch(cPXTimer::kMilliseconds);
bool gMarkerStopwatchMade = false;

cIVYRAutomaton* MarkerAutomaton(cIVYROccupant* object, cKWRefPtr<cIVYRAutomaton>& holder)
{
    // Cleared first, so a null object gives a null answer even when the holder was used before.
    // The returned pointer is the holder's own and lasts only as long as the holder keeps it.
    holder.Reset();
    if (object)
        object->QueryInterface(kVYRAutomatonIID, holder.AsPPVoid());
    return holder.get();
}

void MarkerQuad(Float32 (&quad)[4][5], Float32 x0, Float32 x1, Float32 y0, Float32 y1, Float32 z,
                Float32 u0, Float32 u1, Float32 v0, Float32 v1)
{
    // Corners run top left, bottom left, bottom right, top right. World y points up while the
    // picture's rows run down, so y1 is paired with v0. Each vertex is x, y, z, u, v.
    const Float32 corners[4][4] = {{x0, y1, u0, v0}, {x0, y0, u0, v1}, {x1, y0, u1, v1},
                                   {x1, y1, u1, v0}};
    for (int i = 0; i < 4; ++i)
    {
        quad[i][0] = corners[i][0];
        quad[i][1] = corners[i][1];
        quad[i][2] = z;
        quad[i][3] = corners[i][2];
        quad[i][4] = corners[i][3];
    }
}

void MarkerTurn(Float32 (&quad)[4][5], Float32 angle)
{
    // Turns the quad about the vertical axis through its own origin, leaving y alone. A point at
    // depth z = 0.3 moves to x = 0.3 * s, z = 0.3 * c, so the depth offset turns along with the
    // face.
    const Float32 c = std::cos(angle);
    const Float32 s = std::sin(angle);
    for (auto& v : quad)
    {
        const Float32 x = v[0];
        const Float32 z = v[2];
        v[0] = c * x + s * z;
        v[2] = -s * x + c * z;
    }
}

Uint32 MarkerNextPowerOfTwo(Uint32 n)
{
    // Gives 1 for 0, 64 for 35 and 64 for 64. The upper bound matters: without it a larger n would
    // shift p to 0 and the loop would not end.
    Uint32 p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}

bool MarkerRenderSnapshot()
{
    cIVYRApp* app = VYRRenderApp();
    cVYRRenderSettings* settings = app ? app->GetRenderSettings() : nullptr;
    // Without an app or settings the answer is false, so drawing goes on as usual.
    return settings &&
           static_cast<cIVYRRenderSettings*>(settings)->GetBool(cIVYRRenderSettings::kRenderSnapshot);
}

Uint32 MarkerTextureName(const cVYRTexture* texture)
{
    return texture && texture->nameCount ? texture->names[0] : 0;
}

// The graphics driver of the running system, held through its host; null without one.
cIKWGDriver* MarkerDriver(cKWRefPtr<cIKWGraphicDriverHost>& host)
{
    if (!KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicDriverHostIID, host))
        return nullptr;
    return host->GetDriver();
}

// A picture named by a script or a saved city is read only from below the game's folder: no
// absolute path, no drive and no step up.
bool MarkerPictureNameIsSafe(const cPXString& name)
{
    const std::string path(name.ToChar(), name.Strlen());
    if (path.empty() || path.front() == '/' || path.front() == '\\' ||
        path.find(':') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    // Both kinds of slash split the name, and each part is compared as a whole: "a/../b" is
    // refused while "a..b" passes. After the last part, start becomes size + 1, which ends the
    // loop.
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t end = std::min(path.find_first_of("/\\", start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The picture of a kind 3 or 4 marker: its resource, or the image file it names.
cKWRefPtr<cIKWBitmap> MarkerPicture(const cVYRMarkerRecord& record)
{
    cKWRefPtr<cIKWBitmap> bitmap;
    // A resource instance takes precedence over a file name. If nothing can be read, the bitmap
    // stays empty and _BuildGeometry stops there.
    if (record.pictureInstance != 0)
    {
        cKWPersistResourceManagerPtr manager;
        cKWRefPtr<cIKWBuffer> buffer;
        const cKWPersistResourceKey key(kMarkerPictureType, kMarkerPictureGroup,
                                        record.pictureInstance);
        if (manager && manager->GetResource(key, kKWBufferIID, buffer.AsPPVoid(), 0, 0) && buffer)
            bitmap.Attach(buffer->GetBitmap());
        return bitmap;
    }
    if (!MarkerPictureNameIsSafe(record.pictureName))
        return bitmap;
    cKWRefPtr<cIKWImageIO> io;
    if (cIKWCOM* com = KWGetCOM())
        com->GetClassObject(kKWImageIOCID, kKWImageIOIID, io.AsPPVoid());
    if (io)
        io->ReadFromPathNew(record.pictureName, bitmap.AsOutParam(), kKWPixelFormat_X8R8G8B8);
    return bitmap;
}

// The bitmap becomes the record's label texture, see-through where the bitmap has alpha.
void MarkerMakeLabelTexture(cIKWBitmap* bitmap, cVYRMarkerRecord& record)
{
    cKWPixelFormat format;
    bitmap->GetPixelFormat(format);
    // Only these three formats ask for a texture with alpha. Picture files are requested as
    // X8R8G8B8, which is not among them.
    const bool withAlpha = format.code == kKWPixelFormat_A8R8G8B8 ||
                           format.code == kKWPixelFormat_A1R5G5B5 ||
                           format.code == kKWPixelFormat_A4R4G4B4;
    cKWRefPtr<cIKWGraphicDriverHost> host;
    VYRCreateTextureFromBitmap(bitmap, MarkerDriver(host), record.labelTexture, withAlpha);
}

// Draws the marker's number in black on a cleared square and makes it the label texture; the
// square's side is the answer, the text's size goes to width and height.
Uint32 MarkerNumberLabel(cVYRMarkerRecord& record, Uint32& width, Uint32& height)
{
    cKWRefPtr<cIKWGraphicDriverHost> host;
    return VYRCreateNumberLabelTexture(record.number, kMarkerLabelFont, MarkerDriver(host),
                                       record.labelTexture, width, height);
}

} // namespace

cVYRMarkerManager::cVYRMarkerManager() = default;

cVYRMarkerManager::~cVYRMarkerManager()
{
    if (mbInitialised)
        Shutdown();
}

bool cVYRMarkerManager::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The message target is a member of the manager, so the manager's own count is raised to keep
    // that member alive for the caller. On an unknown id, out is left untouched.
    if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(&mMessageTarget);
    else if (iid == 1)
        *out = static_cast<cIKWUnknown*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRMarkerManager::Release()
{
    // The last reference deletes the manager, so no member may be touched after this call.
    // RemoveRef lowers the same count but does not delete.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

Uint32 cVYRMarkerManager::RemoveRef()
{
    if (mRefCount > 0)
        --mRefCount;
    return mRefCount;
}

// Life

bool cVYRMarkerManager::Init()
{
    // A second call changes nothing, so the limits and the message registration are not redone.
    if (mbInitialised)
        return true;
    // The quads run top left, bottom left, bottom right, top right, which faces away under
    // this driver's winding: culling would hide every marker, and a quad turned to the camera
    // has no back to cull.
    mNormal = cVYRDrawStateBits(true, true, true, true, true, 1, false, 3, 4, 5, 4, 0.0f, 1,
                                cVYRDrawStateBits::kDontCare);
    // Differs from mNormal only in its second and third switches. _DrawBillboard uses it for the
    // first, fainter pass.
    mSeeThrough = cVYRDrawStateBits(true, false, false, true, true, 1, false, 3, 4, 5, 4, 0.0f,
                                    1, cVYRDrawStateBits::kDontCare);
    cKWRefPtr<cIVYRTextureManager> textures;
    // A texture that cannot be fetched leaves a null entry and Init still succeeds. Markers of
    // that kind then bind texture name 0.
    if (KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures))
        for (Uint32 kind = 0; kind < 6; ++kind)
        {
            const cKWPersistResourceKey key(kVYRTextureResourceType, kMarkerTextureGroup,
                                            kMarkerTextureInstances[kind]);
            cVYRTexture* texture = nullptr;
            if (textures->GetTextureByKey(&key, &texture))
                mKindTextures[kind] = texture;
        }
    // Every limit starts open here, so SetKindLimit has an effect only when called after Init.
    std::fill(std::begin(mLimit), std::end(mLimit), kNoLimit);
    cKWRefPtr<cIKWMessageServer> messages;
    // DoMessage answers this message by rebuilding the labels and quads of all markers. Shutdown
    // takes the registration back.
    if (GetMessageServer(messages))
        messages->AddTarget(&mMessageTarget, kPGLMessage_RestoreTextures);
    mbInitialised = true;
    return true;
}

void cVYRMarkerManager::Shutdown()
{
    if (!mbInitialised)
        return;
    // Messages are stopped first, so no rebuild can be asked for while the records are being taken
    // apart.
    cKWRefPtr<cIKWMessageServer> messages;
    if (GetMessageServer(messages))
        messages->RemoveTarget(&mMessageTarget, kPGLMessage_RestoreTextures);
    // The counted references on the objects go with the records.
    for (auto& [kind, record] : mMarkers)
        _DeleteLabel(record);
    mMarkers.clear();
    // Gives back the references fetched in Init. The records that point to these textures are
    // already gone by now.
    for (cVYRTexture*& texture : mKindTextures)
    {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    mpTerrain.Reset();
    mpSimulator.Reset();
    mbInitialised = false;
}

void cVYRMarkerManager::SetTerrain(cITRNTerrain* terrain)
{
    // May be null: _GroundAnchor then uses the object's own height.
    mpTerrain = terrain;
}

void cVYRMarkerManager::SetSimulator(cIVYRSimulator* simulator)
{
    // May be null: DrawFrame then takes it that there is no emergency pause.
    mpSimulator = simulator;
}

// Markers

Uint32 cVYRMarkerManager::AddMarker(cIVYROccupant* object, Uint32 kind, Sint32 argument3,
                                    const char* name)
{
    // The per-kind arrays hold seven kinds: a script's other kind is refused.
    if (!object || kind >= kKindCount)
        return 0;
    // With a limit of 3 and three live markers the fourth is refused with handle 0. A limit of 0
    // does not refuse here, but DrawFrame then draws none of that kind. Markers still fading out
    // count as live.
    if (mLimit[kind] != 0 && mLive[kind] >= mLimit[kind])
        return 0;
    cVYRMarkerRecord record;
    record.kind = kind;
    record.object = object;
    auto takePicture = [&]()
    {
        // A name, when given, decides the picture and argument3 is ignored. Just one of the two
        // fields is filled, which is how MarkerPicture tells them apart.
        if (name)
            record.pictureName = name;
        else
            record.pictureInstance = static_cast<Uint32>(argument3);
    };
    // What argument3 means depends on the kind: the printed number for 0 to 2, the picture's
    // instance for 3 and 4 when there is no name, and nothing for 5 and 6.
    switch (kind)
    {
    case 0:
    case 1:
    case 2:
        record.number = argument3;
        record.flags = 0x02a;
        break;
    case 3:
        takePicture();
        // This kind starts fully visible instead of at the record's initial opacity.
        record.opacity = 1.0f;
        record.flags = 0x022;
        break;
    case 4:
        takePicture();
        record.flags = 0x02e;
        // Frame 1 is the resting state, the same one SelectMarker puts back when the selection
        // moves on.
        record.frame = 1;
        break;
    case 5:
        record.flags = 0x028;
        break;
    default:
        // The flags must be set before _LoadModel, which adds a bit of its own that a later
        // assignment would wipe out.
        record.flags = 0x068;
        _LoadModel(record);
        break;
    }
    // Kind 6 is drawn as a model and has no slot in the six-entry texture array.
    if (kind < 6)
        record.kindTexture = mKindTextures[kind];
    const Uint32 type = object->GetOccupantType();
    if (type == kVYROccupantTypeBuilding)
        record.flags |= cVYRMarkerRecord::kFlagBuilding;
    // Only walkers and vehicles get the flag here. _Erase clears it again when the marker goes.
    if (type == kVYROccupantTypePedestrian || type == kVYROccupantTypeVehicle)
    {
        cKWRefPtr<cIVYRAutomaton> automaton;
        if (MarkerAutomaton(object, automaton))
            automaton->SetFlag(kMarkerCarried, true);
    }
    _BuildGeometry(record);
    ++mLive[kind];
    // Raised before use, so the first handle is 1 and 0 stays free to mean "no marker".
    record.handle = ++gMarkerHandles;
    // Copied now because the record is moved into the map on the next step.
    const Uint32 handle = record.handle;
    // equal keys go after the present ones, so a kind keeps its insertion order
    mMarkers.emplace(static_cast<Uint8>(kind), std::move(record));
    // The new marker may outrank those already on the object, so the shown one is chosen again.
    // This works only once the record is in the map.
    _Choose(object);
    return handle;
}

bool cVYRMarkerManager::RemoveMarker(Uint32 handle, bool immediate)
{
    const auto it = _Find(handle);
    if (it == mMarkers.end())
        return false;
    // Kinds that fade are only flagged here. DrawFrame lowers their opacity and erases them at the
    // end, so the handle can still be found and the marker still counts as live until then.
    if (!immediate && (it->second.flags & cVYRMarkerRecord::kFlagFades))
        it->second.flags |= cVYRMarkerRecord::kFlagRemoving;
    else
        _Erase(it);
    return true;
}

bool cVYRMarkerManager::FlagMarkerForRemoval(Uint32 handle)
{
    const auto it = _Find(handle);
    if (it == mMarkers.end())
        return false;
    it->second.flags |= cVYRMarkerRecord::kFlagFlaggedForRemoval;
    return true;
}

void cVYRMarkerManager::SetKindLimit(Uint32 kind, Uint32 limit)
{
    // Lowering the limit removes nothing. DrawFrame shows the first markers of the kind up to the
    // limit, and the rest wait undrawn.
    if (kind < kKindCount)
        mLimit[kind] = limit;
}

void cVYRMarkerManager::SetKindHidden(Uint32 kind, bool hidden)
{
    if (kind >= kKindCount)
        return;
    if (hidden)
        mHidden.insert(kind);
    else
        mHidden.erase(kind);
    // Hiding a kind can bring a lower one forward. An object with kinds 1 and 4 shows kind 1 while
    // 4 is hidden, and 4 again afterwards.
    _Choose(nullptr);
}

void cVYRMarkerManager::SetMarkerFrozen(Uint32 handle, bool on)
{
    const auto it = _Find(handle);
    if (it == mMarkers.end())
        return;
    // While frozen, a marker is drawn from its last screenRect and no longer follows its object.
    if (on)
        it->second.flags |= cVYRMarkerRecord::kFlagFrozen;
    else
        it->second.flags &= ~cVYRMarkerRecord::kFlagFrozen;
}

void cVYRMarkerManager::SetMarkerBlinking(Uint32 handle, bool on, Float32 period)
{
    const auto it = _Find(handle);
    if (it == mMarkers.end())
        return;
    cVYRMarkerRecord& record = it->second;
    if (!on)
    {
        record.flags &= ~cVYRMarkerRecord::kFlagBlinking;
        return;
    }
    record.flags |= cVYRMarkerRecord::kFlagBlinking;
    record.blinkPeriod = period;
    // The period is in seconds. A phase left over from a longer period is cut down, so phase /
    // period does not exceed 1.
    if (record.blinkPhase > period)
        record.blinkPhase = period;
}

void cVYRMarkerManager::SelectMarker(Uint32 handle, Uint8 frame)
{
    if (handle == 0 && mSelected == 0)
        return;
    if (handle != 0 && handle == mSelected)
    {
        // The selected marker takes the new state: hovered, pressed and released again.
        const auto it = _Find(handle);
        if (it != mMarkers.end() && it->second.frame != frame)
        {
            it->second.frame = frame;
            _BuildGeometry(it->second);
        }
        return;
    }
    // The old marker goes back to its resting frame before the new one is looked up. _Find answers
    // end() for handle 0, so having no previous selection needs no test of its own.
    const auto previous = _Find(mSelected);
    if (previous != mMarkers.end())
    {
        previous->second.frame = 1;
        _BuildGeometry(previous->second);
    }
    // Cleared before the checks, so an unknown or unpickable handle leaves nothing selected.
    // Handle 0 deselects in this way.
    mSelected = 0;
    const auto it = _Find(handle);
    if (it == mMarkers.end() || !_IsPickable(it->second))
        return;
    mSelected = handle;
    it->second.frame = frame;
    // The frame selects which part of the picture the label shows, so a new frame needs new
    // texture coordinates.
    _BuildGeometry(it->second);
}

cIVYROccupant* cVYRMarkerManager::GetSelectedMarkerObject() const
{
    // The pointer comes without an added reference. With no selection _Find gives end() and the
    // answer is null.
    const auto it = _Find(mSelected);
    return it == mMarkers.end() ? nullptr : it->second.object.get();
}

Uint32 cVYRMarkerManager::FindMarkerAt(Sint32 x, Sint32 y) const
{
    // The search does not stop at the first hit. Records are walked in the order DrawFrame draws
    // them, so where two overlap the one drawn later is returned.
    Uint32 found = 0;
    for (const auto& [kind, record] : mMarkers)
        if (_IsPickable(record) && KWRectContainsPoint(record.screenRect, x, y))
            found = record.handle;
    return found;
}

bool cVYRMarkerManager::IsMarkerOnScreen(Uint32 handle) const
{
    const auto it = _Find(handle);
    if (it == mMarkers.end())
        return false;
    // Reads the rectangle stored at the last draw. An empty width or height means the marker has
    // no place on the screen. DrawFrame stores no rectangle for markers drawn as models.
    const KWRect& r = it->second.screenRect;
    return r.right != r.left && r.bottom != r.top;
}

void cVYRMarkerManager::RebuildAllMarkers()
{
    // Also remakes the label textures. Needed when textures are lost, and when zoom or direction
    // change, because the quads are in world units worked out for one view.
    for (auto& [kind, record] : mMarkers)
        _BuildGeometry(record);
}

bool cVYRMarkerManager::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kPGLMessage_RestoreTextures)
        RebuildAllMarkers();
    return true;
}

const cVYRMarkerRecord* cVYRMarkerManager::FindRecord(Uint32 handle) const
{
    const auto it = _Find(handle);
    // The pointer leads into the map and is valid only until that marker is erased.
    return it == mMarkers.end() ? nullptr : &it->second;
}

// Records

cVYRMarkerManager::tMarkers::iterator cVYRMarkerManager::_Find(Uint32 handle)
{
    // The map is keyed by kind, so a handle is found by walking all the records. Handle 0 is
    // turned away before the walk.
    if (handle == 0)
        return mMarkers.end();
    return std::find_if(mMarkers.begin(), mMarkers.end(),
                        [handle](const auto& entry) { return entry.second.handle == handle; });
}

cVYRMarkerManager::tMarkers::const_iterator cVYRMarkerManager::_Find(Uint32 handle) const
{
    if (handle == 0)
        return mMarkers.end();
    return std::find_if(mMarkers.begin(), mMarkers.end(),
                        [handle](const auto& entry) { return entry.second.handle == handle; });
}

bool cVYRMarkerManager::_IsPickable(const cVYRMarkerRecord& record) const
{
    constexpr Uint32 wanted = cVYRMarkerRecord::kFlagPickable | cVYRMarkerRecord::kFlagEnabled;
    // Requiring 0.9 keeps a marker from being picked while it is still fading in. A blinking one
    // can be picked only in about the first 29 percent of its period, while its cosine stays above
    // that value.
    return (record.flags & wanted) == wanted && !(record.flags & cVYRMarkerRecord::kFlagRemoving) &&
           record.opacity >= 0.9f && !_IsHidden(record.kind);
}

void cVYRMarkerManager::_Choose(cIVYROccupant* object)
{
    if (!object)
    {
        // Objects are gathered in a set first, so one with several markers is handled once.
        std::set<cIVYROccupant*> objects;
        for (const auto& [kind, record] : mMarkers)
            objects.insert(record.object.get());
        for (cIVYROccupant* each : objects)
            if (each)
                _Choose(each);
        return;
    }
    // Removing and hidden markers do not compete. If none is left, highest stays 0 and kind 0 is
    // flagged, but DrawFrame tests for hidden kinds again before drawing.
    Sint32 highest = 0;
    for (const auto& [kind, record] : mMarkers)
        if (record.object.get() == object && !(record.flags & cVYRMarkerRecord::kFlagRemoving) &&
            !_IsHidden(record.kind))
            highest = std::max(highest, static_cast<Sint32>(record.kind));
    for (auto& [kind, record] : mMarkers)
    {
        if (record.object.get() != object)
            continue;
        // All markers of the highest kind are flagged, not just one. A building with three markers
        // of kind 2 shows all three around it.
        if (static_cast<Sint32>(record.kind) == highest)
            record.flags |= cVYRMarkerRecord::kFlagChosen;
        else
            record.flags &= ~cVYRMarkerRecord::kFlagChosen;
    }
}

cVYRMarkerManager::tMarkers::iterator cVYRMarkerManager::_Erase(tMarkers::iterator it)
{
    cVYRMarkerRecord& record = it->second;
    // The test keeps the unsigned count from wrapping below zero.
    if (mLive[record.kind] > 0)
        --mLive[record.kind];
    _DeleteLabel(record);
    cKWRefPtr<cIVYRAutomaton> automaton;
    if (MarkerAutomaton(record.object.get(), automaton))
        automaton->SetFlag(kMarkerCarried, false);
    // the object must outlive the re-choice of its shown marker
    const cKWRefPtr<cIVYROccupant> object = record.object;
    // Has to be read before the erase, which destroys the record.
    if (record.handle == mSelected)
        mSelected = 0;
    const auto next = mMarkers.erase(it);
    // Runs after the erase, so the marker that left no longer counts. It changes only flags, so
    // next stays valid for DrawFrame's loop.
    _Choose(object.get());
    return next;
}

void cVYRMarkerManager::_LoadModel(cVYRMarkerRecord& record)
{
    const cKWPersistResourceKey key(kVYRModelResourceType, kMarkerModelGroup, kMarkerModelInstance);
    cIVYRAnimatedModel* made = nullptr;
    // A model that does not load leaves the marker without one; it is then never drawn.
    if (!LoadModelResourceByType(key, &made) || !made)
        return;
    // The record keeps both the drawable and the animated model it came from. They are set
    // together, so DrawFrame's test of record.model also covers modelControls.
    record.model.Attach(made->GetDrawable());
    record.modelControls = made;
    record.model->SetAssociatedObject(record.object.get());
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform())
        made->SelectVariant(static_cast<Uint32>(std::clamp(view->zoomIndex, 0, 4)),
                            static_cast<Uint8>(std::clamp(view->rotation, 0, 3)));
    // _DrawModel sets the colour only for markers carrying this flag.
    record.flags |= cVYRMarkerRecord::kFlagModelInstance;
    cVYRModelDrawInfo info;
    // The settings are read, changed by one bit and written back, so the others keep their values.
    record.model->GetDrawInfo(info);
    info.bits |= cVYRModelDrawInfo::kNoDepth;
    record.model->SetDrawInfo(info);
    made->SetFrameRate(kMarkerModelFrameRate);
}

void cVYRMarkerManager::_DrawModel(cVYRDrawContext& context, cVYRMarkerRecord& record,
                                   Float32 elapsedMs)
{
    cIVYRAnimatedModel& controls = *record.modelControls;
    // Progress is either 0 or 1, so the colour is one of the two ends and nothing between. An
    // object without an automaton stays at 0.
    Float32 progress = 0.0f;
    cKWRefPtr<cIVYRAutomaton> automaton;
    if (MarkerAutomaton(record.object.get(), automaton) && automaton->TestFlag(kMarkerTaskDone))
        progress = 1.0f;
    if (record.flags & cVYRMarkerRecord::kFlagModelInstance)
    {
        // Red while the task is young, blue once it is done.
        cVYRModelDrawInfo info;
        record.model->GetDrawInfo(info);
        for (int i = 0; i < 3; ++i)
            info.colour[i] =
                (1.0f - progress) * kMarkerModelStart[i] + progress * kMarkerModelEnd[i];
        info.colour[3] = 1.0f;
        record.model->SetDrawInfo(info);
    }
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform())
        controls.SelectVariant(static_cast<Uint32>(std::clamp(view->zoomIndex, 0, 4)),
                               static_cast<Uint8>(std::clamp(view->rotation, 0, 3)));
    cVYRModelTransform transform;
    // The spin builds up because each frame turns the rotation that the model already has. A full
    // turn takes about 51 drawn frames.
    record.model->GetTransform(transform);
    // Seven degrees about the vertical a drawn frame, whatever the frame's length.
    const Float32 c = std::cos(kMarkerModelSpin);
    const Float32 s = std::sin(kMarkerModelSpin);
    for (auto& row : transform.rotation)
    {
        const Float32 x = row[0];
        const Float32 z = row[2];
        row[0] = x * c - z * s;
        row[2] = x * s + z * c;
    }
    Float32 position[3];
    record.object->GetPosition(position);
    transform.translation[0] = position[0];
    // The middle value is the height, so the model floats 10 units above its object, plus half the
    // label height.
    transform.translation[1] = position[1] + kMarkerModelLift + record.labelHeight * 0.5f;
    transform.translation[2] = position[2];
    transform.kind |= cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet;
    // The cast lets the serial wrap round: 254 becomes 1.
    transform.serial = static_cast<Uint8>(transform.serial + 3);
    record.model->SetTransform(transform);
    controls.SetAlpha(record.opacity < 1.0f ? 1 : 0, record.opacity);
    // The animation follows the elapsed time, unlike the spin, which follows the number of frames.
    controls.Tick(elapsedMs);
    controls.SetTint(1);
    record.model->Draw(context, 0);
}

void cVYRMarkerManager::_DeleteLabel(cVYRMarkerRecord& record)
{
    if (!record.labelTexture)
        return;
    cKWRefPtr<cIKWGraphicDriverHost> host;
    VYRDeleteTexture(MarkerDriver(host), record.labelTexture);
    // Zero means "no label", so a repeated call does nothing and a deleted name is not used again.
    record.labelTexture = 0;
}

void cVYRMarkerManager::_BuildGeometry(cVYRMarkerRecord& record)
{
    if (record.flags & cVYRMarkerRecord::kFlagModel)
        return;
    // A rebuild makes a new texture, so the old one must go first or it would be left behind.
    _DeleteLabel(record);
    Float32 columnFirst = 0.0f;
    Float32 columnLast = 0.0f;
    Float32 imageHeight = 0.0f;
    Float32 side = 1.0f;
    const bool labelled = (record.flags & cVYRMarkerRecord::kFlagLabel) != 0;
    if (labelled && (record.kind == 3 || record.kind == 4))
    {
        const cKWRefPtr<cIKWBitmap> picture = MarkerPicture(record);
        // The early returns in this method leave the quads with their previous contents.
        if (!picture)
            return;
        const Uint32 pictureWidth = picture->GetWidth();
        const Uint32 pictureHeight = picture->GetHeight();
        if (pictureWidth == 0 || pictureHeight == 0)
            return;
        MarkerMakeLabelTexture(picture.get(), record);
        if (record.kind == 4)
        {
            record.labelWidth = record.labelHeight = 35.0f;
            // Texture coordinates are pixels divided by side, taken here as the next power of two
            // of the width: 140 becomes 256.
            side = static_cast<Float32>(MarkerNextPowerOfTwo(pictureWidth));
            const Uint32 q = static_cast<Uint32>(static_cast<Float32>(pictureHeight) * 0.25f);
            columnFirst = static_cast<Float32>(record.frame * q);
            columnLast = static_cast<Float32>((record.frame + 1u) * q);
        }
        else
        {
            record.labelWidth = record.labelHeight = 32.0f;
            // The side is fixed at 64 here, so a picture 48 pixels wide ends at u = 0.75.
            side = 64.0f;
            columnLast = static_cast<Float32>(pictureWidth);
        }
        imageHeight = static_cast<Float32>(pictureHeight);
    }
    else if (labelled)
    {
        Uint32 textWidth = 0;
        Uint32 textHeight = 0;
        // The label is only as wide as its text. Text 20 pixels wide on a side of 32 uses u from 0
        // to 0.625.
        const Uint32 textSide = MarkerNumberLabel(record, textWidth, textHeight);
        side = static_cast<Float32>(textSide);
        record.labelWidth = static_cast<Float32>(textWidth);
        record.labelHeight = 14.0f;
        columnLast = static_cast<Float32>(textWidth);
        imageHeight = static_cast<Float32>(textHeight);
    }
    else
    {
        record.labelWidth = record.labelHeight = 0.0f;
    }

    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    if (!view)
        return;
    // Heights are divided by this cosine to make up for the tilted view. At a pitch of 60 degrees
    // it is 0.5, and the quad becomes twice as tall. A cosine of 0 would divide by zero.
    const Float32 c = std::cos(view->pitch);
    if (c == 0.0f)
        return;
    // kMarkerLift has six entries, so the index must stay within 0 to 5.
    const Sint32 zoom = std::clamp(view->zoomIndex, 0, 5);
    const Float32 lift = view->PixelsToWorldLength(kMarkerLift[zoom]) / c;
    const Float32 icon = view->PixelsToWorldLength(kMarkerIcon);
    // The part in front is moved 0.3 ahead so the two do not share one plane. For kind 3 that is
    // the icon, which covers the edges of the picture; _DrawScreenIcon keeps the same order by
    // drawing the label first.
    const bool labelInFront = record.kind <= 2 || record.kind == 4;
    const Float32 labelDepth = labelInFront ? 0.3f : 0.0f;
    const Float32 iconDepth = record.kind == 3 ? 0.3f : 0.0f;
    MarkerQuad(record.iconQuad, -icon / 2, icon / 2, lift, lift + icon / c, iconDepth, 0, 1, 0, 1);
    if (labelled)
    {
        const Float32 w = view->PixelsToWorldLength(columnLast - columnFirst) / 2;
        const Float32 h = view->PixelsToWorldLength(imageHeight) / c / 2;
        // The middle of the icon, so the label is centred on it at any size.
        const Float32 centre = lift + icon / c / 2;
        MarkerQuad(record.labelQuad, -w, w, centre - h, centre + h, labelDepth, columnFirst / side,
                   columnLast / side, 0.0f, imageHeight / side);
    }
    // Turns the quad's +z side against the view's forward direction. A forward of (0, 0, -1) gives
    // an angle of 0.
    const Float32 angle = std::atan2(-view->forward.x, -view->forward.z);
    MarkerTurn(record.iconQuad, angle);
    MarkerTurn(record.labelQuad, angle);
}

// Drawing

bool cVYRMarkerManager::Draw(cVYRDrawContext& context)
{
    if (!gMarkerStopwatchMade)
    {
        gMarkerStopwatch.Reset();
        gMarkerStopwatchMade = true;
    }
    // The time is read before drawing, and the stopwatch starts again only if DrawFrame drew. A
    // snapshot, another view level or a missing view leaves it stopped.
    gMarkerStopwatch.Stop();
    const Float32 elapsed = static_cast<Float32>(gMarkerStopwatch.GetElapsed());
    const bool drew = DrawFrame(context, elapsed);
    if (drew)
        gMarkerStopwatch.Start();
    return true;
}

bool cVYRMarkerManager::DrawFrame(cVYRDrawContext& context, Float32 elapsedMs)
{
    // Opacity changes by 2 a second, so a full fade takes half a second and a 50 ms frame moves it
    // by 0.1.
    const Float32 dt = elapsedMs * 0.001f * 2.0f;
    if (MarkerRenderSnapshot())
        return false;
    // Without a view window this test is passed over and the markers are drawn.
    if (mpView && mpView->GetViewLevelValue() != kMarkerNormalViewMode)
        return false;
    const cVYRViewTransform* view = context.GetViewTransform();
    if (!view)
        return false;
    const bool emergency = mpSimulator && mpSimulator->IsEmergencyPaused();
    _BuildObstacles(*view);
    // A fresh copy for each frame, because _DrawScreenIcon adds the squares it hands out and last
    // frame's must not pile up.
    mWorking = mObstacles;
    Uint32 drawn[kKindCount] = {};
    std::map<cIVYROccupant*, Uint8> perBuilding;
    // On a screen of 800 by 600 this gives 32 to 768 across and 32 to 568 down.
    const KWRect bounds = {kVYRMarkerBorder, kVYRMarkerBorder,
                           view->screenWidth - kVYRMarkerBorder,
                           view->screenHeight - kVYRMarkerBorder};

    // The step is left out of the loop head because _Erase already returns the next record.
    for (auto it = mMarkers.begin(); it != mMarkers.end();)
    {
        cVYRMarkerRecord& record = it->second;
        // Fading comes before the tests for hidden and chosen, so a marker that is not being shown
        // still finishes its fade and is erased.
        if (record.flags & cVYRMarkerRecord::kFlagFades)
        {
            if (!(record.flags & cVYRMarkerRecord::kFlagRemoving))
                record.opacity = std::min(1.0f, record.opacity + dt);
            else
            {
                record.opacity = std::max(0.0f, record.opacity - dt);
                if (record.opacity < kMarkerGone)
                {
                    it = _Erase(it);
                    continue;
                }
            }
        }
        // Written after the fade, so the blink has the last word on opacity. It falls from 1 to 0
        // along a cosine and then jumps back: with a period of 2 seconds, 1 second in gives about
        // 0.71.
        if (record.flags & cVYRMarkerRecord::kFlagBlinking)
        {
            record.blinkPhase += elapsedMs * 0.001f;
            if (record.blinkPhase > record.blinkPeriod)
                record.blinkPhase = 0.0f;
            if (record.blinkPeriod > 0.0f)
                record.opacity = std::cos(record.blinkPhase / record.blinkPeriod * 1.5707964f);
        }
        constexpr Uint32 shown = cVYRMarkerRecord::kFlagEnabled | cVYRMarkerRecord::kFlagChosen;
        // Kind 4 rests during an emergency pause. Skipped markers are not counted in drawn, so
        // they use up none of the kind's limit.
        if ((record.flags & shown) != shown || _IsHidden(record.kind) ||
            (record.kind == 4 && emergency) || drawn[record.kind] >= mLimit[record.kind])
        {
            ++it;
            continue;
        }
        ++drawn[record.kind];
        cKWRefPtr<cIVYRAutomaton> automaton;
        // An object that is leaving starts the removal of its own marker. The opacity begins to
        // drop on the next frame.
        if (!(record.flags & cVYRMarkerRecord::kFlagRemoving) &&
            MarkerAutomaton(record.object.get(), automaton) &&
            automaton->TestFlag(kMarkerAutomatonLeaving))
            record.flags |= cVYRMarkerRecord::kFlagRemoving;
        if (record.flags & cVYRMarkerRecord::kFlagModel)
        {
            if (record.model)
                _DrawModel(context, record, elapsedMs);
            ++it;
            continue;
        }

        Float32 anchor[3];
        _GroundAnchor(record, anchor);
        Vec3 projected{anchor[0], anchor[1], anchor[2]};
        view->ProjectToScreen(projected);
        KWRect rect = record.screenRect;
        const bool frozen = (record.flags & cVYRMarkerRecord::kFlagFrozen) != 0;
        const bool building = (record.flags & cVYRMarkerRecord::kFlagBuilding) != 0;
        // The count starts at 1 for each building and rises only for markers that are not frozen,
        // so the places on the circle are filled without gaps.
        if (!frozen && building)
            rect = VYRMarkerBuildingSquare(projected.x, projected.y,
                                           ++perBuilding[record.object.get()]);
        else if (!frozen)
        {
            // Two opposite corners, top left and bottom right, are enough for the rectangle. Min
            // and max put them in order whichever way they project.
            Vec3 a{anchor[0] + record.iconQuad[0][0], anchor[1] + record.iconQuad[0][1],
                   anchor[2] + record.iconQuad[0][2]};
            Vec3 b{anchor[0] + record.iconQuad[2][0], anchor[1] + record.iconQuad[2][1],
                   anchor[2] + record.iconQuad[2][2]};
            view->ProjectToScreen(a);
            view->ProjectToScreen(b);
            rect = {static_cast<Sint32>(std::min(a.x, b.x)), static_cast<Sint32>(std::min(a.y, b.y)),
                    static_cast<Sint32>(std::max(a.x, b.x)), static_cast<Sint32>(std::max(a.y, b.y))};
        }
        // A frozen rectangle is left where it is. Otherwise the call also moves rect to the
        // border, and the screen icon below starts from that moved place.
        const bool onScreen = frozen || VYRMarkerPinInside(rect, bounds);
        const bool labelled = (record.flags & cVYRMarkerRecord::kFlagLabel) != 0;
        // Only plain icons fully inside the border are drawn in the world. Building markers, kind
        // 4, labelled ones and those pushed in from the edge are drawn in screen pixels.
        if (onScreen && !building && record.kind != 4 && !labelled)
        {
            _DrawBillboard(context, record, anchor);
            record.screenRect = rect;
            record.anchor[0] = projected.x;
            record.anchor[1] = projected.y;
            record.anchor[2] = projected.z;
        }
        else
        {
            // The projected rectangle can be any size, so only its top left corner is kept and a
            // square of fixed size is made from it.
            const KWRect start = {rect.left, rect.top, rect.left + kVYRMarkerSquare,
                                  rect.top + kVYRMarkerSquare};
            _DrawScreenIcon(context, *view, record, frozen ? rect : start, bounds, projected.x,
                            projected.y);
        }
        ++it;
    }
    return true;
}

void cVYRMarkerManager::_BuildObstacles(const cVYRViewTransform& view)
{
    // Built again for every frame, since windows open, close and move.
    mObstacles.clear();
    mObstacles.push_back({{0, 0, view.screenWidth, view.screenHeight}, kVYRMarkerWindowClass});
    if (!mpView)
        return;
    std::vector<cVYRViewChildWindow> children;
    mpView->GetChildWindows(children);
    for (const cVYRViewChildWindow& child : children)
    {
        const Sint32 width = child.rect.right - child.rect.left;
        const Sint32 height = child.rect.bottom - child.rect.top;
        // A child as large as the view in both directions is not listed; being smaller in one is
        // enough to count.
        const bool smaller = width < view.screenWidth || height < view.screenHeight;
        const bool free = std::find(std::begin(kMarkerFreeWindows), std::end(kMarkerFreeWindows),
                                    child.id) != std::end(kMarkerFreeWindows);
        if (child.visible && smaller && !free && !child.hasAttachedObject)
            mObstacles.push_back({child.rect, kVYRMarkerWindowClass});
    }
}

void cVYRMarkerManager::_GroundAnchor(const cVYRMarkerRecord& record, Float32 (&out)[3]) const
{
    record.object->GetPosition(out);
    if (!mpTerrain)
        return;
    // Outside the map there is no altitude to ask for, so the sea level serves as ground.
    const Float32 ground = mpTerrain->IsInside(out[0], out[2])
                               ? mpTerrain->GetAltitude(out[0], out[2])
                               : mpTerrain->GetSeaLevel();
    // Only raises the anchor: with ground at 12, a height of 5 becomes 12 while 30 stays, so
    // objects in the air keep their height.
    if (out[1] <= ground)
        out[1] = ground;
}

void cVYRMarkerManager::_DrawBillboard(cVYRDrawContext& context, cVYRMarkerRecord& record,
                                       const Float32 (&anchor)[3])
{
    cVYRModelTransform transform;
    transform.kind = cVYRModelTransform::kTranslationSet;
    // The quad is stored around its own origin and already turned, so moving it to the anchor is
    // all that is needed.
    std::copy(std::begin(anchor), std::end(anchor), transform.translation);
    const Uint32 texture = MarkerTextureName(record.kindTexture);
    context.ResetTextureUnit(0);
    context.SetModelTransform(transform);
    // The icon is drawn twice, first at half opacity with mSeeThrough and then at full opacity
    // with mNormal. The order matters, as the stronger pass has to lie on top.
    context.SetOpacity(record.opacity * 0.5f);
    context.ApplyDrawState(mSeeThrough);
    context.BindTexture(texture, 0);
    context.DrawArrays(kKWGDriverPrimitive_Quads, kMarkerQuadFormat, 4, record.iconQuad);
    context.SetOpacity(record.opacity);
    context.ApplyDrawState(mNormal);
    context.BindTexture(texture, 0);
    context.DrawArrays(kKWGDriverPrimitive_Quads, kMarkerQuadFormat, 4, record.iconQuad);
    // The opacity is put back so it does not carry over to whatever is drawn next.
    context.ResetOpacity();
    context.FetchViewTransform();
}

void cVYRMarkerManager::_DrawScreenIcon(cVYRDrawContext& context, const cVYRViewTransform& view,
                                        cVYRMarkerRecord& record, const KWRect& start,
                                        const KWRect& bounds, Float32 objectX, Float32 objectY)
{
    // The call also appends the square to mWorking under this marker's class.
    const KWRect square = VYRMarkerFindPlace(start, bounds, mWorking, VYRMarkerClass(record.kind));
    const Float32 cx = static_cast<Float32>(square.left + square.right) / 2.0f;
    const Float32 cy = static_cast<Float32>(square.top + square.bottom) / 2.0f;
    Float32 corners[4][2];
    // Layout is done with rows counted from the top, as for the object's projected position, so
    // the icon's lower edge points at the object.
    VYRMarkerIconCorners(cx, cy, objectX, objectY, corners);
    Float32 icon[4][5];
    const Float32 uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        icon[i][0] = corners[i][0];
        icon[i][1] = corners[i][1];
        icon[i][2] = 0.0f;
        icon[i][3] = uv[i][0];
        icon[i][4] = uv[i][1];
    }
    // The label stays upright on the icon's centre, with the texture columns of the 3D label.
    Float32 label[4][5];
    const Float32 w = record.labelWidth / 2.0f;
    const Float32 h = record.labelHeight / 2.0f;
    // Same corner order as labelQuad, so the texture coordinates copied below match corner by
    // corner.
    const Float32 offsets[4][2] = {{-w, -h}, {-w, h}, {w, h}, {w, -h}};
    for (int i = 0; i < 4; ++i)
    {
        label[i][0] = cx + offsets[i][0];
        label[i][1] = cy + offsets[i][1];
        label[i][2] = 0.0f;
        // Taken from _BuildGeometry, which must have run for this record's current frame.
        label[i][3] = record.labelQuad[i][3];
        label[i][4] = record.labelQuad[i][4];
    }
    // Places count rows from the top; the screen projection's y runs up from the bottom.
    const Float32 rows = static_cast<Float32>(view.screenHeight);
    for (int i = 0; i < 4; ++i)
    {
        // Flipped only after all the layout is done: with 600 rows, a y of 100 becomes 500.
        icon[i][1] = rows - icon[i][1];
        label[i][1] = rows - label[i][1];
    }
    context.FetchViewTransform();
    context.ResetTextureUnit(0);
    // Switched back after drawing; otherwise later world geometry would be drawn with the screen
    // projection.
    if (view.renderer)
        view.renderer->UseScreenProjection();
    context.SetOpacity(record.opacity);
    context.ApplyDrawState(mNormal);
    const bool labelled = (record.flags & cVYRMarkerRecord::kFlagLabel) != 0;
    auto drawIcon = [&]()
    {
        context.BindTexture(MarkerTextureName(record.kindTexture), 0);
        context.DrawArrays(kKWGDriverPrimitive_Quads, kMarkerQuadFormat, 4, icon);
    };
    auto drawLabel = [&]()
    {
        if (!labelled)
            return;
        context.BindTexture(record.labelTexture, 0);
        // The label's texture has no smaller levels, which the normal state's filter would ask.
        context.SetTextureFiltering(kKWGDriverTextureValue_Linear, kKWGDriverTextureValue_Linear,
                                    0);
        context.DrawArrays(kKWGDriverPrimitive_Quads, kMarkerQuadFormat, 4, label);
    };
    // Both quads lie at depth 0, so the order of drawing alone decides which is on top.
    if (record.kind == 3)
    {
        drawLabel();
        drawIcon();
    }
    else
    {
        drawIcon();
        drawLabel();
    }
    context.ResetOpacity();
    if (view.renderer)
        view.renderer->UseViewProjection();
    // Picking uses this square of 42 pixels, not the turned icon of 64.
    record.screenRect = square;
    // A frozen marker keeps the anchor it had when it was last drawn unfrozen.
    if (!(record.flags & cVYRMarkerRecord::kFlagFrozen))
    {
        record.anchor[0] = cx;
        record.anchor[1] = cy;
        record.anchor[2] = 0.0f;
    }
}

bool VYRIsBurningFire(cIVYROccupant* occupant)
{
    // The type is checked before asking for the fire interface, and null gives false.
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeFire)
        return false;
    cKWRefPtr<cIVYRFireOccupant> fire;
    if (!occupant->QueryInterface(kVYRFireOccupantIID, fire.AsPPVoid()))
        return false;
    // A fire that has no target does not count as burning.
    return fire->GetTarget() != nullptr;
}
