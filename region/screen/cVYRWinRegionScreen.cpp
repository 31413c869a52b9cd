/*
 * Runs the region screen: it builds the region's 3D world and the windows stacked over it, and
 * turns input, messages and commands into scrolling, a change of region or the opening of a city.
 * Init makes the world first, then the windows, the tile records and the tuning; Shutdown takes
 * them down again. The shared state is mViewCentre, which by its use holds the picture position of
 * the view's top left corner. Pan messages move it, and OnDraw clamps it, aims the camera and
 * gives the resulting offset to the tile view and the sprites.
 */
#include "region/screen/cVYRWinRegionScreen.h"

#include "app/VYRAppMessages.h"
#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "app/cVYRNewCitySettings.h"
#include "app/cVYRPreferences.h"
#include "city/cIVYRCity.h"
#include "effects/VYREffectsGlobals.h"
#include "effects/cVYREffectsManager.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWLog.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWCommandMessage.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWFrameWork.h"
#include "gameui/common/cVYRWinImageFileChooser.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "image/cIKWImageIO.h"
#include "image/cIKWImageReader.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRRegionCellMap.h"
#include "region/cVYRRegionalCity.h"
#include "region/screen/VYRRegionBitmapTerrain.h"
#include "region/screen/VYRRegionCommands.h"
#include "region/screen/VYRRegionWorld.h"
#include "region/screen/VYRUnreadableCities.h"
#include "region/screen/cVYRRegionBitmapImage.h"
#include "region/screen/cVYRRegionFlatTerrain.h"
#include "region/screen/cVYRRegionOverlay.h"
#include "region/screen/cVYRWin3DHost.h"
#include "region/screen/cVYRWinRegionDrift.h"
#include "region/screen/cVYRWinRegionPan.h"
#include "region/screen/cVYRWinRegionView.h"
#include "render/VYRCurrentView.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/view/cVYRViewProjection.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWPixelArea.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"
#include "web/dialogs/VYRModalDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
constexpr Uint32 kRegionScreenUnnamedMessage = 0xc53d10aa;

// One table serves registration, removal and the notification ids, so a command absent here is
// neither registered nor heard. Its length is fixed by kVYRRegionScreenCommandCount: more rows
// than that do not compile, and fewer leave rows with an id of 0 at the end.
const KWCommandRecord kRegionScreenCommands[kVYRRegionScreenCommandCount] = {
    {kCommandID_QuitGame, "QuitGame", "dontAsk:bool? save:bool?"},
    {kCommandID_RegionBitmapLoad, "RegionBitmapLoad", ""},
    {kCommandID_ScrollLeft, "ScrollLeft", ""},
    {kCommandID_ScrollLeftStop, "ScrollLeftStop", ""},
    {kCommandID_ScrollRightStop, "ScrollRightStop", ""},
    {kCommandID_ScrollRight, "ScrollRight", ""},
    {kCommandID_ScrollUp, "ScrollUp", ""},
    {kCommandID_ScrollUpStop, "ScrollUpStop", ""},
    {kCommandID_ScrollDownStop, "ScrollDownStop", ""},
    {kCommandID_ScrollDown, "ScrollDown", ""},
    {kCommandID_SetExpandedToolTips, "SetExpandedToolTips", "on:bool?"},
    {kCommandID_LoadRegion, "LoadRegion", "name:text"},
    {kCommandID_LoadCity, "LoadCity", "name:text size:text? kind:text?"},
    {kCommandID_Cancel, "Cancel", ""},
};

constexpr Uint32 kRegionScreenTextGroup = 0x6a231eaa;
constexpr Uint32 kRegionScreenNewCityText = 0xaa738c4e;
constexpr Uint32 kRegionScreenKeysInstance = 0x6a9362f0;
// The screen's word on city files it could not read, once it is up.
constexpr Uint32 kRegionScreenSayUnreadableMsg = 0x6a2690af;
constexpr Uint32 kRegionScreenDamagedCityCaption = 0x6a2690a4;
constexpr Uint32 kRegionScreenDamagedCityText = 0x6a2690a5;
constexpr Uint32 kRegionScreenNewerCityText = 0x6a2690a6;
constexpr Uint32 kRegionScreenImageType = 0x856ddbac;
constexpr Uint32 kRegionScreenImageGroup = 0x6a1eed2c;
constexpr Uint32 kRegionScreenTuningGroup = 0x690f693f;
constexpr Uint32 kRegionScreenTuningInstance = 0xaa383bfe;

// Colour and mask instances of the placeholder pictures, by style and size code.
constexpr Uint32 kRegionScreenDefaultImages[2][3][2] = {
    {{0x6a231946, 0x6a231947}, {0xea23195d, 0xea23195e}, {0x0a2312d9, 0x0a2312d8}},
    {{0x6a6ca89e, 0x6a6ca89f}, {0x6a6ca6df, 0x6a6ca6de}, {0x0a6cab89, 0x0a6cab88}},
};

// A parameter's text, or empty text when it is missing or holds no text.
void RegionScreenParameterText(const cKWCommandParameters* input, Uint32 index, cIKWString& out)
{
    out.FromChar("");
    const cKWVariant* value = input ? input->FindValue(index) : nullptr;
    // The second clearing covers a read that fails after it has already touched the text.
    if (value && !value->GetString(out))
        out.FromChar("");
}

// False when the parameter is missing or not a truth value.
bool RegionScreenParameterBool(const cKWCommandParameters* input, Uint32 index)
{
    const cKWVariant* value = input ? input->FindValue(index) : nullptr;
    bool on = false;
    return value && value->GetBool(on) && on;
}

// Changes the target only when the exemplar holds the property and it reads as T; otherwise the
// value already there stands as the default. A type other than Uint8, Sint32 or Float32 goes
// through the Uint32 reader.
template <typename T>
void RegionScreenTuned(Uint32 property, T& target)
{
    const cKWVariant* value = VYRGetExemplarPropertyValue(kRegionScreenTuningGroup,
                                                          kRegionScreenTuningInstance, property);
    if (!value)
        return;
    T read{};
    bool found = false;
    if constexpr (std::is_same_v<T, Uint8>)
        found = value->GetUint8(read);
    else if constexpr (std::is_same_v<T, Sint32>)
        found = value->GetSint32(read);
    else if constexpr (std::is_same_v<T, Float32>)
        found = value->GetFloat32(read);
    else
        found = value->GetUint32(read);
    if (found)
        target = read;
}

// The scroll commands: the axis each sets, and the scroll speed's sign (0 stops the axis).
struct sRegionScreenScroll
{
    Uint32 id;
    int axis;
    Float32 sign;
};
// Both stop commands of an axis do the same: ScrollLeftStop also ends a scroll to the right,
// because each sets the speed of axis 0 to zero.
constexpr sRegionScreenScroll kRegionScreenScrolls[] = {
    {kCommandID_ScrollLeft, 0, -1.0f},    {kCommandID_ScrollRight, 0, 1.0f},
    {kCommandID_ScrollLeftStop, 0, 0.0f}, {kCommandID_ScrollRightStop, 0, 0.0f},
    {kCommandID_ScrollUp, 1, -1.0f},      {kCommandID_ScrollDown, 1, 1.0f},
    {kCommandID_ScrollUpStop, 1, 0.0f},   {kCommandID_ScrollDownStop, 1, 0.0f},
};

// Compares lengths first and then the bytes, so case counts: "Bay" and "bay" differ.
bool RegionScreenSameText(const cIKWString& a, const cIKWString& b)
{
    return a.Strlen() == b.Strlen() && std::memcmp(a.ToChar(), b.ToChar(), a.Strlen()) == 0;
}
} // namespace

// Built once, on the first call. Init and Shutdown both use this list, so what is added is also
// what is removed. Three messages come first and the commands follow from slot 3, so the
// notification count must leave room for three more than the command count.
const std::array<Uint32, kVYRRegionScreenNotificationCount>& VYRRegionScreenNotificationIds()
{
    static const std::array<Uint32, kVYRRegionScreenNotificationCount> ids = []
    {
        std::array<Uint32, kVYRRegionScreenNotificationCount> out{};
        out[0] = kRegionScreenUnnamedMessage;
        out[1] = kMessageTypePreferencesChanged;
        out[2] = kVYRMessagePostAppServicesInit;
        for (Uint32 i = 0; i < kVYRRegionScreenCommandCount; ++i)
            out[3 + i] = kRegionScreenCommands[i].id;
        return out;
    }();
    return ids;
}

// ---- Construction

cIVYRApp* cVYRWinRegionScreen::_App()
{
    cKWRefPtr<cIVYRApp> app;
    if (cIKWUnknown* application = KWGetApplication())
        application->QueryInterface(kVYRAppIID, app.AsPPVoid());
    return app.get();
}

// Prefers the application's nation and falls back on the global slot, so the screen also finds one
// when no application is there. It can still be null, and callers test for that.
cIVYRNation* cVYRWinRegionScreen::_Nation()
{
    cIVYRApp* app = _App();
    cIVYRNation* nation = app ? app->GetNation() : nullptr;
    return nation ? nation : VYRNationSlot();
}

cVYRPreferences* cVYRWinRegionScreen::_Preferences()
{
    cIVYRApp* app = _App();
    return app ? app->GetPreferences() : nullptr;
}

cVYRWinRegionScreen::cVYRWinRegionScreen()
{
    _Construct();
}

cVYRWinRegionScreen::cVYRWinRegionScreen(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    _Construct();
}

// The mouse is ignored from here until OnDraw has run down the countdown that Init sets.
void cVYRWinRegionScreen::_Construct()
{
    SetFlag(kKWWinFlagIgnoreMouse, true);
    SetFlag(kKWWinFlagPixelBuffer, false);
    SetID(kVYRWinRegionScreenCID);
}

// Shutdown returns at once when it has already run, so an explicit call before this leaves nothing
// to do twice.
cVYRWinRegionScreen::~cVYRWinRegionScreen()
{
    // The window's destructor would only run its own Shutdown.
    Shutdown();
}

// Both interfaces count references on the screen itself, since mSecond is a member and lives
// exactly as long. For an unknown id, out is left untouched.
bool cVYRWinRegionScreen::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWWinIID)
        *out = static_cast<cIKWWin*>(this);
    else if (iid == kVYRRegionScreenSecondIID)
        *out = static_cast<cIKWUnknown*>(&mSecond);
    else
        return false;
    AddRef();
    return true;
}

// ---- Start and stop

bool cVYRWinRegionScreen::Init()
{
    // This is the screen's own flag, set only when everything below is built; Shutdown tests the
    // same one.
    if (mbInitialized)
        return true;
    SendGameMessage(kVYRMessagePreRegionInit);
    KWWin::Init();
    SetID(kVYRWinRegionScreenCID);
    _LoadKeyAccelerator();
    // The tiles' pictures are read through the application's image IO unless one was given.
    if (!mpImageIO)
        if (cIVYRApp* app = VYRGetCachedApp())
            mpImageIO = app->GetImageIO();

    cIVYRNation* nation = _Nation();
    Sint32 remembered = -1;
    const bool foundRemembered = nation && nation->FindRememberedRegion(remembered);
    mCurrentRegion = nation ? nation->GetCurrentRegionIndex() : 0;
    // The saved position is used only when the region opened now is the remembered one; in another
    // region the same numbers would point at an unrelated place.
    mbRestoreViewPosition = foundRemembered && remembered == mCurrentRegion;

    // The region's own station.
    SendGameMessage(kMessageSetRadioStation, 1);
    // The size has to be settled first, because the camera, the render and the child windows are
    // all given the screen's width and height as they are made.
    if (cIKWWinMgr* manager = GetWinMgr())
        if (cIKWWin* root = manager->GetMainWindow(); root && root != this)
            SetArea(0, 0, root->GetWidth(), root->GetHeight());
    mpGraphicSystem = KWGetCachedGraphicSystem();
    // The pictures live in the graphics system's bitmaps unless a test gives its own.
    if (!mMakeImage)
        mMakeImage = VYRRegionBitmapImageMaker();
    // Must come before the host window is started: it makes the new render current, and the host's
    // Init takes whichever render is current at that moment.
    StartRegionWorld();
    mp3DHost = new cVYRWin3DHost(GetWinMgr(), GetWinMgrContext());
    mp3DHost->SetArea(0, 0, GetWidth(), GetHeight());
    mp3DHost->SetFlag(kKWWinFlagPixelBuffer, false);
    if (AddChild(mp3DHost.get()))
    {
        SendChildToBack(mp3DHost.get());
        mp3DHost->SetFlag(kKWWinFlagSortable, false);
        mp3DHost->SetFlag(kKWWinFlagIgnoreMouse, true);
        // _DoMessage shows the host when kVYRMessagePostAppServicesInit reaches it.
        mp3DHost->Hide();
    }

    // Tile view, pan window and sprites are each brought to the front in turn, so each lies over
    // the ones before it. Changing the order of these blocks changes what covers what.
    mpRegionViewWindow = new cVYRWinRegionView(GetWinMgr(), GetWinMgrContext());
    mpRegionViewWindow->SetImageMaker(mMakeImage);
    if (mpGraphicSystem)
    {
        cKWPixelFormat display;
        mpGraphicSystem->GetPixelFormat(&display);
        // A depth of 0 is taken as no answer, and the view keeps the setting it has.
        if (display.bits != 0)
            mpRegionViewWindow->SetDisplayBits(display.bits);
    }
    mpRegionViewWindow->SetArea(0, 0, GetWidth(), GetHeight());
    if (AddChild(mpRegionViewWindow.get()))
    {
        BringChildToFront(mpRegionViewWindow.get());
        mpRegionViewWindow->SetFlag(kKWWinFlagSortable, false);
        mpRegionViewWindow->SetFlag(kKWWinFlagMouseTransparent, true);
        mpRegionViewWindow->Show();
    }
    mpRegionView = &mpRegionViewWindow->GetView();
    mpRegionView->SetBalloonHost(mpRegionViewWindow.get(), this);
    mpRegionView->SetRegionIndex(mCurrentRegion);
    mpRegionView->SetBorderColour(mBorderColour);
    mpRegionView->SetHighlightColour(mHighlightColour);
    mpRegionView->LoadIconImages(mpImageIO);
    // Has to be done before BuildTileRecords, which hands these pictures to the builder as the
    // defaults for the tiles.
    _LoadDefaultImages();
    mpPan = new cVYRWinRegionPan(GetWinMgr(), GetWinMgrContext());
    mpPan->SetArea(0, 0, GetWidth(), GetHeight());
    mpPan->SetFlag(kKWWinFlagPixelBuffer, false);
    if (AddChild(mpPan.get()))
    {
        BringChildToFront(mpPan.get());
        mpPan->SetFlag(kKWWinFlagSortable, false);
        mpPan->SetFlag(kKWWinFlagIgnoreMouse, true);
        // The pan window sends its begin, step and end messages here, where DoWinMsg applies them.
        mpPan->SetNotifyTarget(this);
    }
    mpDrift = new cVYRWinRegionDrift(GetWinMgr(), GetWinMgrContext());
    if (AddChild(mpDrift.get()))
    {
        BringChildToFront(mpDrift.get());
        mpDrift->SetFlag(kKWWinFlagSortable, false);
        // The sprites lie over the whole picture; clicks on it are the screen's.
        mpDrift->SetFlag(kKWWinFlagIgnoreMouse, true);
        if (_Preferences() && !_Preferences()->GetDriftLayerVisible())
            mpDrift->Hide();
        else
            mpDrift->Show();
        mpDrift->SetDriftDirection(90.51f, 18.75f);
    }

    // The tile view and the default pictures must be in place by now. The tuning is read before
    // the starting position is worked out, because its margins move the bounds whose middle is
    // taken: bounds of -200 and 1000 start the view at 400.
    BuildTileRecords();
    _NoteUnreadableCities();
    _ReadTuning();
    // A region without tiles has bounds at both ends of the range: the sum is taken in 64 bits.
    mViewCentre[0] =
        static_cast<Float32>((static_cast<Sint64>(mScrollBounds.left) + mScrollBounds.right) / 2);
    mViewCentre[1] =
        static_cast<Float32>((static_cast<Sint64>(mScrollBounds.top) + mScrollBounds.bottom) / 2);
    cVYRPreferences* preferences = _Preferences();
    if (mbRestoreViewPosition && preferences)
    {
        Sint32 x = 0;
        Sint32 y = 0;
        preferences->GetRegionViewPosition(x, y);
        // A saved position is the middle of the screen in 1/256 pixels; taking off half the window
        // gives the corner that mViewCentre holds. With a width of 1024, a saved 262144 becomes
        // 1024 - 512 = 512.
        if (x != kVYRNoViewPosition)
        {
            mViewCentre[0] =
                static_cast<Float32>(x) / 256.0f - static_cast<Float32>(GetWidth()) * 0.5f;
            mViewCentre[1] =
                static_cast<Float32>(y) / 256.0f - static_cast<Float32>(GetHeight()) * 0.5f;
        }
    }

    const auto& ids = VYRRegionScreenNotificationIds();
    // From here on mTarget passes notifications to _DoMessage. This waits until the windows and
    // the world exist, as those are what the messages act on.
    KWAddNotifications(ids, &mTarget);
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        for (const KWCommandRecord& command : kRegionScreenCommands)
            commands->RegisterCommand(command.id, command.name, command.help);
    BuildPanels();
    mMouseCountdown = 2;
    mpRegionEffect = nullptr;
    // The effect is optional: without the manager, the terrain or the effect itself the screen
    // starts all the same.
    if (mpEffects && mpFlatTerrain &&
        mpEffects->CreateEffect("region_global", mpRegionEffect.AsOutParam()) && mpRegionEffect)
    {
        cVYRModelTransform place;
        place.serial = 1;
        place.kind = cVYRModelTransform::kTranslationSet;
        const Float32 cell = mpFlatTerrain->GetCellSize();
        // Half the terrain's extent on both ground axes puts the effect in the middle: 64 cells of
        // 16 units give 512.
        place.translation[0] = static_cast<Float32>(mpFlatTerrain->GetWidth()) * cell * 0.5f;
        place.translation[2] = static_cast<Float32>(mpFlatTerrain->GetHeight()) * cell * 0.5f;
        mpRegionEffect->SetTransform(place);
        mpRegionEffect->Start(0);
    }
    mbInitialized = true;
    SendGameMessage(kVYRMessagePostRegionInit);
    return true;
}

bool cVYRWinRegionScreen::Shutdown()
{
    if (!mbInitialized)
        return true;
    // Cleared before anything is taken down, so that a call arriving during the steps below
    // returns at once.
    mbInitialized = false;
    SendGameMessage(kVYRMessagePreRegionShutdown);
    // The host goes before the world does, because it holds a reference to the render that
    // StopRegionWorld shuts down.
    if (mp3DHost)
    {
        RemoveChild(mp3DHost.get());
        mp3DHost->Shutdown();
        mp3DHost = nullptr;
    }
    if (mpRegionViewWindow)
    {
        // The view was given pointers to the tile records, so it lets go of them while they still
        // exist. mpRegionView points into the window and is cleared with it; later steps then skip
        // it by their null test.
        mpRegionView->RemoveAllTiles();
        RemoveChild(mpRegionViewWindow.get());
        mpRegionViewWindow->Shutdown();
        mpRegionViewWindow = nullptr;
        mpRegionView = nullptr;
    }
    // Messages and commands are cut off before the records and the world they act on go away.
    KWRemoveNotifications(VYRRegionScreenNotificationIds(), &mTarget);
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        for (const KWCommandRecord& command : kRegionScreenCommands)
            commands->UnregisterCommand(command.id);
    DestroyTileRecords();
    StopRegionWorld();
    mpGraphicSystem = nullptr;
    mpPan = nullptr;
    mpDrift = nullptr;
    mpKeyAccelerator = nullptr;
    SetKeyAccelerator(nullptr);
    mDefaults = sVYRDefaultTileImages();
    if (cKWPersistResourceManagerPtr resources; resources)
        resources->PurgeResources();
    KWWin::Shutdown();
    SendGameMessage(kVYRMessagePostRegionShutdown);
    return true;
}

// The keys are optional. The table is read as a resource and copied into a fresh accelerator made
// through the COM; if either cannot be had, mpKeyAccelerator stays as it was, and while it is null
// _HandleKey turns every key down.
void cVYRWinRegionScreen::_LoadKeyAccelerator()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIPXWinKeyAcceleratorRes> keys;
    const cKWPersistResourceKey key(kPXWinKeyAcceleratorResType, kRegionScreenTextGroup,
                                    kRegionScreenKeysInstance);
    if (!resources ||
        !resources->GetResource(key, kPXWinKeyAcceleratorResIID, keys.AsPPVoid(), 0, 0) || !keys)
        return;
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (!com || !com->GetClassObject(kPXWinKeyAcceleratorCID, kPXWinKeyAcceleratorIID, &raw) ||
        !raw)
        return;
    mpKeyAccelerator.Attach(static_cast<cIPXWinKeyAccelerator*>(raw));
    mpKeyAccelerator->Init();
    keys->CopyTo(mpKeyAccelerator.get());
}

void cVYRWinRegionScreen::_LoadDefaultImages()
{
    // Each pair is read by key through the image IO; a member that cannot be read is the blank
    // 1x1 stand-in of a missing one.
    for (Uint32 style = 0; style < 2; ++style)
        for (Uint32 size = 0; size < 3; ++size)
            for (Uint32 member = 0; member < 2; ++member)
            {
                std::shared_ptr<cIKWPixelSurface>& slot =
                    member == 0 ? mDefaults.colour[style][size] : mDefaults.mask[style][size];
                slot = mMakeImage ? mMakeImage() : nullptr;
                cKWRefPtr<cIKWBitmap> bitmap;
                const cKWPersistResourceKey key(kRegionScreenImageType, kRegionScreenImageGroup,
                                                kRegionScreenDefaultImages[style][size][member]);
                const bool read =
                    mpImageIO &&
                    mpImageIO->ReadFromResourceNew(key, kKWImageSelectByContent,
                                                   bitmap.AsOutParam(), kKWPixelFormat_A8R8G8B8) &&
                    bitmap;
                cKWPixelArea area;
                // A surface that cannot be made or locked skips just this picture, and the loop
                // goes on with the others. The lock is released only on the path that obtained it.
                if (!slot ||
                    !slot->Create(read ? bitmap->GetWidth() : 1, read ? bitmap->GetHeight() : 1,
                                  cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
                    !slot->Lock(kKWPixelLockWrite, area))
                    continue;
                // An unread picture gets 0, which in this format is fully transparent.
                for (Uint32 y = 0; y < area.height; ++y)
                    for (Uint32 x = 0; x < area.width; ++x)
                        area.SetPixel(x, y, read ? bitmap->GetPixel(x, y) : 0);
                slot->Unlock(kKWPixelLockWrite);
            }
}

void cVYRWinRegionScreen::_NoteUnreadableCities()
{
    cIVYRRegion* region = _GetRegion();
    if (!region)
        return;
    std::vector<sVYRUnreadableCityFile> files;
    region->TakeUnreadableCityFiles(files);
    if (files.empty())
        return;
    // The files join those not yet told about. Without a window manager they stay in the list, but
    // no message is posted.
    mUnreadableCities.insert(mUnreadableCities.end(), files.begin(), files.end());
    // A modal dialog cannot run inside the screen's start: it is shown from the queue.
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->PostWinMsg(this, kRegionScreenSayUnreadableMsg, 0, 0, 0);
}

void cVYRWinRegionScreen::_SayUnreadableCities()
{
    if (mUnreadableCities.empty())
        return;
    cPXString caption, text;
    VYRDescribeUnreadableCityFiles(mUnreadableCities, caption, text);
    // Emptied before the dialog opens: should another queued message be handled while it is up,
    // that one finds nothing and returns instead of telling the player twice.
    mUnreadableCities.clear();
    ShowMessageDialog(caption, text);
}

// Runs after the windows are made, because it hands them what it reads. A property that is absent
// leaves the member's present value in force, so the members double as defaults.
void cVYRWinRegionScreen::_ReadTuning()
{
    if (mpPan)
    {
        RegionScreenTuned(0xca383ca4, mPanTuning.deadZone);
        RegionScreenTuned(0xca383ca3, mPanTuning.outerRadius);
        RegionScreenTuned(0xca383ca7, mPanTuning.dragScale);
        // The pan window takes the set as a whole and builds its motion anew from it, so it is
        // called once, after the three reads.
        mpPan->SetTuning(mPanTuning);
    }
    RegionScreenTuned(0xca383ca5, mScrollMargin[0]);
    RegionScreenTuned(0xca383ca6, mScrollMargin[1]);
    // The terrain drawing takes no values from here, so 0xca383ca8-0xca383caa go unread.
    RegionScreenTuned(0xca383cab, mBorderColour);
    RegionScreenTuned(0xca383cac, mHighlightColour);
    RegionScreenTuned(0xca383cad, mHighlightValue[0]);
    RegionScreenTuned(0xca383cae, mHighlightValue[1]);
    // Both ends of the range are needed; an array with fewer than two entries leaves the sprites'
    // own range alone.
    if (const cKWVariant* alpha = VYRGetExemplarPropertyValue(
            kRegionScreenTuningGroup, kRegionScreenTuningInstance, 0xca383cb1);
        mpDrift && alpha && alpha->GetUint8Array() && alpha->GetCount() >= 2)
        mpDrift->SetAlphaRange(alpha->GetUint8Array()[0], alpha->GetUint8Array()[1]);
    VYRRegionHighlightValues()[0] = mHighlightValue[0];
    VYRRegionHighlightValues()[1] = mHighlightValue[1];
    if (mpRegionView)
    {
        mpRegionView->SetBorderColour(mBorderColour);
        mpRegionView->SetHighlightColour(mHighlightColour);
    }
    // The margins move the bounds.
    _ComputeScrollBounds();
}

// ---- The region world

void cVYRWinRegionScreen::StartRegionWorld()
{
    // The parts are made in the order they need each other: ticks, terrain, projection, camera,
    // render, effects. StopRegionWorld goes through them in reverse.
    cIKWCOM* com = KWGetCOM();
    if (com)
    {
        void* raw = nullptr;
        if (com->GetClassObject(kVYRAnimationTickManagerCID, kVYRAnimationTickManagerIID, &raw) &&
            raw)
        {
            mpTicks.Attach(static_cast<cIVYRAnimationTickManager*>(raw));
            mpTicks->Init();
        }
    }
    // Without a region the world is sized from zero bounds, so a terrain is made in that case too.
    Sint32 bounds[4] = {0, 0, 0, 0};
    if (cIVYRRegion* region = _GetRegion())
        region->GetTileBounds(bounds);
    const sVYRRegionWorldSize size = VYRGetRegionWorldSize(bounds);
    mpFlatTerrain = new cVYRRegionFlatTerrain(size.cellsX, size.cellsZ);
    mpFlatTerrain->Init();
    // StopRegionWorld clears this global again, but only while it still names this terrain.
    VYRTerrainGlobal() = mpFlatTerrain.get();

    // A projection or camera that is already there is kept. Otherwise the COM is asked first, and
    // the class's own New covers a COM that is absent or does not know the class.
    if (!mpProjection)
    {
        void* raw = nullptr;
        if (com && com->GetClassObject(kVYRViewProjectionCID, kVYRViewProjectionIID, &raw) && raw)
            mpProjection.Attach(static_cast<cVYRViewProjection*>(raw));
        else
            mpProjection = cVYRViewProjection::New();
    }
    if (!mpCamera)
    {
        void* raw = nullptr;
        if (com && com->GetClassObject(kVYRCameraControlCID, kVYRCameraControlCID, &raw) && raw)
            mpCamera.Attach(static_cast<cVYRCameraControl*>(raw));
        else
            mpCamera = cVYRCameraControl::New();
    }
    mpCamera->SetViewSize(GetWidth(), GetHeight());
    mpCamera->SetViewParams(static_cast<Float32>(size.viewDepth),
                            static_cast<Float32>(size.viewWidth));
    mpCamera->AttachView(Vec3{512.0f, 0.0f, 512.0f}, mpProjection.get());

    mpRender = new cVYR3DRender();
    if (mpGraphicSystem)
        mpRender->SetGraphicSystem(mpGraphicSystem.get());
    // A negative size is raised to 0, since the cast would turn -1 into 4294967295.
    mpRender->SetViewSize(static_cast<Uint32>(std::max(GetWidth(), 0)),
                          static_cast<Uint32>(std::max(GetHeight(), 0)));
    mpRender->SetViewProjection(mpProjection.get());
    mpRender->SetCameraControl(mpCamera.get());
    mpRender->SetPlaneScale(size.gridSize);
    mpRender->Init();
    // The temporary pointer lets go of the overlay when the call ends, so from then on the overlay
    // lives by the reference the render holds.
    mpRender->AddRenderHook(cKWRefPtr<cVYRRegionOverlay>(new cVYRRegionOverlay()).get(),
                            kVYRRenderHookBeforeStatic, 0);
    // The zoom comes before UpdateCameraTarget, which works out the target from the scale the
    // camera has at that moment.
    mpCamera->ApplyZoom(0.25f);
    mpRender->MakeCurrent();
    UpdateCameraTarget();
    if (!mpEffects)
    {
        void* raw = nullptr;
        if (com && com->GetClassObject(kVYREffectsManagerCID, kVYREffectsManagerIID, &raw) && raw)
            mpEffects.Attach(
                static_cast<cVYREffectsManager*>(static_cast<cIVYREffectsManager*>(raw)));
        else
            // Without the class in the COM the region still plays its effects.
            mpEffects = new cVYREffectsManager();
    }
    mpEffects->Init();
    VYREffectsManagerGlobal() = mpEffects.get();
    // Sent last, when the terrain, the render and the effects manager can all be found through
    // their globals.
    SendGameMessage(kVYRMessagePostAppServicesInit);
    SendGameMessage(kVYRMessagePostAppServicesInitComplete);
}

// Each part is tested first, so a world that was only partly built or is already stopped can be
// passed through again. The globals are cleared only while they still point at this screen's
// objects; otherwise another view that has put its own there would lose them.
void cVYRWinRegionScreen::StopRegionWorld()
{
    if (mpEffects)
    {
        if (VYREffectsManagerGlobal() == mpEffects.get())
            VYREffectsManagerGlobal() = nullptr;
        // The effect was created by the manager and is released before the manager shuts down.
        mpRegionEffect = nullptr;
        mpEffects->Shutdown();
        mpEffects = nullptr;
    }
    if (mpRender)
    {
        // The city view's render may be the current one by now.
        if (VYRGetCurrent3DRender() == mpRender.get())
            cVYR3DRender::ClearCurrent();
        mpRender->Shutdown();
        mpRender = nullptr;
    }
    if (mpCamera)
    {
        // The camera was attached to the projection, so it is detached while the projection still
        // exists.
        mpCamera->DetachView();
        mpCamera = nullptr;
    }
    mpProjection = nullptr;
    if (mpFlatTerrain)
    {
        if (VYRTerrainGlobal() == mpFlatTerrain.get())
            VYRTerrainGlobal() = nullptr;
        mpFlatTerrain->Shutdown();
        mpFlatTerrain = nullptr;
    }
    if (mpTicks)
    {
        mpTicks->Shutdown();
        mpTicks = nullptr;
    }
}

// Turns the view's position in the flat region picture into the point in the world at which the
// camera has to look. Without a render or a camera it does nothing.
void cVYRWinRegionScreen::UpdateCameraTarget()
{
    if (!mpRender || !mpCamera)
        return;
    // The view's scale and axes come from the camera as it is now (its zoom included).
    cVYRViewTransform* view = mpRender->GetViewTransform();
    view->UpdateFromCamera(*mpCamera);
    const Float32 right[3] = {view->right.x, view->right.y, view->right.z};
    const Float32 up[3] = {view->up.x, view->up.y, view->up.z};
    Float32 target[3] = {0.0f, 0.0f, 0.0f};
    VYRGetRegionCameraTarget(view->worldPerPixel, right, up, GetWidth(), GetHeight(),
                             mViewCentre[0], mViewCentre[1], target);
    mpCamera->SetTarget(Vec3{target[0], target[1], target[2]});
}

// ---- Tile records

cIVYRRegion* cVYRWinRegionScreen::_GetRegion() const
{
    // Goes by the index noted in Init, so a later change of the nation's current region does not
    // change which region this screen works on.
    cIVYRNation* nation = _Nation();
    return nation ? nation->GetRegion(mCurrentRegion) : nullptr;
}

// The view is given pointers into mTiles, so the vector must not grow or be reordered while its
// tiles are in the view. That is why the old tiles go first, and why AddTile waits until the list
// is complete.
void cVYRWinRegionScreen::BuildTileRecords()
{
    DestroyTileRecords();
    if (cIVYRRegion* region = _GetRegion())
        VYRBuildTileRecords(*region, mDefaults, mpImageIO, mMakeImage, mTiles);
    if (mpRegionView)
        for (sVYRTileRecord& tile : mTiles)
            mpRegionView->AddTile(&tile);
    _ComputeScrollBounds();
}

void cVYRWinRegionScreen::DestroyTileRecords()
{
    // The view is emptied before the vector, or it would be left with pointers to records that are
    // gone.
    if (mpRegionView)
        mpRegionView->RemoveAllTiles();
    mTiles.clear();
}

void cVYRWinRegionScreen::_ComputeScrollBounds()
{
    Sint32 bounds[4] = {0, 0, 0, 0};
    if (cIVYRRegion* region = _GetRegion())
        region->GetTileBounds(bounds);
    VYRGetRegionScrollBounds(bounds, GetWidth(), GetHeight(), mScrollMargin[0], mScrollMargin[1],
                             mScrollBounds);
    // The bounds limit the top left corner of the view, so one window size is added to reach the
    // far edge of what can be seen: a right bound of 1000 and a window of 1024 give 2024. The sum
    // is taken in 64 bits because a bound may lie at the end of the 32-bit range. Each call also
    // seeds the sprites afresh.
    if (mpDrift)
        mpDrift->SetSpriteArea(static_cast<Float32>(mScrollBounds.left),
                               static_cast<Float32>(mScrollBounds.top),
                               static_cast<Float32>(Sint64{mScrollBounds.right} + GetWidth()),
                               static_cast<Float32>(Sint64{mScrollBounds.bottom} + GetHeight()));
}

// Takes the position as it is, in picture pixels; the next OnDraw brings it within the bounds.
void cVYRWinRegionScreen::SetViewCentre(Float32 x, Float32 y)
{
    mViewCentre[0] = x;
    mViewCentre[1] = y;
}

// ---- Frames and input

bool cVYRWinRegionScreen::OnDraw()
{
    // Init sets the countdown to 2, so the second frame lets the mouse in. The test for 0 comes
    // first, or the count would go on below zero.
    if (mMouseCountdown != 0 && --mMouseCountdown == 0)
        SetFlag(kKWWinFlagIgnoreMouse, false);
    // The position is clamped before the camera is aimed with it, so the camera never gets a
    // target from outside the bounds, however far the last scroll step went.
    VYRClampViewCentre(mScrollBounds, mViewCentre[0], mViewCentre[1]);
    UpdateCameraTarget();
    // These rounded values stand only when there is no world to ask.
    Sint32 offsetX = static_cast<Sint32>(std::lrint(mViewCentre[0]));
    Sint32 offsetY = static_cast<Sint32>(std::lrint(mViewCentre[1]));
    if (mpRender && mpCamera)
    {
        // The offset is read back from where the camera really points, so that the flat picture
        // and the 3D world shift by the same whole pixels. The camera gives the middle of the
        // view, so half the window comes off: 1512 at a width of 1024 gives 1000. Its vertical
        // axis runs the other way, hence the minus sign.
        mpRender->GetViewTransform()->UpdateFromCamera(*mpCamera);
        Float32 screen[2] = {0.0f, 0.0f};
        mpCamera->GetPixelPosition(screen);
        offsetX = static_cast<Sint32>(std::lrint(screen[0])) - GetWidth() / 2;
        offsetY = static_cast<Sint32>(std::lrint(-screen[1])) - GetHeight() / 2;
    }
    if (mpRegionView)
        mpRegionView->SetScrollOffset(offsetX, offsetY);
    if (mpDrift)
        mpDrift->SetOffset(offsetX, offsetY);
    if (mpTicks)
        mpTicks->Tick();
    return true;
}

bool cVYRWinRegionScreen::DoWinMsg(const KWWinMsg& msg)
{
    switch (msg.type)
    {
        case kVYRPanScrollBegin:
            // The tile view is redrawn when a scroll starts. The end needs no work here, but is
            // still answered so that it does not go on to the base window.
            if (mpRegionViewWindow)
                mpRegionViewWindow->Invalidate();
            return true;
        case kVYRPanScrollEnd:
            return true;
        case kVYRPanScrollStep:
            // The two words carry the signed steps the pan window cast to unsigned. Only the
            // position changes here; the picture follows at the next OnDraw.
            VYRApplyScrollStep(static_cast<Uint32>(msg.word1), static_cast<Uint32>(msg.word2),
                               mViewCentre[0], mViewCentre[1]);
            return true;
        case kKWWinMsgUnhandledKey:
            // For this message word2 says whether the key went down or up, and word3 holds the
            // address of the key message itself.
            if (msg.word2 == kKWWinMsgKeyDown || msg.word2 == kKWWinMsgKeyUp)
                return _HandleKey(msg);
            break;
        case kRegionScreenSayUnreadableMsg:
            _SayUnreadableCities();
            return true;
        default:
            break;
    }
    return KWWin::DoWinMsg(msg);
}

// Returns false, leaving the key unhandled, when there is no key message or accelerator, or when
// the table gives no command or command 0. A key that does match counts as handled even if no
// command server is there to run it.
bool cVYRWinRegionScreen::_HandleKey(const KWWinMsg& msg)
{
    const auto* key = reinterpret_cast<const KWWinMsg*>(msg.word3);
    Uint32 command = 0;
    if (!key || !mpKeyAccelerator ||
        !mpKeyAccelerator->LookupType(static_cast<Uint32>(key->word1),
                                      static_cast<Uint32>(key->word2),
                                      msg.word2 == kKWWinMsgKeyDown, &command) ||
        command == 0)
        return false;
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        commands->ExecuteCommand(command, nullptr, nullptr);
    return true;
}

bool cVYRWinRegionScreen::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    // A selected tile keeps its balloon open.
    if (mpRegionView && !mbTileSelected)
        mpRegionView->Hover(x, y);
    return true;
}

// Entering is treated as a move to the pointer's present place, so the tile below reacts without
// waiting for the first movement.
bool cVYRWinRegionScreen::OnMouseEnter(cIKWWin*)
{
    Sint32 x = 0;
    Sint32 y = 0;
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->GetCursorPosInWindow(this, x, y);
    return OnMouseMove(x, y, 0);
}

// The press is passed on by hand because the pan window ignores the mouse until a drag starts;
// from then on it has the capture. It covers the screen from 0, 0, so the coordinates need no
// conversion.
bool cVYRWinRegionScreen::OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags)
{
    return mpPan ? mpPan->OnMouseDownR(x, y, flags) : false;
}

bool cVYRWinRegionScreen::OnMouseLeave(cIKWWin*)
{
    if (mpRegionView && !mbTileSelected)
        mpRegionView->ClearHover();
    return true;
}

// ---- Messages and commands

bool cVYRWinRegionScreen::cTarget::DoMessage(cIKWMessage* message)
{
    return mScreen._DoMessage(message);
}

// A command's message type is its command id, which is why the ids are part of the notification
// list. A message without the command interface is tested against the two plain types handled
// below.
bool cVYRWinRegionScreen::_DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    void* raw = nullptr;
    if (message->QueryInterface(kKWCommandMessageIID, &raw) && raw)
    {
        cKWRefPtr<cKWCommandMessage> command;
        // QueryInterface has added a reference; Attach takes it over, so it is released when the
        // block ends.
        command.Attach(static_cast<cKWCommandMessage*>(raw));
        DoScriptCommand(message->GetType(), command->GetInputParameters(),
                        command->GetOutputParameters());
        return true;
    }
    // The sprite layer follows a changed preference at once, without a restart of the screen.
    if (message->GetType() == kMessageTypePreferencesChanged && mpDrift)
        if (cVYRPreferences* preferences = _Preferences())
            preferences->GetDriftLayerVisible() ? mpDrift->Show() : mpDrift->Hide();
    if (message->GetType() == kVYRMessagePostAppServicesInit)
    {
        // The camera is set up before the host is shown, so that the first visible frame already
        // has it.
        if (mpCamera)
            mpCamera->Init();
        if (mp3DHost)
            mp3DHost->Show();
    }
    return true;
}

// The return value is false on every path and says nothing about success; a failed load is
// reported through the output's result, where the caller gave one.
bool cVYRWinRegionScreen::DoScriptCommand(Uint32 commandId, const cKWCommandParameters* input,
                                          cKWCommandParameters* output)
{
    for (const sRegionScreenScroll& scroll : kRegionScreenScrolls)
        if (scroll.id == commandId)
        {
            // The speed holds until another command for the same axis replaces it: with a scroll
            // speed of 300, ScrollLeft sets axis 0 to -300 until a stop sets 0. Both axes are
            // passed on, so scrolling up while going left gives a diagonal.
            mCommandedSpeed[scroll.axis] = scroll.sign * mPanTuning.scrollSpeed;
            if (mpPan)
            {
                mpPan->SetCommandedX(mCommandedSpeed[0]);
                mpPan->SetCommandedY(mCommandedSpeed[1]);
            }
            return false;
        }
    cIVYRApp* app = _App();
    switch (commandId)
    {
        case kCommandID_QuitGame:
        {
            const bool dontAsk = RegionScreenParameterBool(input, 0);
            // A tile's balloon open over the region is closed first; the next press asks.
            if (mbTileSelected && !dontAsk)
            {
                Deselect();
                break;
            }
            // The first call stores the region's name and blanks the position, and the second
            // writes the real position, so the two saved values belong together.
            ForgetViewPosition();
            RememberViewPosition();
            if (app)
                app->QuitGame(!dontAsk, true);
            break;
        }
        case kCommandID_RegionBitmapLoad:
            GenerateFromBitmap();
            break;
        case kCommandID_SetExpandedToolTips:
            if (cVYRPreferences* preferences = _Preferences())
            {
                // Without a parameter the command switches the setting over; with one that is not
                // a truth value the setting goes off.
                const bool given = input && input->FindValue(0);
                preferences->SetExpandedToolTips(given ? RegionScreenParameterBool(input, 0)
                                                       : !preferences->GetExpandedToolTips());
            }
            break;
        case kCommandID_LoadRegion:
        {
            cPXString name;
            RegionScreenParameterText(input, 0, name);
            if (!LoadRegion(name) && output)
                output->SetResult(kKWCommandStatusFailed);
            break;
        }
        case kCommandID_LoadCity:
        {
            cPXString name;
            RegionScreenParameterText(input, 0, name);
            cPXString size;
            RegionScreenParameterText(input, 1, size);
            const bool empty = input && input->MatchesText(2, "empty", true);
            // name is passed both as the city wanted and as the place for the result, so after
            // success it holds the name of the city opened, which becomes output value 0.
            if (FindAndOpenCity(name, VYRCitySizeCodeFromWord(size.ToChar()), name, empty))
            {
                if (output)
                    output->SetValue(0, cKWVariant(name));
            }
            else if (output)
                output->SetResult(kKWCommandStatusFailed);
            break;
        }
        case kCommandID_Cancel:
            if (mpRegionView)
                mpRegionView->ClearHover();
            break;
        default:
            break;
    }
    return false;
}

// The first region with exactly this name decides. If it is the one already open, that is a
// success with nothing to load.
bool cVYRWinRegionScreen::LoadRegion(const cIKWString& name)
{
    cIVYRNation* nation = _Nation();
    if (!nation)
        return false;
    for (Sint32 i = 0; i < static_cast<Sint32>(nation->GetRegionCount()); ++i)
    {
        cIVYRRegion* region = nation->GetRegion(i);
        if (!region || !RegionScreenSameText(region->GetName(), name))
            continue;
        if (i == mCurrentRegion)
            return true;
        // The index is changed before the switch, because a region screen reads the nation's
        // current region in its Init.
        nation->SetCurrentRegion(i);
        cIVYRApp* app = _App();
        return app && app->ExitToRegion(false);
    }
    return false;
}

// With an empty name this looks for a tile without an established city, of the size asked for;
// with a name it looks for the established city called exactly that. In both cases the first tile
// that opens wins, and one that fails to open only sends the search on to the next.
bool cVYRWinRegionScreen::FindAndOpenCity(const cIKWString& name, Uint32 sizeCode,
                                          cIKWString& outName, bool empty)
{
    const Uint32 required = VYRRequiredCityTiles(sizeCode);
    cIVYRRegion* region = _GetRegion();
    if (!region || mTiles.empty())
        return false;
    // The name may be the out name itself, which an opened city overwrites.
    const cPXString wanted(name);
    for (const sVYRTileRecord& record : mTiles)
    {
        sVYRRegionCityHolder* holder = region->GetCityAt(record.x, record.z);
        cIVYRRegionalCity* city = holder ? holder->city.get() : nullptr;
        const bool established = city && city->IsEstablished();
        if (wanted.IsEmpty())
        {
            if (established)
                continue;
            Sint32 width = 0;
            Sint32 height = 0;
            if (city)
                city->GetSize(width, height);
            // A tile without a city passes a width and height of 0 together with the size code of
            // its record.
            const Uint32 tiles =
                VYRFreeTileSizeInTiles(city != nullptr, empty, width, height, record.sizeCode);
            // A requirement of 0 accepts a tile of any size.
            if (required != 0 && required != tiles)
                continue;
            // The counted pointer keeps the city alive through OpenCity, as its name is read
            // afterwards. No record is touched after a success: opening may have shut the screen
            // down and cleared mTiles.
            cKWRefPtr<cIVYRRegionalCity> opened(GetOrCreateRegionalCity(record, true));
            if (opened && OpenCity(opened.get()))
            {
                cPXString cityName;
                opened->GetCityName(cityName);
                outName.Copy(cityName);
                return true;
            }
            continue;
        }
        if (!established)
            continue;
        cPXString cityName;
        city->GetCityName(cityName);
        if (!RegionScreenSameText(cityName, wanted))
            continue;
        cKWRefPtr<cIVYRRegionalCity> opened(city);
        if (OpenCity(opened.get()))
        {
            // When both are the same string it already holds this name, as the match was exact.
            if (&outName != &name)
                outName.Copy(cityName);
            return true;
        }
    }
    return false;
}

// A city with a file is loaded from it. One without a file, or whose file does not load, gets a
// new city on the same tile. The result is true when either of them has started.
bool cVYRWinRegionScreen::OpenCity(cIVYRRegionalCity* city)
{
    cIVYRApp* app = _App();
    if (!city || !app)
        return false;
    // Loading a city can make the application let go of this screen while the method is still
    // running, so it holds a reference to itself. The view position is saved first for the same
    // reason.
    cKWRefPtr<cIKWWin> keepAlive(this);
    RememberViewPosition();
    cPXString path;
    city->GetFilePath(path);
    if (!path.IsEmpty())
    {
        if (app->LoadCity(path, city))
            return true;
        // The new city that takes the tile saves under a name of its own, never over this file.
        KWLogError("Error: cVYRWinRegionScreen::OpenCity : \"%s\" could not be loaded, a new city "
                   "starts on its tile\n",
                   path.ToChar());
    }
    // Terrain left over from an earlier picture must not end up in this city.
    if (cVYRNewCitySettings* settings = app->GetNewCitySettings())
        settings->ClearPendingTerrain();
    const bool started = app->NewCity(city);
    // The player hears that the city's file could not be read before building over its tile.
    if (started && !path.IsEmpty())
    {
        cPXString name;
        PXGetPathFileName(path, name, true);
        // The file is checked here only to choose the wording: saved by a newer version, or
        // damaged.
        const bool newer = VYRCheckCityFile(path) == eVYRCityFileFault::kNewerVersion;
        cPXString text(
            newer ? cVYRLocalizedString(kRegionScreenTextGroup, kRegionScreenNewerCityText,
                                        "The city file \"%s\" was saved by a newer "
                                        "version of the game and could not be opened. "
                                        "A new city starts on its tile.")
                  : cVYRLocalizedString(kRegionScreenTextGroup, kRegionScreenDamagedCityText,
                                        "The city file \"%s\" is damaged and could not "
                                        "be opened. A new city starts on its tile; if "
                                        "you save it, the damaged file is moved to the "
                                        "Downloads folder of your regions."));
        VYRReplaceFileNameToken(text, name);
        ShowMessageDialog(cVYRLocalizedString(kRegionScreenTextGroup,
                                              kRegionScreenDamagedCityCaption,
                                              "The city could not be opened"),
                          text);
    }
    return started;
}

// The pointer returned is not counted for the caller, who must take a reference to keep the city
// beyond the region's own hold on it. It is null without a region, or when the place is empty and
// create is false. A place that already has a holder is never given a second city.
cIVYRRegionalCity* cVYRWinRegionScreen::GetOrCreateRegionalCity(const sVYRTileRecord& record,
                                                                bool create)
{
    cIVYRNation* nation = _Nation();
    cIVYRRegion* region = nation ? nation->GetCurrentRegion() : nullptr;
    if (!region)
        return nullptr;
    sVYRRegionCityHolder* holder = region->GetCityAt(record.x, record.z);
    if (holder || !create)
        return holder ? holder->city.get() : nullptr;
    cKWRefPtr<cIVYRRegionalCity> city(static_cast<cIVYRRegionalCity*>(cVYRRegionalCity::Create()));
    city->Init();
    // Size codes 0, 1 and 2 give sides of 1, 2 and 4 tiles; a larger code is held at 2 and so
    // gives 4.
    const Sint32 side = 1 << std::min<Uint32>(record.sizeCode, 2);
    city->SetSize(side, side);
    city->SetLocation(record.x, record.z, false);
    city->SetCityName(
        cVYRLocalizedString(kRegionScreenTextGroup, kRegionScreenNewCityText, "New City"));
    // The local reference is dropped and the place looked up again, so the pointer returned is the
    // one the region holds, or null if the region did not take the city.
    region->AddCity(city.get());
    city = nullptr;
    holder = region->GetCityAt(record.x, record.z);
    return holder ? holder->city.get() : nullptr;
}

// Stores the region's name together with the marker that makes Init start from the middle of the
// bounds instead of a saved place.
void cVYRWinRegionScreen::ForgetViewPosition()
{
    cIVYRApp* app = _App();
    cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    if (!preferences)
        return;
    if (cIVYRRegion* region = _GetRegion())
        preferences->SetRegionName(region->GetName().ToChar(), region->GetName().Strlen());
    preferences->SetRegionViewPosition(kVYRNoViewPosition, kVYRNoViewPosition);
    app->SavePreferences();
}

// Stores the middle of the screen, not its corner, so a position saved at one window size still
// shows the same spot in the middle at another.
void cVYRWinRegionScreen::RememberViewPosition()
{
    cIVYRApp* app = _App();
    cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    if (!preferences)
        return;
    // The value is held within the 32-bit range before the cast, because converting a double
    // outside it is undefined. At a width of 1024 and a position of 512 the result is (512 + 512)
    // * 256 = 262144, which Init turns back into 512.
    const auto whole = [](double value)
    { return static_cast<Sint32>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0)); };
    preferences->SetRegionViewPosition(whole((GetWidth() * 0.5 + mViewCentre[0]) * 256.0),
                                       whole((GetHeight() * 0.5 + mViewCentre[1]) * 256.0));
    app->SavePreferences();
}

// ---- Terrain from a picture

void cVYRWinRegionScreen::GenerateFromBitmap()
{
    // The region is not touched until GenerateFromImage runs, so each return before that leaves it
    // as it was.
    cIVYRApp* app = _App();
    cIKWWinMgr* manager = GetWinMgr();
    cIKWWin* root = manager ? manager->GetMainWindow() : nullptr;
    if (!app || !root || !_GetRegion())
        return;
    cKWRefPtr<cVYRWinImageFileChooser> chooser(
        new cVYRWinImageFileChooser(manager, manager->GetKeyboardState()));
    chooser->SetFlag(kKWWinFlagPixelBuffer, true);
    chooser->SetFlag(kKWWinFlagMoveable, true);
    // The player's terrain folder, once chosen, is where the terrain images are looked for.
    if (const char* folder = app->GetTerrainFilePathBuffer(); folder && *folder)
        chooser->SetFolder(cPXString(folder));
    // Started first, so that it is centred at the size it takes.
    if (!root->AddChild(chooser.get()))
        return;
    chooser->MoveTo((root->GetWidth() - chooser->GetWidth()) / 2,
                    (root->GetHeight() - chooser->GetHeight()) / 2);
    cPXString path;
    // BeginModalWindow and EndModalWindow enclose the modal loop whatever the player picks. The
    // path is copied out in between, while the chooser still exists.
    app->BeginModalWindow(chooser.get(), true);
    bool chosen = false;
    if (manager->DoModal(chooser.get()) == kVYRImageChooserChosen)
    {
        sVYRImageChooserSelection selection;
        // Only a file counts as chosen; with another kind of selection the path is filled in too,
        // but not used.
        chosen = chooser->GetSelectedFile(selection) && selection.kind == kKWFileBrowserSelFile;
        path = selection.fullPath;
    }
    app->EndModalWindow(chooser.get());
    root->DestroyChild(chooser.get());
    chooser.Reset();
    if (!chosen || path.IsEmpty() || !PXFileExists(path))
        return;
    cIKWImageIO* reader = app->GetImageIO();
    cKWRefPtr<cIKWBitmap> image;
    if (!reader || !reader->ReadFromPathNew(path, image.AsOutParam(), kKWPixelFormat_A8R8G8B8) ||
        !image)
        return;
    // The surface is built on the bitmap, so it is declared after it and is gone before the bitmap
    // is released.
    cKWBitmapPixelSurface surface(*image);
    GenerateFromImage(surface);
}

// Cuts the picture into terrain patches, one slot per tile, then makes, saves and closes a new
// city for each tile that got one. It replaces the cities on those tiles, so the picture is
// checked before any is deleted.
void cVYRWinRegionScreen::GenerateFromImage(cIKWPixelSurface& image)
{
    cIVYRApp* app = _App();
    cIVYRRegion* region = _GetRegion();
    if (!app || !region)
        return;
    std::vector<sVYRTileRecord> records;
    for (const sVYRTileRecord& tile : mTiles)
    {
        // Only place and size are copied, not the pictures. The loop below works on this list
        // because mTiles is cleared if the screen shuts down while the cities are being made.
        sVYRTileRecord placed;
        placed.farX = tile.farX;
        placed.farZ = tile.farZ;
        placed.x = tile.x;
        placed.z = tile.z;
        placed.sizeCode = tile.sizeCode;
        records.push_back(placed);
    }
    std::vector<std::shared_ptr<cIKWPixelSurface>> patches;
    // A failure is reported with the size the picture has and the size the region needs; at this
    // point no city has been deleted.
    if (!VYRMakeTerrainPatches(image, records, mMakeImage, patches))
    {
        Uint32 width = 0;
        Uint32 height = 0;
        Uint32 expectedWidth = 0;
        Uint32 expectedHeight = 0;
        VYRGetImageSize(&image, width, height);
        VYRGetRegionBitmapSize(records, expectedWidth, expectedHeight);
        cPXString text;
        VYRFormatRegionBitmapSizeError(width, height, expectedWidth, expectedHeight, text);
        KWLogError("Error: cVYRWinRegionScreen::GenerateFromImage : %s\n", text.ToChar());
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->MessageBox(text, cPXString("Region generation error"), kKWWinMsgBoxOK);
        return;
    }
    // Only tiles that get a new city lose their old one.
    for (size_t i = 0; i < records.size(); ++i)
        if (patches[i])
            if (sVYRRegionCityHolder* holder = region->GetCityAt(records[i].x, records[i].z))
                region->DeleteCity(holder);
    // Making and closing cities can release the screen in the middle of the loop, which still
    // calls its methods, so a reference is held until the loop is done.
    cKWRefPtr<cIKWWin> keepAlive(this);
    cVYRNewCitySettings* settings = app->GetNewCitySettings();
    for (size_t i = 0; i < records.size(); ++i)
    {
        if (!patches[i])
            continue;
        // The patch is set just before NewCity and cleared right after, so that it shapes this one
        // city and no later one.
        if (settings)
            settings->SetPendingTerrain(patches[i]);
        // The tile's old city was deleted above, so a fresh one is made here with the size of the
        // record.
        app->NewCity(GetOrCreateRegionalCity(records[i], true));
        if (settings)
            settings->ClearPendingTerrain();
        cPXString path;
        if (cIVYRCity* city = app->GetCity())
            city->GetSaveFilePath(path);
        app->SaveCity(path, false);
        // Each city is closed before the next is started, so they are worked through one at a
        // time.
        app->CloseCity();
    }
    // The screen may be gone once this reference is dropped, so the last line uses only the local
    // app pointer.
    keepAlive = nullptr;
    app->ExitToRegion(false);
}
