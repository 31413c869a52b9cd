#pragma once

#include "framework/cIKWMessageTarget.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/tools/VYRPylonDrag.h"
#include "util/cKWRefPtr.h"
#include "util/cPXTimer.h"

class cIKWMessage;
class cIVYRMyPell;
class cIVYRMyPellSubject;
class cIVYRPylonOccupant;
class cVYRMyPellGuideFilter;

// The tool with which the player guides the avatars: a click on an avatar's pylon selects the
// avatar and picks the pylon up, the next click sets it down where the avatar is to go, and a
// double click on it lets the camera follow the avatar. It stays on the view until its avatar is
// gone.
class cVYRMyPellGuideTool final : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kToolId = 0xebab04a9;
    static constexpr Uint32 kIdleCursor = 0x2bac4970;
    static constexpr Uint32 kPylonCursor = 0x13b138d0;
    static constexpr Uint32 kViewCursor = 0x49d02c4d;
    // A control of this id may cover the tool without the tool giving up its state.
    static constexpr Uint32 kKeepsStateControlId = 0x48e2a1f8;
    static constexpr Uint32 kDoubleClickTime = kVYRPylonDoubleClickTime;
    // Pylon display states and modes that the tool sets.
    static constexpr Uint32 kPylonNormal = 1;
    static constexpr Uint32 kPylonHighlighted = 3;
    static constexpr Uint32 kPylonModeBlocked = 1;
    static constexpr Uint32 kPylonModeOnLand = 3;

    explicit cVYRMyPellGuideTool(cIVYRMyPellSubject* avatar);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    // A new avatar lets the one before check its pylon; always true.
    bool SetAvatar(cIVYRMyPellSubject* avatar);

    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    // Keys leave the tool alone: it is not for Escape to remove.
    bool OnKeyDown(Uint32, Uint32) override { return false; }
    bool DoMessage(cIKWMessage* message);

    cIKWMessageTarget* AsTarget() { return &mTarget; }
    // Without a reference.
    cIVYRMyPellSubject* GetAvatar() const { return mpAvatar.get(); }
    cIVYRPylonOccupant* GetHighlightedPylon() const { return mpHighlighted.get(); }
    Sint32 GetPickOffsetX() const { return mPickOffset[0]; }
    Sint32 GetPickOffsetY() const { return mPickOffset[1]; }
    cPXTimer& ClickTimer() { return mClickTimer; }

private:
    ~cVYRMyPellGuideTool() override;

    class cTarget final : public cIKWMessageTarget
    {
    public:
        explicit cTarget(cVYRMyPellGuideTool& tool) : mTool(tool) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mTool.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mTool.AddRef(); }
        Uint32 Release() override { return mTool.Release(); }
        bool DoMessage(cIKWMessage* message) override { return mTool.DoMessage(message); }

    private:
        cVYRMyPellGuideTool& mTool;
    };

    // Whether this click follows the last one closely enough to make a double click.
    bool _TakeClick();
    // The ground point under the screen point at the terrain's height.
    bool _GroundUnder(Sint32 x, Sint32 y, Float32 (&point)[3]) const;
    // The pylon of an avatar under the screen point, with its owner; false without one.
    bool _PickPylon(Sint32 x, Sint32 y, cKWRefPtr<cIVYRPylonOccupant>& pylon,
                    cKWRefPtr<cIVYRMyPellSubject>& owner);
    void _ClearHighlight();
    // A pylon being set down goes back where it was picked up.
    void _PutBack();
    void _PostFollow(bool follow) const;
    cIVYRPylonOccupant* _Pylon() const;

    cTarget mTarget{*this};
    Sint32 mPickOffset[2] = {0, 0};
    cPXTimer mClickTimer;
    Uint32 mIdleCursor = 0;
    cKWRefPtr<cIVYRPylonOccupant> mpHighlighted;
    cKWRefPtr<cVYRMyPellGuideFilter> mpFilter;
    cKWRefPtr<cIVYRMyPellSubject> mpAvatar;
    Float32 mStoredPosition[3] = {0.0f, 0.0f, 0.0f};
    Uint32 mStoredMode = 0;
};
