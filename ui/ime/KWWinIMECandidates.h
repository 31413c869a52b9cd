/*
 * Declares the candidate popup and the interface object inside it. The window owns all the state,
 * and the nested cPart reaches it through mWindow, so callers of the interface and the window's
 * own Init and message handling work on the same font, colours and grid.
 */
#pragma once

#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/ime/KWWinIMEPart.h"
#include "ui/ime/cIKWWinIMECandidates.h"
#include "ui/window/KWWinGen.h"
#include "util/cKWRefPtr.h"

// A generic window without title bar holding a two-column grid of the candidates, number and
// text, kept inside its parent. Typed characters go on to the control that had the focus when
// it opened.
class KWWinIMECandidates : public KWWinGen
{
public:
    static cIKWUnknown* Create();
    KWWinIMECandidates() = default;
    KWWinIMECandidates(cIKWWinMgr* manager, cKWKeyboardState* context)
        : KWWinGen(manager, context)
    {
    }

    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;

    IKWWinIMECandidates* GetCandidates() { return &mPart; }
    // Null before Init, after Shutdown, and when the grid could not be allocated.
    cIKWWinGrid* GetGrid() const { return mpGrid.get(); }

protected:
    // Not public, so outside code cannot delete the window directly.
    ~KWWinIMECandidates() override;

private:
    class cPart final : public cKWWinIMEPartOf<IKWWinIMECandidates, KWWinIMECandidates>
    {
    public:
        using cKWWinIMEPartOf::cKWWinIMEPartOf;
        cIKWFont* GetFontStyle() override { return mWindow.mpFont.get(); }
        void SetFontStyle(cIKWFont* font) override { mWindow.mpFont = font; }
        bool GetColor(Uint32 index, Uint32& native) override;
        bool SetColor(Uint32 index, Uint32 native) override;
        // SetFlags runs if even one bit of mask is missing: flags 1 with mask 3 become 3.
        void AddFlags(Uint32 mask) override
        {
            if ((mWindow.mFlags & mask) != mask)
                SetFlags(mWindow.mFlags | mask);
        }
        void SetFlags(Uint32 flags) override { mWindow.mFlags = flags; }
        void RemoveFlags(Uint32 mask) override
        {
            if (mWindow.mFlags & mask)
                SetFlags(mWindow.mFlags & ~mask);
        }
        // True if at least one bit of mask is set, not necessarily all: flags 1 with mask 3 give
        // true.
        bool HasFlags(Uint32 mask) override { return (mWindow.mFlags & mask) != 0; }
        Uint32 GetFlags() override { return mWindow.mFlags; }
        // Both notifications carry a full list and lead to the same rebuild.
        void OnCandidatesUpdated(const KWIMECandidateList* list) override { UpdateCandidates(list); }
        void OnCandidatesOther(const KWIMECandidateList* list) override { UpdateCandidates(list); }
        void UpdateCandidates(const KWIMECandidateList* list) override;
    };

    void _Register(bool add);

    cPart mPart{*this};
    // True from the end of Init until Shutdown begins.
    bool mbStarted = false;
    Uint32 mFlags = 0;
    Uint32 mColors[6] = {};
    // Marks the entries of mColors that were set by a caller, which Init must not overwrite.
    bool mbColorsSet[6] = {};
    cKWRefPtr<cIKWWin> mpFocus;
    cKWRefPtr<cIKWWinGrid> mpGrid;
    cKWRefPtr<cIKWFont> mpFont;
};
