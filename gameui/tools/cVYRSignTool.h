#pragma once

#include "framework/cIKWWinMsgTarget.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/tools/cVYRSignText.h"
#include "util/cPXString.h"

class cIKWClipboardService;
class cIKWTickMessageServer;
class cIVYRSignpostOccupant;
struct KWTickMessage;

constexpr Uint32 kVYRSignToolID = 0x8b4ce5a0;

// Plants signposts where the player clicks and takes their typed text; picks up, drags and
// deletes existing ones. While a text is typed the tool tells the input-method code where it is
// on screen.
class cVYRSignTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kCursorId = 0x6b72fecf;
    static constexpr Uint32 kSoundPlanted = 0x2c16da29;
    static constexpr Uint32 kSoundPickedUp = 0x2c16da45;
    static constexpr Uint32 kKeyDelete = 0x2e;
    static constexpr Uint32 kKeyV = 0x56;
    enum eState : Uint32
    {
        kStateIdle = 0,
        kStatePressed = 1,
        kStateDragging = 2,
        kStateEditing = 3,
    };

    cVYRSignTool();

    // Also the input-method listener under kKWWinMsgTargetIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnChar(Uint8 byte) override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // Answers where the text goes; false so that other listeners still see the record.
    bool DoTextCursorMessage(KWTickMessage* record);

    Uint32 GetState() const { return mState; }
    // Without a new reference; null when none.
    cIVYRSignpostOccupant* GetCurrentSign() const { return mpCurrent.get(); }
    const cPXString& GetEditText() const { return mText.GetText(); }
    const cPXString& GetPendingBytes() const { return mText.GetPending(); }

protected:
    ~cVYRSignTool() override;

private:
    class cTextCursorTarget final : public cIKWWinMsgTarget
    {
    public:
        explicit cTextCursorTarget(cVYRSignTool& tool) : mTool(tool) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mTool.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mTool.AddRef(); }
        Uint32 Release() override { return mTool.Release(); }
        bool DoMessage(KWTickMessage* record) override { return mTool.DoTextCursorMessage(record); }

    private:
        cVYRSignTool& mTool;
    };

    void _SetCurrentSign(cIVYRSignpostOccupant* sign);
    // The edit text to the sign.
    void _ShowText();
    Float32 _GetGroundHeight(Float32 x, Float32 z) const;
    // The signpost under the pixel, with a reference; null when none.
    cKWRefPtr<cIVYRSignpostOccupant> _PickSign(Sint32 x, Sint32 y) const;
    void _RemoveSign(cIVYRSignpostOccupant* sign);

    cTextCursorTarget mTextCursorTarget{*this};
    Uint32 mState = kStateIdle;
    cKWRefPtr<cIVYRSignpostOccupant> mpCurrent;
    Sint32 mDragOffset[2] = {0, 0};
    cVYRSignText mText;
    cPXString mSavedText;
    cKWRefPtr<cIKWClipboardService> mpClipboard;
    cKWRefPtr<cIKWTickMessageServer> mpNotifications;
};
