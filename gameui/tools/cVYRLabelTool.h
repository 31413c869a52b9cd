#pragma once

#include "gameui/cVYRViewInputControl.h"
#include "ui/window/cIKWWinMsgFilter.h"

class cIKWWin;
class cIKWWinMgr;
class cIKWWinTextEdit;
class cIVYRTextDecalOccupant;

constexpr Uint32 kVYRLabelToolID = 0x8b3ce416;

// Lays text labels on the ground, picks them up, drags them, edits their text in a small modal
// dialog, deletes and turns them. A label on a road, rail, street, avenue or one-way road snaps
// to the piece, turns along it and shows yellow; on open land it is green, on water blue.
class cVYRLabelTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kCursorId = 0xeb72fef4;
    static constexpr Uint32 kSoundPickedUp = 0x2c16da45;
    static constexpr Uint32 kSoundDropped = 0x2c16da29;
    static constexpr Float32 kCurrentAlpha = 0.7f;
    static constexpr Float32 kRestAlpha = 0.5f;
    static constexpr Uint32 kDialogGroup = 0x96a006b0;
    static constexpr Uint32 kDialogInstance = 0x6b704690;
    static constexpr Uint32 kDialogID = 0x8a8dfcf5;
    static constexpr Uint32 kTextFieldID = 0xaa4149bf;
    static constexpr Uint32 kMaxTextLength = 32;
    static constexpr Uint32 kButtonOK = 0x8a8dfd4e;
    static constexpr Uint32 kButtonDelete = 0x8a8dfd4a;
    static constexpr Uint32 kButtonCancel = 0x6ba18178;
    static constexpr Uint32 kKeyDelete = 0x2e;
    enum eState : Uint32
    {
        kStateIdle = 0,
        kStatePressed = 1,
        kStateDragging = 2,
    };
    // Sides of a network piece in the order of its side words, lowest byte first.
    enum eSide : Uint32
    {
        kSideMinusX = 0,
        kSideMinusZ = 1,
        kSidePlusX = 2,
        kSidePlusZ = 3,
    };

    cVYRLabelTool();

    bool Init() override;
    bool Shutdown() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // Runs the text dialog over the label; false when the label is to go (an empty OK, or
    // delete). A dialog that cannot be built keeps the label as it is.
    bool EditLabelText(cIVYRTextDecalOccupant* label);
    // Colour, size, snapped position and orientation of the label at the point.
    void PlaceLabel(const Float32 (&point)[3], cIVYRTextDecalOccupant* label);

    // Orientation and offset from the cell centre on a road piece, by the low three bits of
    // each side's byte of its side word.
    static void SnapByRoadSides(const Uint8 (&sides)[4], Uint32& orientation, Sint32 (&offset)[2]);
    // The same on an avenue, by each side's byte of the avenue's side word.
    static void SnapByAvenueSides(const Uint8 (&sides)[4], Uint32& orientation,
                                  Sint32 (&offset)[2]);
    // The turn of Home (true) or End (false) from the orientation.
    static Uint32 TurnedOrientation(Uint32 orientation, bool home);

    Uint32 GetState() const { return mState; }
    Uint32 GetOrientation() const { return mOrientation; }
    // Without a new reference; null when none.
    cIVYRTextDecalOccupant* GetCurrentLabel() const { return mpCurrent.get(); }

protected:
    ~cVYRLabelTool() override;

private:
    class cDialogFilter final : public cIKWWinMsgFilter
    {
    public:
        explicit cDialogFilter(cVYRLabelTool& tool) : mTool(tool) {}
        bool QueryInterface(Uint32, void**) override { return false; }
        Uint32 AddRef() override { return mTool.AddRef(); }
        Uint32 Release() override { return mTool.Release(); }
        bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override
        {
            return mTool._FilterDialogMsg(window, msg);
        }

    private:
        cVYRLabelTool& mTool;
    };

    bool _FilterDialogMsg(cIKWWin* window, const KWWinMsg& msg);
    cKWRefPtr<cIVYRTextDecalOccupant> _PickLabel(const Float32 (&point)[3]) const;
    void _SetCurrent(cIVYRTextDecalOccupant* label);
    void _Remove(cIVYRTextDecalOccupant* label);
    void _SnapToRoad(Float32 (&point)[3], Uint32& orientation) const;
    void _SnapToAvenue(Float32 (&point)[3], Uint32& orientation) const;
    bool _PickGround(Sint32 x, Sint32 y, Float32 (&point)[3]) const;
    cIKWWinMgr* _Windows() const;

    cDialogFilter mDialogFilter{*this};
    Uint32 mState = kStateIdle;
    cKWRefPtr<cIVYRTextDecalOccupant> mpCurrent;
    Uint32 mOrientation = 1;
    // While the dialog runs.
    cIKWWin* mpDialog = nullptr;
    cKWRefPtr<cIKWWinTextEdit> mpField;
};
