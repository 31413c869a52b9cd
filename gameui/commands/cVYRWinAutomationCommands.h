#pragma once

#include "gameui/commands/cVYRScriptCommandSet.h"
#include "util/cPXTimer.h"

#include <string_view>

class cIKWCanvas;
class cIKWMessageServer;
class cIKWWin;
class cIKWWinMgr;

// The commands with which scripts drive the interface as a player would: the cursor, windows,
// buttons, texts, list selections, message boxes, the switch of the real input and synthetic
// keyboard and mouse events. Synthetic input travels through the default message server as the
// canvas sends real input, so windows see it as they see the devices.
class cVYRWinAutomationCommands final : public cVYRScriptCommandSet
{
public:
    static constexpr Float32 kMinimumSpeed = 4.0f;

    cVYRWinAutomationCommands();

    // Event kinds and actions of GenerateInputEvent.
    enum eKind : Uint32
    {
        kKindNone,
        kKindKey,
        kKindCursorKey,
        kKindChar,
        kKindCursorMove,
        kKindCursorWheel
    };
    enum eAction : Uint32
    {
        kActionNone,
        kActionStroke,
        kActionUp,
        kActionDown,
        kActionMove
    };
    static constexpr Uint32 kMaskShift = 1;
    static constexpr Uint32 kMaskControl = 2;
    static constexpr Uint32 kMaskAlt = 4;

    // Moves the cursor toward (x, y) at speed pixels per second: with wait until it arrives,
    // without one step at a time (1 until the step that arrives).
    Sint32 MoveCursorTo(Sint32 x, Sint32 y, Float32 speed, bool wait);
    // Requests nest; an opening request (enable false) hides the cursor and turns cursor moves
    // into synthetic input until the matching closing request.
    void SetUserInputEnabled(bool enable, bool keyboard, bool pointer);
    void GenerateInputEvent(Uint32 kind, Uint32 action, Sint32 code, Sint32 code2, Uint32 mask);
    Sint32 GetInputEnableDepth() const { return mInputEnableDepth; }

    // The virtual-key code of a key name; 0 for a name it does not know or a number beyond
    // 32 bits.
    static Uint32 KeyNameToCode(std::string_view name);

protected:
    void DoCommand(Uint32 commandId, const cKWCommandParameters* input,
                   cKWCommandParameters* output) override;
    void OnRegister() override;
    void OnUnregister() override;

private:
    // The window that arguments 0 (window id) and 1 (parent id) name, or null.
    cIKWWin* _FindTargetWindow(const cKWCommandParameters* input) const;
    void _SetCursorPosition(Sint32 x, Sint32 y);
    // One 50 ms wait of a paced move.
    void _WaitStep();
    void _SetGraphicsCursorHidden(bool hidden);
    void _SendKey(Uint32 type, Sint32 code, Uint32 mask);
    void _SendMouse(Uint32 type, Sint32 x, Sint32 y, Uint32 mask, Sint32 extra);
    void _SendChar(Sint32 unit, Uint32 mask);
    void _CursorPoint(Sint32& x, Sint32& y) const;

    cKWRefPtr<cIKWWinMgr> mpWindowManager;
    cKWRefPtr<cIKWWin> mpRootWindow;
    cKWRefPtr<cIKWCanvas> mpCanvas;
    // Where synthetic input goes: the default message server, to every target of real input.
    cKWRefPtr<cIKWMessageServer> mpInputTarget;
    cPXTimer mMoveTimer{cPXTimer::kMilliseconds};
    Sint32 mInputEnableDepth = 0;
    // Where synthetic moves put the cursor, and whether the synthetic left button is held.
    bool mbSyntheticPoint = false;
    Sint32 mSyntheticX = 0;
    Sint32 mSyntheticY = 0;
    bool mbSyntheticButtonDown = false;
};
