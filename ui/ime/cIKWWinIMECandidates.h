/*
 * Declares the interface through which the candidate window is given its font, colours and flags
 * and is fed the candidate list. Whoever holds it reaches the actual window through GetWindow,
 * since this interface is not itself a cIKWWin.
 */
#pragma once

#include "util/cIKWUnknown.h"

class cIKWFont;
class cIKWWin;
struct KWIMECandidateList;

constexpr Uint32 kKWWinIMECandidatesClassID = 0x2ac45173;
constexpr Uint32 kKWWinIMECandidatesIID = 0x2ac44a93;
constexpr Uint32 kKWWinIDIMECandidates = 0x0ac57ed7;

// The numbered list of the input method's conversion candidates.
class IKWWinIMECandidates : public cIKWUnknown
{
public:
    // The proxy adds this window to the main window and later passes it on for destruction.
    virtual cIKWWin* GetWindow() = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual cIKWFont* GetFontStyle() = 0;
    // Used by the next update.
    virtual void SetFontStyle(cIKWFont* font) = 0;
    // Indices 0..5, used at the next Init.
    virtual bool GetColor(Uint32 index, Uint32& native) = 0;
    virtual bool SetColor(Uint32 index, Uint32 native) = 0;
    virtual void AddFlags(Uint32 mask) = 0;
    virtual void SetFlags(Uint32 flags) = 0;
    virtual void RemoveFlags(Uint32 mask) = 0;
    virtual bool HasFlags(Uint32 mask) = 0;
    virtual Uint32 GetFlags() = 0;
    virtual void OnCandidatesUpdated(const KWIMECandidateList* list) = 0;
    virtual void OnCandidatesOther(const KWIMECandidateList* list) = 0;
    virtual void UpdateCandidates(const KWIMECandidateList* list) = 0;
};
