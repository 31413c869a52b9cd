#pragma once

#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/window/KWWin.h"

#include <vector>

class cIKWFont;
class cIKWWinText;

// Mutually exclusive options, each a child radio button under the option's id, with an optional
// title text mirroring the group's caption. The group hands its fonts and colours to the title
// and the buttons and enables them with itself.
class KWWinOptGrp : public KWWin
{
public:
    // As its group interface, with a count of 0.
    static cIKWUnknown* Create();
    KWWinOptGrp();
    KWWinOptGrp(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    Uint32 SetFlag(Uint32 mask, bool on) override;
    void SetCaption(const cIKWString& text) override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnNotification(Uint32 code, Uint32 sender) override;

    cIKWWinOptGrp* GetOptGrpInterface() { return &mPart; }
    // Places the title and, for the automatic fill, the buttons in columns.
    void LayoutOptions(Sint32 width, Sint32 height);

protected:
    ~KWWinOptGrp() override;

private:
    class cGroupPart final : public cIKWWinOptGrp
    {
    public:
        explicit cGroupPart(KWWinOptGrp& group) : mGroup(group) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mGroup.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mGroup.AddRef(); }
        Uint32 Release() override { return mGroup.Release(); }

        cIKWWin* GetWindow() override { return &mGroup; }
        bool GetStyleFlag(Uint32 mask) override { return (mGroup.mStyle & mask) != 0; }
        bool SetStyleFlag(Uint32 mask, bool on) override;
        bool SetGutters(Sint32 x, Sint32 y) override;
        bool GetGutters(Uint32& x, Uint32& y) override;
        bool SetLabelFontStyle(cIKWFont* font) override;
        bool SetButtonFontStyle(cIKWFont* font) override;
        bool SetFontColor(Sint32 index, Uint32 color) override;
        bool GetFontColor(Sint32 index, Uint32& color) override;
        bool ResetFontColorToFont(Sint32 index) override;
        Uint32 GetSelection() override { return mGroup.mSelection; }
        bool SetSelection(Uint32 id) override;
        bool AddOption(Uint32 id, const cIKWString& caption, Uint32 extra, cIKWBitmap* image,
                       const KWRect* imageRect) override;
        bool RemoveOption(Uint32 id) override;
        bool OptionMoveTo(Uint32 id, Sint32 x, Sint32 y) override;
        bool OptionSetSize(Uint32 id, Sint32 width, Sint32 height) override;
        bool GetOption(Uint32 id, cIKWWinBtn*& out) override;
        bool SetBackgroundImage(cIKWBitmap* image) override;
        bool SetOutlineColors(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom) override;
        bool GetOutlineColors(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) override;
        bool SetTag(Uint32 tag) override;
        bool AutoFit() override;
        bool PlaceholderA(Uint32) override { return false; }
        bool PlaceholderB(Uint32) override { return false; }
        bool GetSizeLimits(KWRect& out) override;
        bool SetAutoFill(Sint32 type, Sint32 size) override;
        bool GetAutoFill(Sint32& type, Sint32& size) override;

    private:
        KWWinOptGrp& mGroup;
    };

    // The child buttons, front to back, each with a reference.
    std::vector<cKWRefPtr<cIKWWinBtn>> _Buttons();
    cKWRefPtr<cIKWWinText> _Title();
    // The builder's check-button style, or its default one, when none is set; false when none
    // can be had. Colours still unset take the style's own.
    bool _EnsureLabelFont();
    bool _EnsureButtonFont();
    cIKWFont* _BuilderButtonStyle();
    bool _CreateTitle();
    void _UpdateLabelColors();
    void _ApplyLabelColors();
    void _UpdateButtonColors();
    void _ApplyButtonColors();
    void _ApplyButtonColorsTo(cIKWWinBtn& button);

    Uint32 mStyle = 0xb;
    Uint32 mTag = 0;
    Sint32 mAutoFillType = 0;
    Sint32 mAutoFillSize = 128;
    Uint8 mGutterX = 4;
    Uint8 mGutterY = 4;
    // 0xFFRRGGBB: left, top, right, bottom.
    Uint32 mOutlineColors[4] = {};
    Uint32 mSelection = 0;
    cKWRefPtr<cIKWBitmap> mBackImage;
    cKWRefPtr<cIKWFont> mLabelFont;
    cKWRefPtr<cIKWFont> mButtonFont;
    // Display colours: label normal and disabled, button normal, hilited and disabled.
    Uint32 mFontColors[5] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
    cGroupPart mPart{*this};
};
