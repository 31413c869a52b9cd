// A dialog written as a layout script, built through the class registry by the layout service
// and the window builder, and drawn by the window manager onto the screen bitmap.
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/LayoutScripts.h"
#include "tests/ui/RealLayoutControls.h"
#include "tests/ui/WinMgrSupport.h"

#include "gfx/2d/cKW2DGraphicsService.h"
#include "gfx/2d/cKWTextRenderer.h"
#include "ui/cIKWGlyphRenderer.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinLineInput.h"
#include "ui/controls/KWWinListBox.h"
#include "ui/controls/KWWinSpinner.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/fonts/cKWFont.h"
#include "ui/fonts/cKWFontDirector.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kScreenWidth = 240;
constexpr Uint32 kScreenHeight = 160;

// The box around the pixels of the area that differ from the colour; empty when none does.
struct sInk
{
    Sint32 left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left; }
};

class LayoutDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        com.other = [](Uint32 classId, Uint32 iid, void** out)
        {
            return RealControlDirector().GetClassObject(classId, iid, out) ||
                   KWGetCOMDirector()->GetClassObject(classId, iid, out);
        };
        KWGetCOMDirector()->AddDirector(KWGetMarkupCOMDirector());
        KWGetCOMDirector()->AddDirector(KWGetWinLayoutCOMDirector());
        system->format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
        frameWork.AddSystemService(system.get());
        frameWork.AddSystemService(graphics.get());
        graphics->Init();
        ASSERT_TRUE(graphics->CreateContextBitmap(system->screen.AsOutParam(), kScreenWidth,
                                                  kScreenHeight, kKWPixelFormat_X8R8G8B8));
        manager->Init();
        frameWork.AddSystemService(manager.get());
        manager->GetMainWindow()->SetArea(0, 0, kScreenWidth, kScreenHeight);
        frameWork.AddSystemService(builder.get());
        builder->Init();
        font->AddRef();
        font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        font->SetSize(12);
        font->SetEncoding(8);
        ASSERT_TRUE(font->Open());
        for (Uint32 style : {kKWFontStyleDefault, kKWFontStyleButton, kKWFontStyleCheckButton})
            builder->SetFontStyle(style, font);
        frameWork.AddSystemService(layout.get());
        layout->Init();
        layout->SetParentWindow(manager->GetMainWindow());
    }
    void TearDown() override
    {
        document.Reset();
        layout->Shutdown();
        frameWork.RemoveSystemService(layout.get());
        frameWork.RemoveSystemService(builder.get());
        font->Release();
        manager->Shutdown();
        frameWork.RemoveSystemService(manager.get());
        graphics->Shutdown();
        frameWork.RemoveSystemService(graphics.get());
        frameWork.RemoveSystemService(system.get());
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
    }

    void Build(const char* script)
    {
        document.Attach(layout->ParseLayoutText(cPXString(script)));
        ASSERT_TRUE(document);
    }
    void Draw()
    {
        system->screen->Clear(kBackground, nullptr);
        manager->DrawAll();
    }
    Uint32 Pixel(Sint32 x, Sint32 y) const
    {
        return system->screen->GetPixel(Uint32(x), Uint32(y)) & 0xffffff;
    }
    // The box of the pixels inside the area that are not the colour.
    sInk Ink(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom, Uint32 color) const
    {
        sInk ink{right, bottom, left, top};
        for (Sint32 y = top; y < bottom; ++y)
            for (Sint32 x = left; x < right; ++x)
                if (Pixel(x, y) != color)
                {
                    ink.left = std::min(ink.left, x);
                    ink.top = std::min(ink.top, y);
                    ink.right = std::max(ink.right, x + 1);
                    ink.bottom = std::max(ink.bottom, y + 1);
                }
        return ink.right <= ink.left ? sInk{} : ink;
    }
    cIKWWin* Window(Uint32 id) { return document->GetWindowByWindowId(id); }
    // The screen area of the window.
    KWRect Screen(Uint32 id) { return ScreenAreaOf(Window(id)); }

    static constexpr Uint32 kBackground = 0x123456;

    cKWFrameWork frameWork;
    cDrawTestCOM com;
    cKWRefPtr<cControlScreenSystem> system{new cControlScreenSystem};
    cKWRefPtr<cKW2DGraphicsService> graphics{new cKW2DGraphicsService};
    cKWRefPtr<cTestBaseWinMgr> manager{new cTestBaseWinMgr()};
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cKWWinLayoutService> layout{new cKWWinLayoutService()};
    cKWFont* font = new cKWFont;
    cKWRefPtr<cIKWWinLayoutDocument> document;
};

} // namespace

TEST_F(LayoutDrawing, TheDialogOfAScriptIsDrawnWhereItsRecordsPutIt)
{
    Build(LayoutScripts::kSettingsDialog);
    for (Uint32 id = 0x100; id <= 0x105; ++id)
        ASSERT_NE(Window(id), nullptr) << std::hex << id;
    Draw();

    // Nothing is drawn outside the dialog.
    EXPECT_TRUE(Ink(0, 0, kScreenWidth, 10, kBackground).Empty());
    EXPECT_TRUE(Ink(0, 150, kScreenWidth, kScreenHeight, kBackground).Empty());
    EXPECT_TRUE(Ink(0, 0, 20, kScreenHeight, kBackground).Empty());
    EXPECT_TRUE(Ink(220, 0, kScreenWidth, kScreenHeight, kBackground).Empty());
    // The frame is the bevel of the fill colour 200: light on the top and left edges, dark on
    // the bottom and right ones below them, the fill inside.
    const struct
    {
        Sint32 x, y;
        Uint32 rgb;
    } frame[] = {
        {20, 10, 0xffffff},  {219, 10, 0xffffff},  {20, 149, 0xffffff},  {219, 149, 0x909090},
        {120, 10, 0xffffff}, {20, 80, 0xffffff},   {120, 149, 0x909090}, {219, 80, 0x909090},
        {21, 11, 0xc8c8c8},  {218, 148, 0xc8c8c8}, {120, 140, 0xc8c8c8},
    };
    for (const auto& f : frame)
        EXPECT_EQ(Pixel(f.x, f.y), f.rgb) << f.x << "," << f.y;
    // The line input is drawn over the fill at its own place.
    const KWRect input = Screen(0x104);
    EXPECT_EQ(input.left, 30);
    EXPECT_EQ(input.top, 60);
    EXPECT_NE(Pixel((input.left + input.right) / 2, (input.top + input.bottom) / 2), 0xc8c8c8u);
    EXPECT_EQ(Pixel(input.left - 2, (input.top + input.bottom) / 2), 0xc8c8c8u);

    // Each caption lies inside its button, about its middle.
    for (Uint32 id : {0x101u, 0x102u})
    {
        const KWRect button = Screen(id);
        const Uint32 face = Pixel(button.left + 3, (button.top + button.bottom) / 2);
        const sInk caption = Ink(button.left + 3, button.top + 3, button.right - 3,
                                 button.bottom - 3, face);
        ASSERT_FALSE(caption.Empty()) << std::hex << id;
        EXPECT_NEAR((caption.left + caption.right) / 2, (button.left + button.right) / 2, 3);
        EXPECT_NEAR((caption.top + caption.bottom) / 2, (button.top + button.bottom) / 2, 3);
    }
    const KWRect ok = Screen(0x101), cancel = Screen(0x102);
    const sInk okInk = Ink(ok.left + 3, ok.top + 3, ok.right - 3, ok.bottom - 3,
                           Pixel(ok.left + 3, (ok.top + ok.bottom) / 2));
    const sInk cancelInk = Ink(cancel.left + 3, cancel.top + 3, cancel.right - 3,
                               cancel.bottom - 3, Pixel(cancel.left + 3, (cancel.top + cancel.bottom) / 2));
    EXPECT_LT(okInk.right - okInk.left, cancelInk.right - cancelInk.left) << "\"OK\" is the shorter";
}

TEST_F(LayoutDrawing, AMovedDialogIsDrawnAtItsNewPlace)
{
    Build(LayoutScripts::kSettingsDialog);
    Draw();
    const sInk before = Ink(0, 0, kScreenWidth, kScreenHeight, kBackground);
    ASSERT_FALSE(before.Empty());
    Window(0x100)->MoveTo(5, 15);
    Draw();
    const sInk after = Ink(0, 0, kScreenWidth, kScreenHeight, kBackground);
    EXPECT_EQ(after.left, before.left - 15);
    EXPECT_EQ(after.top, before.top + 5);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(Pixel(5, 15), 0xffffffu) << "the frame's corner";
    EXPECT_EQ(Pixel(204, 154), 0x909090u);
    EXPECT_EQ(Pixel(219, 10), kBackground) << "the old corner is bare";
}

// As in the game, the 2D service's text renderer draws the font's glyphs. The dialog and its
// buttons, without a buffer of their own, are drawn in the screen's context with its origin at their corner: their
// captions still lie in their own faces, where the font engine alone puts them.
TEST_F(LayoutDrawing, TheServicesTextRendererKeepsCaptionsInTheirButtons)
{
    const auto before = com.other;
    com.other = [before](Uint32 classId, Uint32 iid, void** out)
    { return before(classId, iid, out) || KWGetFontDirector()->GetClassObject(classId, iid, out); };
    // The font keeps the renderer.
    cIKWGlyphRenderer* renderer = static_cast<cIKWGlyphRenderer*>(cKWTextRenderer::Create());
    ASSERT_NE(renderer, nullptr);
    font->SetGlyphRenderer(renderer);
    Build(LayoutScripts::kSettingsDialog);
    for (Uint32 id : {0x100u, 0x101u, 0x102u})
        Window(id)->SetFlag(kKWWinFlagPixelBuffer, false);
    Draw();
    for (Uint32 id : {0x101u, 0x102u})
    {
        const KWRect button = Screen(id);
        const Uint32 face = Pixel(button.left + 3, (button.top + button.bottom) / 2);
        const sInk caption = Ink(button.left + 3, button.top + 3, button.right - 3,
                                 button.bottom - 3, face);
        ASSERT_FALSE(caption.Empty()) << std::hex << id;
        EXPECT_NEAR((caption.left + caption.right) / 2, (button.left + button.right) / 2, 3);
        EXPECT_NEAR((caption.top + caption.bottom) / 2, (button.top + button.bottom) / 2, 3);
    }
    // Nothing of the captions is drawn again beyond the buttons, inside the dialog's bottom.
    const KWRect cancel = Screen(0x102);
    EXPECT_TRUE(Ink(cancel.right + 1, cancel.top, 218, 148, 0xc8c8c8).Empty());
    document.Reset();
    font->SetGlyphRenderer(nullptr);
}

// The texts of a line input, a text edit, a list box and a spinner drawn in their dialog's
// surface lie in the controls themselves: they lift the context's origin while the font writes,
// as the captions do, or the renderer would move the text by the control's place a second time.
TEST_F(LayoutDrawing, TheServicesTextRendererKeepsFieldAndListTextsInTheirControls)
{
    static cKWCOMDirector edits;
    static const bool registered =
        edits.RegisterClass(kKWWinTextEditCID, KWWinTextEdit::Create) &&
        edits.RegisterClass(kKWWinListBoxCID, KWWinListBox::Create) &&
        edits.RegisterClass(kKWWinSpinnerCID, KWWinSpinner::Create);
    ASSERT_TRUE(registered);
    const auto before = com.other;
    com.other = [before](Uint32 classId, Uint32 iid, void** out)
    {
        return edits.GetClassObject(classId, iid, out) || before(classId, iid, out) ||
               KWGetFontDirector()->GetClassObject(classId, iid, out);
    };
    cIKWGlyphRenderer* renderer = static_cast<cIKWGlyphRenderer*>(cKWTextRenderer::Create());
    ASSERT_NE(renderer, nullptr);
    font->SetGlyphRenderer(renderer);
    Build(R"(<LEGACY clsid=KWWinGen id=0x100 area=(20,10,220,150)
 fillcolor=(200,200,200) fill=yes>
<children>
<LEGACY clsid=KWWinLineInput id=0x104 area=(10,10,190,28) editable=yes
 colorfontnormal=(0,0,128)>
<LEGACY clsid=KWWinTextEdit id=0x106 area=(10,34,190,52) caption="Edited"
 colorfontnormal=(0,0,128)>
<LEGACY clsid=KWWinListBox id=0x107 area=(10,58,190,80)>
<LEGACY clsid=KWWinSpinner id=0x108 area=(10,86,190,104) minmax=(0,90) initvalue=40>
</children>
)");
    for (Uint32 id : {0x100u, 0x104u, 0x106u, 0x107u, 0x108u})
        Window(id)->SetFlag(kKWWinFlagPixelBuffer, false);
    // This fixture's builder is not the cached one the fields take their font from.
    auto* input = dynamic_cast<KWWinLineInput*>(Window(0x104));
    auto* edit = dynamic_cast<KWWinTextEdit*>(Window(0x106));
    ASSERT_TRUE(input && edit);
    input->SetFontStyle(font);
    input->SetTextC("Typed");
    edit->SetFontStyle(font);
    auto* list = dynamic_cast<cIKWWinListBox*>(Window(0x107));
    cKWRefPtr<cIKWWinSpinner> spinner;
    ASSERT_TRUE(Window(0x108)->QueryInterface(kKWWinSpinnerIID, spinner.AsPPVoid()));
    ASSERT_NE(list, nullptr);
    list->SetFont(font);
    ASSERT_TRUE(list->InsertLine(cPXString("Listed"), 0, 0));
    spinner->SetFontStyle(font);
    Draw();
    for (Uint32 id : {0x104u, 0x106u, 0x107u, 0x108u})
    {
        const KWRect field = Screen(id);
        const Uint32 face = Pixel(field.right - 3, (field.top + field.bottom) / 2);
        const sInk text = Ink(field.left + 1, field.top + 1, field.right - 3, field.bottom - 1, face);
        ASSERT_FALSE(text.Empty()) << std::hex << id;
        EXPECT_LT(text.left, field.left + 12) << std::hex << id;
    }
    // Nothing of the texts lands again below the fields, where the dialog is bare.
    EXPECT_TRUE(Ink(21, Screen(0x108).bottom + 1, 219, 149, 0xc8c8c8).Empty());
    document.Reset();
    font->SetGlyphRenderer(nullptr);
}

// The records the real windows write, colours and options included, read back to the same
// records; only a group's options come back in the other order, and so the next reading
// restores them.
TEST_F(LayoutDrawing, TheDialogsRecordsReadBackToTheSameRecords)
{
    const auto lines = [](const std::string& text)
    {
        std::vector<std::string> out;
        for (std::size_t at = 0, end = 0; at < text.size(); at = end + 1)
        {
            end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            out.push_back(text.substr(at, end - at));
        }
        return out;
    };
    Build(LayoutScripts::kSettingsDialog);
    const std::string first = cRealControlWorld::Written(document.get());
    Build(first.c_str());
    const std::string second = cRealControlWorld::Written(document.get());
    Build(second.c_str());
    EXPECT_EQ(cRealControlWorld::Written(document.get()), first);

    const std::vector<std::string> before = lines(first), after = lines(second);
    ASSERT_EQ(before.size(), 6u);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t index = 0; index < before.size(); ++index)
    {
        if (before[index].find("clsid=KWWinOptGrp") != std::string::npos)
        {
            // Whether "One" is written before "Two".
            const auto oneFirst = [](const std::string& record)
            { return record.find("option=\"1:One") < record.find("option=\"2:Two"); };
            ASSERT_NE(after[index].find("option=\"1:One"), std::string::npos) << after[index];
            EXPECT_NE(oneFirst(after[index]), oneFirst(before[index])) << after[index];
            continue;
        }
        EXPECT_EQ(after[index], before[index]);
    }
}
