#pragma once

#include "resdb/cVYRLocalizedString.h"
#include "util/KWRect.h"
#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIKWLuaState;
class cIKWWin;
class cIVYREffect;

constexpr Uint32 kVYRTutorialTaskIID = 0x8a09f5f5;
constexpr Uint32 kVYRTutorialTaskCID = 0xaa388261;

// A localized text named by a tutorial script's "text@<number>" reference.
class cVYRTutorialText : public cVYRLocalizedString
{
public:
    static constexpr Uint32 kType = 0x2026960b;
    static constexpr Uint32 kGroup = 0xca554b03;

    using cVYRLocalizedString::operator=;

    void SetKeyFromText(const char* text, Uint32 length);
    void SetKeyFromText(const char* text);
    // Sets the reference and loads it; a text that is missing shows the reference, marked.
    void LoadReference(const char* reference);
};

// What the player must do in one step of a tutorial: one entry of the scripts' tutorialtasks.
class cVYRTutorialTask final : public cIKWUnknown
{
public:
    // One cell of a line the player must build, and whether a piece covers it yet.
    struct sCell
    {
        Sint32 x;
        Sint32 z;
        bool covered;
    };
    static constexpr const char* kDefaultDecal = "selection_yellow";

    cVYRTutorialTask();
    ~cVYRTutorialTask() override;
    cVYRTutorialTask(const cVYRTutorialTask&) = delete;
    cVYRTutorialTask& operator=(const cVYRTutorialTask&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Reads element index (1-based) of tutorialtasks; always true.
    bool Load(cIKWLuaState* state, Uint32 index);
    bool IsValid() const { return true; }
    const KWRect& GetGivenRect() const { return mGivenRect; }
    const KWRect& GetRect() const { return mRect; }
    Uint32 GetReserved() const { return 0; }
    bool IsTargetID(Uint32 windowId) const;
    const cVYRTutorialText& GetInstructionText() const { return mInstruction; }
    const cVYRTutorialText& GetTryAgainText() const { return mTryAgain; }
    const cVYRTutorialText& GetCongratulationText() const { return mCongratulation; }
    Uint32 GetTargetGuid() const { return mTargetGuid; }
    bool Accepts(Uint32) const { return true; }
    bool BeginTask();
    // Shows the highlight again for the actions that draw a line or an area.
    void HighlightArea();
    bool EndTask();
    bool ShowHighlight(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);
    Sint32 GetExtraData() const { return mExtraData; }
    Uint32 GetFirstTargetID() const { return mTargetIds.empty() ? 0 : mTargetIds.front(); }
    Sint32 GetAction() const { return mAction; }
    bool IsTargetGuid(Uint32 id) const { return mTargetGuid != 0 && mTargetGuid == id; }
    Sint32 GetZoomLevel() const { return mZoomLevel; }
    Sint32 GetWindowOffsetX() const { return mWindowOffsetX; }
    Sint32 GetWindowOffsetY() const { return mWindowOffsetY; }
    bool IsEdgeScrollAllowed() const { return !mbNoEdgeScroll; }
    bool IgniteBuildingInRect(const KWRect& rect);
    // Enables every target window under the root and answers the first one shown, or null.
    cIKWWin* FindTargetWindow(cIKWWin* root) const;
    // Marks the cell of a line covered; true once every cell is. Other actions: true.
    bool CoverCell(Sint32 x, Sint32 z);

    bool IsBegun() const { return mbBegun; }
    Sint32 GetCameraX() const { return mCameraX; }
    Sint32 GetCameraZ() const { return mCameraZ; }
    bool IsVertical() const { return mbVertical; }
    bool GetCitySituations() const { return mbCitySituations; }
    const cPXString& GetDecalName() const { return mDecalName; }
    const std::vector<Uint32>& GetTargetIds() const { return mTargetIds; }
    const std::vector<std::vector<sCell>>& GetCoverageRows() const { return mRows; }
    Uint32 GetTaskIndex() const { return mTaskIndex; }

private:
    bool _ReadFields(cIKWLuaState* state, int table);
    void _BuildCoverageRows();

    Uint32 mRefCount = 0;
    cVYRTutorialText mInstruction;
    cVYRTutorialText mTryAgain;
    cVYRTutorialText mCongratulation;
    std::vector<std::vector<sCell>> mRows;
    Uint32 mTaskIndex = 0;
    bool mbReading = false;
    cIKWLuaState* mpState = nullptr;
    cPXString mDecalName;
    bool mbBegun = false;
    Sint32 mAction = 0;
    KWRect mGivenRect{-1, -1, -1, -1};
    KWRect mRect{-1, -1, -1, -1};
    bool mbCitySituations = false;
    bool mbSavedCitySituations = false;
    Sint32 mCameraX = 0;
    Sint32 mCameraZ = 0;
    Sint32 mWindowOffsetX = 0;
    Sint32 mWindowOffsetY = 0;
    Sint32 mExtraData = 0;
    cKWRefPtr<cIVYREffect> mpHighlight;
    std::vector<Uint32> mTargetIds;
    Uint32 mTargetGuid = 0;
    bool mbVertical = false;
    Sint32 mZoomLevel = 0;
    bool mbNoEdgeScroll = false;
};
