#pragma once

// The game's top-level window while no city is open: it shows the nation's current region as
// the isometric picture of its city tiles, scrolls over it, opens the city of a tile or starts a
// new one there, and runs the region's commands. Its child windows and the region world behind
// the picture come in as their subsystems do; the tile picture is drawn by the region view.

#include "audio/radio/cIPXRadio.h"
#include "framework/cIKWMessageTarget.h"
#include "region/cIVYRRegion.h"
#include "region/screen/VYRRegionPanning.h"
#include "region/screen/VYRRegionTileImages.h"
#include "region/screen/cVYRRegionView.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

class cIKWGraphicSystem;
class cIKWImageIO;
class cIKWString;
class cIPXWinKeyAccelerator;
class cIVYRAnimationTickManager;
class cIVYRApp;
class cIVYREffect;
class cIVYRNation;
class cVYRPreferences;
class cVYR3DRender;
class cVYRCameraControl;
class cVYREffectsManager;
class cVYRRegionFlatTerrain;
class cVYRViewProjection;
class cVYRWin3DHost;
class cVYRWinRegionDrift;
class cVYRWinRegionPan;
class cVYRWinRegionView;
class cIVYRRegion;
class cIVYRRegionalCity;
class cKWCommandParameters;

constexpr Uint32 kVYRWinRegionScreenCID = 0xea659793;
constexpr Uint32 kVYRRegionScreenSecondIID = 0xc6ae7085;

// Posted around the screen's start and stop.
constexpr Uint32 kVYRMessagePreRegionInit = 0xabb5bb44;
constexpr Uint32 kVYRMessagePostRegionInit = 0xcbb5bb45;
constexpr Uint32 kVYRMessagePreRegionShutdown = 0x8bb5bb46;
constexpr Uint32 kVYRMessagePostRegionShutdown = 0x8bb5bb4b;
constexpr Uint32 kMessageTypePreferencesChanged = 0x231bbf91;

constexpr Uint32 kCommandID_QuitGame = 0x6a935e3c;
constexpr Uint32 kCommandID_RegionBitmapLoad = 0x6a9757c2;
constexpr Uint32 kCommandID_ScrollLeft = 0x6a935cd8;
constexpr Uint32 kCommandID_ScrollLeftStop = 0x2a948275;
constexpr Uint32 kCommandID_ScrollRightStop = 0x2a94826e;
constexpr Uint32 kCommandID_ScrollRight = 0x6a935ce0;
constexpr Uint32 kCommandID_ScrollUp = 0x6a935cdd;
constexpr Uint32 kCommandID_ScrollUpStop = 0x2a948272;
constexpr Uint32 kCommandID_ScrollDownStop = 0x2a94826b;
constexpr Uint32 kCommandID_ScrollDown = 0x6a935ce2;
constexpr Uint32 kCommandID_SetExpandedToolTips = 0x6aa9fe51;
constexpr Uint32 kCommandID_LoadRegion = 0x0bb3c277;
constexpr Uint32 kCommandID_LoadCity = 0x0bb2747d;
constexpr Uint32 kCommandID_Cancel = 0x6a935cf1;

constexpr Uint32 kVYRRegionScreenCommandCount = 14;
constexpr Uint32 kVYRRegionScreenNotificationCount = 17;
// The notification ids in registration order: three messages, then the commands.
const std::array<Uint32, kVYRRegionScreenNotificationCount>& VYRRegionScreenNotificationIds();

// Panel windows and controls.
constexpr Uint32 kVYRRegionBottomPanelID = 0x09ebe9ee;
constexpr Uint32 kVYRRegionTabHeaderIDs[3] = {0x09ebee45, 0xea54df28, 0x09ebee60};
constexpr Uint32 kVYRRegionTabToggleIDs[3] = {0x09ebf2bd, 0x09ebf2c8, 0x09ebf2c3};
constexpr Uint32 kVYRRegionLegendAID = 0x0bb0f5e7;
constexpr Uint32 kVYRRegionLegendBID = 0x6bb92bca;
constexpr Uint32 kVYRRegionNameTextID = 0xea5bd179;
constexpr Uint32 kVYRRegionPopulationTextID = 0xc9e41918;
constexpr Uint32 kVYRRegionDeleteRegionID = 0x2a5b0002;
constexpr Uint32 kVYRRegionBordersToggleID = 0xea5a96e6;
constexpr Uint32 kVYRRegionInfoModeToggleID = 0xca5cfee2;
constexpr Uint32 kVYRRegionIconModeIDs[3] = {0xaba290e1, 0xcba290ec, 0xaba290f6};
constexpr Uint32 kVYRRegionOpenTileID = 0x4a560000;
constexpr Uint32 kVYRRegionDeselectID = 0x4a560001;
constexpr Uint32 kVYRRegionPlaceCityID = 0x4a560002;
constexpr Uint32 kVYRRegionDeleteCityID = 0x4a560003;
constexpr Uint32 kVYRRegionNewRegionID = 0x2a5b0000;
constexpr Uint32 kVYRRegionSwitchRegionID = 0x2a5b0001;
constexpr Uint32 kVYRRegionQuitID = 0x26c10a3e;
constexpr Uint32 kVYRRegionOverlayOffID = 0x4bb92c1f;
constexpr Uint32 kVYRRegionOverlayOnID = 0xebb91356;
constexpr Uint32 kVYRNotifyButtonPressed = 0x287259f6;
constexpr Uint32 kVYRNotifyToggleChanged = 0x287259f7;

// The remembered view position's value for "none".
constexpr Sint32 kVYRNoViewPosition = static_cast<Sint32>(0x80000000u);

class cVYRWinRegionScreen final : public KWWin
{
public:
    // With the program's window manager; the other with the given one (none in tests).
    cVYRWinRegionScreen();
    cVYRWinRegionScreen(cIKWWinMgr* manager, cKWKeyboardState* context);
    ~cVYRWinRegionScreen() override;

    // The window for 1 and the window ids, the second interface for its id; nothing else, not
    // even what a plain window answers.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    // Once a drawn frame.
    bool OnDraw() override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseEnter(cIKWWin* from) override;
    bool OnMouseLeave(cIKWWin* to) override;
    // Right-button drags belong to the pan window.
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override;
    // Panel buttons and toggles; always handled.
    bool OnNotification(Uint32 kind, Uint32 controlId) override;
    // Selects the tile under the click, or opens the selected one on a double click.
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;

    // Ignored until the graphics system hands out images; tests give their own.
    void SetImageMaker(const VYRImageMaker& makeImage) { mMakeImage = makeImage; }
    void SetImageIO(cIKWImageIO* imageIO) { mpImageIO = imageIO; }

    // The commands (always false: results go into the output set).
    bool DoScriptCommand(Uint32 commandId, const cKWCommandParameters* input,
                         cKWCommandParameters* output);
    bool LoadRegion(const cIKWString& name);
    // An established city by name, or with an empty name the first free tile of the size; the
    // opened city's name into outName, which may be the name itself.
    bool FindAndOpenCity(const cIKWString& name, Uint32 sizeCode, cIKWString& outName, bool empty);
    // Loads the city's save file, else starts a new city on its tile.
    bool OpenCity(cIVYRRegionalCity* city);
    // Without a reference; null when the tile has no city and none may be made.
    cIVYRRegionalCity* GetOrCreateRegionalCity(const sVYRTileRecord& record, bool create);
    void ForgetViewPosition();
    void RememberViewPosition();
    // Rebuilds every city of the region from a height map picture (see the bitmap terrain
    // helpers); the picture is checked, and every patch made, before anything is deleted.
    void GenerateFromImage(cIKWPixelSurface& image);
    // The player picks a height-map picture in the image chooser and the region's cities are
    // made anew from it; a cancelled choice or a picture that cannot be read changes nothing.
    void GenerateFromBitmap();

    // The panels over whatever panel windows the screen holds.
    void BuildPanels();
    // -1 closes every tab; the open tab's own number closes it too.
    void SelectInfoTab(Sint32 tab);
    void Deselect();
    void UpdatePopulationText();
    // The actions that follow the player's answer to a dialog: a region made or picked becomes
    // current; the current region goes; a city of another region or of a file moves onto the
    // tile; the tile's city goes with its file.
    bool SwitchToRegion(Sint32 index);
    void DeleteCurrentRegion();
    bool PlaceCityFromRegion(const sVYRTileRecord& tile, Sint32 regionIndex,
                             cIVYRRegionalCity* city);
    bool PlaceCityFromFile(const sVYRTileRecord& tile, const cIKWString& path);
    // False, and the region as it was, when the city's file is gone or read-only.
    bool DeleteTileCity(sVYRTileRecord& tile);
    // The time a double click may take, for want of the window builder's, and the clock of
    // the click timer in milliseconds.
    void SetDoubleClickTime(Uint32 ms) { mDoubleClickMs = ms; }
    void SetClock(std::function<Uint32()> clock) { mClock = std::move(clock); }
    Sint32 GetOpenTab() const { return mOpenTab; }
    bool IsTileSelected() const { return mbTileSelected; }
    Sint32 GetInfoMode() const { return mInfoMode; }
    Sint32 GetIconMode() const { return mIconMode; }
    Sint64 GetPopulation() const;

    // The world behind the picture: started by Init, stopped by Shutdown.
    void StartRegionWorld();
    void StopRegionWorld();
    // The camera looks at the picture's view centre.
    void UpdateCameraTarget();
    cVYRRegionFlatTerrain* GetFlatTerrain() const { return mpFlatTerrain.get(); }
    cVYR3DRender* GetRender() const { return mpRender.get(); }
    cVYREffectsManager* GetEffectsManager() const { return mpEffects.get(); }
    // The effect behind the region picture; null when the descriptions have none.
    cIVYREffect* GetRegionEffect() const { return mpRegionEffect.get(); }
    cVYRCameraControl* GetCameraControl() const { return mpCamera.get(); }
    cVYRWin3DHost* Get3DHost() const { return mp3DHost.get(); }

    // The tile records, rebuilt from the current region, and the scroll bounds they give.
    void BuildTileRecords();
    void DestroyTileRecords();

    Sint32 GetCurrentRegionIndex() const { return mCurrentRegion; }
    Float32 GetViewCentreX() const { return mViewCentre[0]; }
    Float32 GetViewCentreY() const { return mViewCentre[1]; }
    void SetViewCentre(Float32 x, Float32 y);
    const sVYRIntRect& GetScrollBounds() const { return mScrollBounds; }
    // The scroll commands' speeds, for the pan window.
    Float32 GetCommandedSpeedX() const { return mCommandedSpeed[0]; }
    Float32 GetCommandedSpeedY() const { return mCommandedSpeed[1]; }
    const sVYRPanTuning& GetPanTuning() const { return mPanTuning; }
    cVYRRegionView* GetRegionView() const { return mpRegionView; }
    cVYRWinRegionPan* GetPanWindow() const { return mpPan.get(); }
    cVYRWinRegionDrift* GetDriftLayer() const { return mpDrift.get(); }
    const std::vector<sVYRTileRecord>& GetTileRecords() const { return mTiles; }
    const sVYRDefaultTileImages& GetDefaultImages() const { return mDefaults; }
    Sint32 GetMouseCountdown() const { return mMouseCountdown; }
    bool IsInitialized() const { return mbInitialized; }
    cIKWMessageTarget* GetMessageTarget() { return &mTarget; }

private:
    // Asks before replacing the tile's city, lets the player pick one and moves it in.
    void _PlaceCityOnTile(const sVYRTileRecord& tile);
    // The screen's further interfaces answer as the window does.
    template <typename TInterface>
    class cPart : public TInterface
    {
    public:
        explicit cPart(cVYRWinRegionScreen& screen) : mScreen(screen) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mScreen.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mScreen.AddRef(); }
        Uint32 Release() override { return mScreen.Release(); }

    protected:
        cVYRWinRegionScreen& mScreen;
    };
    // The way into the message server.
    class cTarget final : public cPart<cIKWMessageTarget>
    {
    public:
        using cPart::cPart;
        bool DoMessage(cIKWMessage* message) override;
    };
    // The second interface: one operation that answers false.
    class cSecond final : public cPart<cIKWUnknown>
    {
    public:
        using cPart::cPart;
        virtual bool Unknown(Uint32, Uint32) { return false; }
    };

    // Without references: the application and its nation outlive every window.
    static cIVYRApp* _App();
    static cIVYRNation* _Nation();
    static cVYRPreferences* _Preferences();
    void _Construct();
    bool _DoMessage(cIKWMessage* message);
    bool _HandleKey(const KWWinMsg& msg);
    void _LoadKeyAccelerator();
    void _LoadDefaultImages();
    // Takes the region's city files that could not be read and, when there are any the player
    // has not been told of, tells once the screen is up.
    void _NoteUnreadableCities();
    void _SayUnreadableCities();
    void _ReadTuning();
    void _ComputeScrollBounds();
    void _PrepareSubtree(cIKWWin* window);
    void _ApplyLegends();
    void _SetToggle(Uint32 id, bool checked);
    bool _GetToggle(Uint32 id);
    void _SetIconMode(Sint32 mode);
    Uint32 _DoubleClickTime() const;
    cIVYRRegion* _GetRegion() const;

    cTarget mTarget{*this};
    cSecond mSecond{*this};
    bool mbInitialized = false;
    // The view inside the region view window, while the window is there.
    cKWRefPtr<cVYRWinRegionView> mpRegionViewWindow;
    cVYRRegionView* mpRegionView = nullptr;
    cKWRefPtr<cIPXWinKeyAccelerator> mpKeyAccelerator;
    cKWRefPtr<cIVYRAnimationTickManager> mpTicks;
    cKWRefPtr<cVYRRegionFlatTerrain> mpFlatTerrain;
    cKWRefPtr<cIKWGraphicSystem> mpGraphicSystem;
    cKWRefPtr<cVYRViewProjection> mpProjection;
    cKWRefPtr<cVYRCameraControl> mpCamera;
    cKWRefPtr<cVYR3DRender> mpRender;
    cKWRefPtr<cVYREffectsManager> mpEffects;
    cKWRefPtr<cIVYREffect> mpRegionEffect;
    cKWRefPtr<cVYRWin3DHost> mp3DHost;
    cKWRefPtr<cVYRWinRegionPan> mpPan;
    cKWRefPtr<cVYRWinRegionDrift> mpDrift;
    std::vector<sVYRTileRecord> mTiles;
    sVYRDefaultTileImages mDefaults;
    VYRImageMaker mMakeImage;
    cIKWImageIO* mpImageIO = nullptr;
    sVYRPanTuning mPanTuning;
    Float32 mCommandedSpeed[2] = {0.0f, 0.0f};
    Float32 mViewCentre[2] = {0.0f, 0.0f};
    sVYRIntRect mScrollBounds;
    Sint32 mScrollMargin[2] = {150, 150};
    Uint8 mHighlightValue[2] = {0x80, 0x40};
    Sint32 mCurrentRegion = 0;
    Uint32 mBorderColour = kVYRRegionViewBorderColour;
    Uint32 mHighlightColour = kVYRRegionViewHighlightColour;
    Sint32 mMouseCountdown = 0;
    std::vector<sVYRUnreadableCityFile> mUnreadableCities;
    bool mbRestoreViewPosition = false;
    bool mbTileSelected = false;
    Sint32 mInfoMode = 1;
    Sint32 mIconMode = 0;
    Uint8 mOverlaySwitch = 0;
    Sint32 mOpenTab = -1;
    Uint32 mDoubleClickMs = 0;
    Uint32 mLastClickMs = 0;
    std::function<Uint32()> mClock;
};
