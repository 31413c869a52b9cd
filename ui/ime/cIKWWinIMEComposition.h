#pragma once

#include "util/cIKWUnknown.h"

class cIKWFont;
class cIKWString;
class cIKWWin;
struct KWIMECompositionState;

constexpr Uint32 kKWWinIMECompositionClassID = 0x2ac45170;
constexpr Uint32 kKWWinIMECompositionIID = 0x2ac44a90;
constexpr Uint32 kKWWinIDIMEComposition = 0x0ac57ece;
// The language manager's code of Korean, whose compositions are shown highlighted instead of
// underlined.
constexpr Uint32 kKWIMELanguageKorean = 0x14;

// The window that shows the text being composed in place, over the focused text control.
class IKWWinIMEComposition : public cIKWUnknown
{
public:
    virtual cIKWWin* GetWindow() = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual cIKWFont* GetFontStyle() = 0;
    virtual void SetFontStyle(cIKWFont* font) = 0;
    // Indices 0..7: the text edit's colours, 6 the caret and 7 the highlight.
    virtual bool GetColorNative(Uint32 index, Uint32& native) = 0;
    virtual bool SetColorNative(Uint32 index, Uint32 native) = 0;
    virtual bool GetCaretColorNative(Uint32& native) = 0;
    virtual bool SetCaretColorNative(Uint32 native) = 0;
    virtual bool GetCaretPeriod(Uint32& milliseconds) = 0;
    // Clamped to 250..10000.
    virtual bool SetCaretPeriod(Uint32 milliseconds) = 0;
    virtual void GetOutline(bool& on, Uint32& native) = 0;
    virtual void SetOutline(bool on, Uint32 native) = 0;
    virtual Sint32 GetGutterX() = 0;
    virtual void SetGutterX(Sint32 gutter) = 0;
    virtual Sint32 GetGutterY() = 0;
    virtual void SetGutterY(Sint32 gutter) = 0;
    virtual bool AutoFit() = 0;
    virtual void CopyText(char* dest, Uint32& count) = 0;
    virtual void GetText(cIKWString& out) = 0;
    virtual const char* GetTextData() = 0;
    virtual Uint32 GetTextLength() = 0;
    // The window's own flag word; bit 0 stands for the outline.
    virtual void AddFlags(Uint32 mask) = 0;
    virtual void SetFlags(Uint32 flags) = 0;
    virtual void RemoveFlags(Uint32 mask) = 0;
    virtual bool HasFlags(Uint32 mask) = 0;
    virtual Uint32 GetFlags() = 0;
    virtual void Layout() = 0;
    virtual void ApplyColors() = 0;
    virtual void SetCompositionText(const KWIMECompositionState* state) = 0;
    virtual void SetCompositionCursor(const KWIMECompositionState* state) = 0;
};
