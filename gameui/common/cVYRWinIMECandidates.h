#pragma once

#include "ui/ime/KWWinIMECandidates.h"

// The game's look of the input method's candidate list: the toolkit's numbered list on the
// game's panel picture, in the panel's blue-grey with white text, numbered 1 to 9 again and
// again, sized for at most nine rows and kept inside its parent. It answers the list's interface
// itself, so that the input-method proxy drives this look.
class cVYRWinIMECandidates : public KWWinIMECandidates
{
public:
    // For the game's class director, under the toolkit's class id.
    static cIKWUnknown* Create();
    cVYRWinIMECandidates() = default;
    cVYRWinIMECandidates(cIKWWinMgr* manager, cKWKeyboardState* context)
        : KWWinIMECandidates(manager, context)
    {
    }

    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;

    IKWWinIMECandidates* GetGameCandidates() { return &mPart; }
    // Shows the record's candidates and sizes the window for them.
    void DisplayCandidates(const KWIMECandidateList* list);
    Uint32 GetPanelColor() const { return mPanelColor; }
    Uint32 GetTextColor() const { return mTextColor; }

    static constexpr Uint32 kVisibleRows = 9;
    static constexpr Uint32 kPanelImageInstance = 0x144161c0;

protected:
    ~cVYRWinIMECandidates() override = default;

private:
    // The toolkit's interface with the start and the display replaced.
    class cGamePart final : public IKWWinIMECandidates
    {
    public:
        explicit cGamePart(cVYRWinIMECandidates& window) : mWindow(window) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mWindow.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mWindow.AddRef(); }
        Uint32 Release() override { return mWindow.Release(); }
        cIKWWin* GetWindow() override { return &mWindow; }
        bool Init() override { return mWindow.Init(); }
        bool Shutdown() override { return mWindow.Shutdown(); }
        cIKWFont* GetFontStyle() override { return Base()->GetFontStyle(); }
        void SetFontStyle(cIKWFont* font) override { Base()->SetFontStyle(font); }
        bool GetColor(Uint32 index, Uint32& native) override
        {
            return Base()->GetColor(index, native);
        }
        bool SetColor(Uint32 index, Uint32 native) override
        {
            return Base()->SetColor(index, native);
        }
        void AddFlags(Uint32 mask) override { Base()->AddFlags(mask); }
        void SetFlags(Uint32 flags) override { Base()->SetFlags(flags); }
        void RemoveFlags(Uint32 mask) override { Base()->RemoveFlags(mask); }
        bool HasFlags(Uint32 mask) override { return Base()->HasFlags(mask); }
        Uint32 GetFlags() override { return Base()->GetFlags(); }
        void OnCandidatesUpdated(const KWIMECandidateList* list) override
        {
            UpdateCandidates(list);
        }
        void OnCandidatesOther(const KWIMECandidateList* list) override { UpdateCandidates(list); }
        void UpdateCandidates(const KWIMECandidateList* list) override
        {
            mWindow.DisplayCandidates(list);
        }

    private:
        IKWWinIMECandidates* Base() { return mWindow.GetCandidates(); }
        cVYRWinIMECandidates& mWindow;
    };

    cGamePart mPart{*this};
    Uint32 mPanelColor = 0;
    Uint32 mTextColor = 0;
};
