#include "editors/properties/cVYRWinResourceKeyForm.h"
#include "tests/editors/PropertyEditorFixture.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kFormGroup = 0x100;

class ResourceKeyForm : public cPropertyEditorWorld
{
protected:
    ResourceKeyForm() : cPropertyEditorWorld("") {}

    void Take(std::initializer_list<Uint32> instances, Uint32 type = kKWExemplarType)
    {
        for (Uint32 instance : instances)
            resources->segment->Put({type, kFormGroup, instance}, cBytes{1});
    }
    Uint32 Find(Uint32 current, Sint32 requested)
    {
        return VYRFindFreeInstance(resources->manager, ExemplarKey(current, kFormGroup), requested);
    }
    cKWRefPtr<cVYRWinResourceKeyForm> Open(Uint32 instance = 1)
    {
        cKWRefPtr<cVYRWinResourceKeyForm> form(
            new cVYRWinResourceKeyForm(ExemplarKey(instance, kFormGroup)));
        form->SetArea(205, 140, 435, 340);
        EXPECT_TRUE(root->AddChild(form));
        return form;
    }
    template <typename T>
    static cKWRefPtr<T> Child(cIKWWin* form, Uint32 id, Uint32 iid)
    {
        cKWRefPtr<T> child;
        form->GetChildByIDAs(id, iid, child.AsPPVoid());
        return child;
    }
    static std::string Text(cIKWWinTextEdit* edit)
    {
        cPXString text;
        edit->GetText(text);
        return text.ToChar();
    }
    static KWWinMsg Changed(cIKWWinTextEdit* edit)
    {
        return {kKWMsgTextEditChanged, reinterpret_cast<std::uintptr_t>(edit), 0, 0};
    }
};

} // namespace

TEST_F(ResourceKeyForm, TheFreeInstanceSearchStepsTowardsTheRequestAndWraps)
{
    Take({5, 6, 0x7ffe});
    Take({1}, kKWCohortType);
    const struct
    {
        Uint32 current;
        Sint32 requested;
        Uint32 expected;
    } cases[] = {
        {4, 5, 7},
        {8, 6, 4},
        {1, 2, 2},
        // Past the top wraps to 1, which only a cohort holds.
        {0x7fff, 0x8000, 1},
        {1, 0, 0x7fff},
        {0x7fff, 0x7ffe, 0x7ffd},
        // A typed number far above counts as a step up from the current one.
        {3, 70000, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.current, c.requested), c.expected) << c.current << " to " << c.requested;
}

TEST_F(ResourceKeyForm, WithEveryInstanceTakenTheSearchEndsOnTheRequestedOne)
{
    for (Uint32 instance = 1; instance <= 0x7fff; ++instance)
        resources->segment->records[ExemplarKey(instance, kFormGroup)] = cBytes{1};
    EXPECT_EQ(Find(4, 5), 5u);
    EXPECT_EQ(Find(9, 0), 0x7fffu);
}

TEST_F(ResourceKeyForm, FileNamesKeepLettersOnly)
{
    const struct
    {
        const char* name;
        Uint32 instance;
        const char* expected;
    } cases[] = {
        {"My park 2", 0x1a, "My_park___0000001a"},
        {"", 0x1a, "0000001a"},
        {"../x", 0xabcdef01, "___x_abcdef01"},
        {"C:\\Sys\\a.b", 3, "C__Sys_a_b_00000003"},
    };
    for (const auto& c : cases)
    {
        cPXString out("before");
        VYRResourceFileName(cPXString(c.name), c.instance, out);
        EXPECT_STREQ(out.ToChar(), c.expected) << c.name;
    }
}

TEST_F(ResourceKeyForm, TheFormShowsTheKeyAndFollowsTheTypedAndSpunInstance)
{
    Take({5, 12});
    cKWRefPtr<cVYRWinResourceKeyForm> form = Open(4);
    EXPECT_EQ(form->GetID(), kVYRResourceKeyFormID);
    cKWRefPtr<cIKWWinTextEdit> instance =
        Child<cIKWWinTextEdit>(form, kVYRKeyFormInstanceEditID, kKWWinTextEditIID);
    cKWRefPtr<cIKWWinTextEdit> name =
        Child<cIKWWinTextEdit>(form, kVYRKeyFormNameEditID, kKWWinTextEditIID);
    cKWRefPtr<cIKWWinSpinner> spinner =
        Child<cIKWWinSpinner>(form, kVYRKeyFormInstanceSpinnerID, kKWWinSpinnerIID);
    ASSERT_TRUE(instance && name && spinner);
    EXPECT_EQ(Text(instance), "4");
    EXPECT_EQ(spinner->GetValue(), 4);
    EXPECT_EQ(manager->GetFocus(), instance->GetWindow());
    // The group and the type show as fixed texts, the buttons sit bottom right.
    std::vector<std::string> captions;
    form->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<std::string>*>(context)->push_back(
                static_cast<cIKWWin*>(child)->GetCaption().ToChar());
            return true;
        },
        &captions);
    for (const char* shown :
         {"Group:", "0x00000100", "Type:", "0x6534284A", "Instance:", "Name:", "File:"})
        EXPECT_NE(std::find(captions.begin(), captions.end(), shown), captions.end()) << shown;
    cIKWWin* done = form->GetChildByID(kVYRKeyFormDoneID);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->GetRight(), 225);
    EXPECT_EQ(done->GetBottom(), 195);
    EXPECT_EQ(done->GetWidth(), 26) << "no picture: a plain button";

    // A typed 12 is taken as it is, though 12 is taken.
    instance->SetTextString(cPXString("12"), false);
    form->DoWinMsg(Changed(instance));
    EXPECT_EQ(spinner->GetValue(), 12);
    EXPECT_EQ(form->GetKey().instance, 12u);
    EXPECT_STREQ(form->GetFileName().ToChar(), "0000000c");

    // Spinning down from 12 to 11 is free; from 4 to 5 moves on past the taken 5.
    form->DoWinMsg({kKWSpinnerChanged, kVYRKeyFormInstanceSpinnerID, 4, 0});
    EXPECT_EQ(form->GetKey().instance, 4u);
    form->DoWinMsg({kKWSpinnerChanged, kVYRKeyFormInstanceSpinnerID, 5, 0});
    EXPECT_EQ(form->GetKey().instance, 6u);
    EXPECT_EQ(spinner->GetValue(), 6);
    EXPECT_EQ(Text(instance), "6");

    name->SetTextString(cPXString("My park 2"), false);
    form->DoWinMsg(Changed(name));
    EXPECT_STREQ(form->GetFileName().ToChar(), "My_park___00000006");
    EXPECT_EQ(form->GetKey().type, kKWExemplarType);
    EXPECT_EQ(form->GetKey().group, kFormGroup);

    EXPECT_TRUE(form->OnNotification(kKWWinBtnMsgClicked, kVYRKeyFormCancelID));
    EXPECT_TRUE(form->OnNotification(kKWWinBtnMsgClicked, kVYRKeyFormDoneID));
    EXPECT_FALSE(form->OnNotification(kKWWinBtnMsgClicked, 0x1234));
    ASSERT_EQ(manager->endedModal.size(), 2u);
    EXPECT_EQ(manager->endedModal[0].second, 1);
    EXPECT_EQ(manager->endedModal[1].second, 0);
}
