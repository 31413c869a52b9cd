#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "editors/properties/cVYRWinPropertyChooser.h"
#include "resdb/cKWProperty.h"
#include "tests/editors/PropertyEditorFixture.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"

#include <string>
#include <vector>

namespace
{

// The fourth value of a property line holds the flags that the filter mask is tested against.
// Under mask 0x2, 0x61 (flags 2) and 0x62 (flags 3) pass, while 0x60 and 0x64 (flags 1) do not.
// 0x65 stays out under every mask, as its editor cannot be made.
constexpr const char* kChooserConfig = R"([ExemplarFilters]
0x21 = 0x2

[Properties]
0x60 = UINT32, 1, 0x5, 1, Zebra, "Stripes", 0xC71E972F, 0,
0x61 = UINT32, 1, 0, 2, apple, Help, 0xC71E972F, 0,
0x62 = UINT32, 1, 0, 3, Apple, "Red fruit", 0xC71E972F, 0,
0x63 = UINT32, 1, 0, 0, Hidden, Help, 0xC71E972F, 0,
0x64 = UINT32, 1, 0, 1, Zebra, "Another", 0xC71E972F, 0,
0x65 = UINT32, 1, 0, 1, Broken, Help, 0x12345678, 0,
)";

class PropertyChooser : public cPropertyEditorWorld
{
protected:
    PropertyChooser() : cPropertyEditorWorld(kChooserConfig) {}

    cKWRefPtr<cVYRWinPropertyChooser> Open(Uint32 filterKey, bool sized = false)
    {
        chooser = new cVYRWinPropertyChooser(target, filterKey);
        // The area has to be set before AddChild, since a chooser without one takes its own size
        // and centres itself. The arguments are edges, so 10 to 310 makes a width of 300.
        if (sized)
            chooser->SetArea(10, 20, 310, 420);
        EXPECT_TRUE(root->AddChild(chooser));
        SetModal(chooser);
        return chooser;
    }
    // Runs before the base destructor, so the chooser shuts down while the root window and the
    // services still exist.
    ~PropertyChooser() override
    {
        if (chooser)
            chooser->Shutdown();
    }
    std::vector<std::string> Items()
    {
        std::vector<std::string> items;
        cKWRefPtr<cIKWWinCombo> combo;
        chooser->GetChildByIDAs(kVYRChooserComboID, kKWWinComboIID, combo.AsPPVoid());
        cPXString text;
        for (Sint32 i = 0; combo && combo->GetItemText(i, text); ++i)
            items.push_back(text.ToChar());
        return items;
    }
    void Choose(Sint32 item)
    {
        cKWRefPtr<cIKWWinCombo> combo;
        ASSERT_TRUE(chooser->GetChildByIDAs(kVYRChooserComboID, kKWWinComboIID, combo.AsPPVoid()));
        combo->SetSelection(item, false);
        // The notification is delivered by hand after the selection; it is what makes the chooser
        // switch its editor and help text.
        chooser->OnNotification(kKWWinComboSelectionNotification, kVYRChooserComboID);
    }
    std::string Help()
    {
        cKWRefPtr<cIKWWinText> help;
        chooser->GetChildByIDAs(kVYRChooserHelpTextID, kKWWinTextIID, help.AsPPVoid());
        return help ? help->GetWindow()->GetCaption().ToChar() : "<none>";
    }

    // Starts with id 0 and an empty value, so anything the chooser writes shows up.
    cKWRefPtr<cKWProperty> target{new cKWProperty(0)};
    cKWRefPtr<cVYRWinPropertyChooser> chooser;
};

} // namespace

TEST_F(PropertyChooser, OffersTheFilteredPropertiesInByteOrderWithTiesByHigherId)
{
    Open(0x777);
    EXPECT_EQ(chooser->GetFilterMask(), 0xffffffffu) << "no filter for the kind";
    // Flags 0 never; an editor that cannot be made, neither.
    EXPECT_EQ(Items(), (std::vector<std::string>{"Apple", "Zebra", "Zebra", "apple"}));
    EXPECT_EQ(chooser->GetListedProperties(), (std::vector<Uint32>{0x62, 0x64, 0x60, 0x61}));
    EXPECT_EQ(chooser->GetWidth(), 400);
    EXPECT_EQ(chooser->GetHeight(), 450);
    EXPECT_EQ(chooser->GetLeft(), 120) << "centred in its parent";
    EXPECT_EQ(chooser->GetTop(), 15);
    // The first entry is shown with its help.
    ASSERT_TRUE(chooser->GetCurrentEditor());
    Uint32 shown = 0;
    chooser->GetCurrentEditor()->GetPropertyID(shown);
    EXPECT_EQ(shown, 0x62u);
    EXPECT_EQ(Help(), "Red fruit");
    // The next Open overwrites the member, so this chooser is shut down and detached while it can
    // still be reached.
    chooser->Shutdown();
    root->RemoveChild(chooser);

    Open(0x21, true);
    EXPECT_EQ(chooser->GetFilterMask(), 0x2u);
    EXPECT_EQ(Items(), (std::vector<std::string>{"Apple", "apple"}));
    EXPECT_EQ(chooser->GetWidth(), 300) << "an area given is kept";
    EXPECT_EQ(chooser->GetLeft(), 10);
}

TEST_F(PropertyChooser, DoneWritesTheChosenPropertyAndCancelNothing)
{
    Open(0x777);
    // Item 2 is the second Zebra, as the list runs 0x62, 0x64, 0x60, 0x61.
    Choose(2);
    Uint32 shown = 0;
    chooser->GetCurrentEditor()->GetPropertyID(shown);
    EXPECT_EQ(shown, 0x60u);
    EXPECT_EQ(Help(), "Stripes");
    cKWRefPtr<cIKWWinTextEdit> field;
    ASSERT_TRUE(chooser->GetCurrentEditor()->GetWindow()->GetChildByIDAs(
        0x5a293904, kKWWinTextEditIID, field.AsPPVoid()));
    EXPECT_STREQ(field->GetTextData(), "0x00000005") << "the configured default";
    // Digits without a prefix are read as decimal: 44 is stored, where a hexadecimal reading would
    // give 68.
    field->SetTextString(cPXString("44"), false);
    chooser->OnButton(kVYRChooserCancelID);
    EXPECT_EQ(target->GetPropertyID(), 0u);
    EXPECT_EQ(target->GetPropertyValue()->GetType(), cKWVariant::kTypeEmpty);
    chooser->OnButton(kVYRChooserDoneID);
    EXPECT_EQ(target->GetPropertyID(), 0x60u);
    Uint32 value = 0;
    ASSERT_TRUE(target->GetPropertyValue()->GetUint32(value));
    EXPECT_EQ(value, 44u);
    ASSERT_EQ(manager->endedModal.size(), 2u);
    // The second member is the dialog's result: 1 for Cancel and 0 for Done.
    EXPECT_EQ(manager->endedModal[0].second, 1);
    EXPECT_EQ(manager->endedModal[1].second, 0);
}

TEST_F(PropertyChooser, WithNothingOfferedDoneEndsWithoutWriting)
{
    cPXIniFile file;
    ASSERT_TRUE(file.SetText(cPXString("[Properties]\n0x63 = UINT32, 1, 0, 0, Hidden, Help, "
                                       "0xC71E972F, 0,\n")));
    // Has to come before Open, so that the chooser finds this single entry with flags 0 in place
    // of the fixture's list.
    VYRGetIngredConfig().Load(file);
    Open(0x777);
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(chooser->GetCurrentEditor(), nullptr);
    chooser->OnButton(kVYRChooserDoneID);
    ASSERT_EQ(manager->endedModal.size(), 1u);
    EXPECT_EQ(manager->endedModal[0].second, 0);
    EXPECT_EQ(target->GetPropertyID(), 0u);
    EXPECT_EQ(target->GetPropertyValue()->GetType(), cKWVariant::kTypeEmpty);
}
