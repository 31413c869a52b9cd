/*
 * Ties a panel of buttons and a spinner to the city's tract developer. Init finds the two parts of
 * the panel and makes this object its message handler; Refresh copies the developer's settings
 * into the controls, and HandleMsg carries clicks and spinner changes the other way once the
 * tutorial allows them. The developer is looked up on each use and may be absent, in which case
 * the controls still work but nothing is stored. Shutdown gives up the handler role and the two
 * parts.
 */
#include "gameui/panels/cVYRTractDeveloperPanel.h"

#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "city/VYRCityGlobals.h"
#include "simulation/cIVYRTractDeveloper.h"
#include "ui/controls/KWWinByID.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "util/cPXString.h"

#include <algorithm>
#include <vector>

cVYRTractDeveloperPanel::cVYRTractDeveloperPanel(cIKWWin* panel) : mPanel(panel) {}

cVYRTractDeveloperPanel::~cVYRTractDeveloperPanel()
{
    // Must come before the panel is let go, since Shutdown needs it to remove the handler.
    Shutdown();
    mPanel.Reset();
}

bool cVYRTractDeveloperPanel::QueryInterface(Uint32 iid, void** out)
{
    if (!out || iid != kKWWinGenHandlerIID)
        return false;
    *out = static_cast<cIKWWinGenHandler*>(this);
    AddRef();
    return true;
}

Uint32 cVYRTractDeveloperPanel::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

cIVYRTractDeveloper* cVYRTractDeveloperPanel::_Developer()
{
    return VYRGetCachedCitySubsystemAs<cIVYRTractDeveloper>(kVYRSubsystemTractDeveloper);
}

// Answers true without a panel too, but then the object stays uninitialised and Shutdown has
// nothing to undo. A second call changes nothing.
bool cVYRTractDeveloperPanel::Init()
{
    if (mInitialised || !mPanel)
        return true;
    mCollapsed = mPanel->FindWindowByID(kVYRTractPanelCollapsedID);
    mExpandedPart = mPanel->FindWindowByID(kVYRTractPanelExpandedID);
    // Puts both parts into the state that mExpanded records below.
    if (mCollapsed)
        mCollapsed->Hide();
    if (mExpandedPart)
        mExpandedPart->Show();
    mExpanded = true;
    cKWRefPtr<cIKWWinGen> gen;
    if (mPanel->QueryInterface(kKWWinGenIID, gen.AsPPVoid()) && gen)
        gen->SetMsgHandler(this);
    for (cIKWWin* window : {mPanel.get(), mCollapsed.get(), mExpandedPart.get()})
        if (window)
            window->SetFlag(kKWWinFlagSortable, false);
    cKWRefPtr<cIKWWinBtn> optionA;
    if (mPanel->FindWindowByIDAs(kVYRTractPanelOptionAID, kKWWinBtnIID, optionA.AsPPVoid()) &&
        optionA)
    {
        // Sizing the button to its content can move its right edge, so its neighbours are placed
        // anew. The label goes first because the control is placed from it: with the button ending
        // at 100 the label starts at 102, and if the label then ends at 152 the control starts at
        // 160.
        optionA->AutoSize();
        cIKWWin* label = mPanel->FindWindowByID(kVYRTractPanelOptionALabelID);
        cIKWWin* control = mPanel->FindWindowByID(kVYRTractPanelOptionAControlID);
        if (label && control)
        {
            label->MoveTo(optionA->GetWindow()->GetRight() + 2, label->GetTop());
            control->MoveTo(label->GetRight() + 8, control->GetTop());
        }
    }
    mInitialised = true;
    KWWinForEachChild(mPanel.get(), mPanel.get());
    return true;
}

// Removes the handler only if it is still this object, so one set by someone else in the meantime
// stays in place.
bool cVYRTractDeveloperPanel::Shutdown()
{
    if (!mInitialised)
        return true;
    mInitialised = false;
    cKWRefPtr<cIKWWinGen> gen;
    if (mPanel && mPanel->QueryInterface(kKWWinGenIID, gen.AsPPVoid()) && gen &&
        gen->GetMsgHandler() == this)
        gen->SetMsgHandler(nullptr);
    mCollapsed.Reset();
    mExpandedPart.Reset();
    return true;
}

// A button that the panel lacks is passed over silently.
void cVYRTractDeveloperPanel::_SetButton(Uint32 id, bool on) const
{
    cKWRefPtr<cIKWWinBtn> button;
    if (mPanel && mPanel->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button)
        button->SetChecked(on);
}

void cVYRTractDeveloperPanel::_ShowYears(cIVYRTractDeveloper& developer) const
{
    cPXString text;
    text.Sprintf("%d", static_cast<int>(developer.GetYearsBetweenStyleChanges()));
    KWWinSetChildCaptionByID(mPanel.get(), kVYRTractPanelYearsTextID, text);
}

// Counts the buttons as they are shown, not the developer's list, so the buttons must be set
// before it is called. With two styles on, all stay enabled; once one goes off the count is 1 and
// only the remaining one is disabled. With none on, all are enabled.
void cVYRTractDeveloperPanel::_ApplyLastStyleRule() const
{
    Uint32 on = 0;
    for (Uint32 i = 0; i < kVYRTractPanelStyleCount; ++i)
        on += KWWinGetChildToggleByID(mPanel.get(), kVYRTractPanelFirstStyleID + i) ? 1 : 0;
    // The one style left on cannot be switched off; the styles off stay free to switch on, also
    // when a refresh finds another style alone than the one held before.
    for (Uint32 i = 0; i < kVYRTractPanelStyleCount; ++i)
    {
        const Uint32 id = kVYRTractPanelFirstStyleID + i;
        KWWinEnableChildByID(mPanel.get(), id,
                             on > 1 || !KWWinGetChildToggleByID(mPanel.get(), id));
    }
}

// Without a developer the controls keep what they showed, but the panel still appears.
void cVYRTractDeveloperPanel::Refresh()
{
    if (!mPanel)
        return;
    if (cIVYRTractDeveloper* developer = _Developer())
    {
        const bool all = developer->GetUseAllStylesAtOnce();
        // The two options show one setting, so they are always given opposite states.
        _SetButton(kVYRTractPanelOptionBID, all);
        _SetButton(kVYRTractPanelOptionAID, !all);
        // The list holds the ids of the style buttons themselves, so an id can be looked up
        // directly. A null list shows all styles as off.
        const std::vector<Uint32>* styles = developer->GetStyles();
        for (Uint32 i = 0; i < kVYRTractPanelStyleCount; ++i)
        {
            const Uint32 id = kVYRTractPanelFirstStyleID + i;
            _SetButton(id,
                       styles && std::find(styles->begin(), styles->end(), id) != styles->end());
        }
        _ApplyLastStyleRule();
        _ShowYears(*developer);
        KWWinSetChildSpinnerValueByID(mPanel.get(), kVYRTractPanelYearsSpinnerID,
                                      developer->GetYearsBetweenStyleChanges());
    }
    mPanel->Show();
}

void cVYRTractDeveloperPanel::Hide()
{
    if (mPanel)
        mPanel->Hide();
}

bool cVYRTractDeveloperPanel::IsVisible() const
{
    return mPanel && mPanel->IsVisible();
}

// Either part may be missing; the new state is recorded even so, and the next switch starts from
// it.
void cVYRTractDeveloperPanel::SetExpanded(bool expanded)
{
    if (mCollapsed)
        expanded ? mCollapsed->Hide() : mCollapsed->Show();
    if (mExpandedPart)
        expanded ? mExpandedPart->Show() : mExpandedPart->Hide();
    mExpanded = expanded;
}

// Answers true only when the tutorial forbids the action, which then changes nothing here. Actions
// that are carried out still answer false.
bool cVYRTractDeveloperPanel::HandleMsg(cIKWWinGen*, KWWinMsg* msg)
{
    if (!msg)
        return false;
    if (msg->type == kKWWinMsgNotify && msg->word1 == kKWWinBtnMsgClicked)
    {
        // The tutorial judges the message by its type and its three words, each narrowed to 32
        // bits.
        const Uint32 command[4] = {msg->type, Uint32(msg->word1), Uint32(msg->word2),
                                   Uint32(msg->word3)};
        if (!VYRTutorialAllows(command))
            return true;
        // A nonzero third word is taken as the button being on after the click.
        _OnClick(Uint32(msg->word2), msg->word3 != 0);
        return false;
    }
    if (msg->type == kKWSpinnerChanged && Uint32(msg->word1) == kVYRTractPanelYearsSpinnerID)
    {
        const Uint32 command[4] = {msg->type, Uint32(msg->word1), Uint32(msg->word2),
                                   Uint32(msg->word3)};
        if (!VYRTutorialAllows(command))
            return true;
        if (cIVYRTractDeveloper* developer = _Developer())
        {
            developer->SetYearsBetweenStyleChanges(static_cast<Sint32>(msg->word2));
            // Reads the number back from the developer, so the text shows the value it reports and
            // not the one the spinner sent.
            _ShowYears(*developer);
        }
    }
    return false;
}

// Handles the option pair and the switches between the two parts first; other ids count only if
// they belong to a style button.
void cVYRTractDeveloperPanel::_OnClick(Uint32 id, bool on)
{
    cIVYRTractDeveloper* developer = _Developer();
    switch (id)
    {
        case kVYRTractPanelOptionAID:
        case kVYRTractPanelOptionBID:
        {
            const bool all = id == kVYRTractPanelOptionBID;
            if (developer)
                developer->SetUseAllStylesAtOnce(all);
            // Both buttons are set explicitly, so one stays on even if the player clicks the
            // option already chosen.
            _SetButton(kVYRTractPanelOptionAID, !all);
            _SetButton(kVYRTractPanelOptionBID, all);
            return;
        }
        case kVYRTractPanelSwitchID:
        case kVYRTractPanelSwitchOtherID:
            SetExpanded(!mExpanded);
            return;
        case kVYRTractPanelCollapseID:
            SetExpanded(false);
            return;
        case kVYRTractPanelExpandID:
            SetExpanded(true);
            return;
        default:
            break;
    }
    // Style buttons have consecutive ids; the first id plus the count is already outside the
    // range.
    if (id < kVYRTractPanelFirstStyleID ||
        id >= kVYRTractPanelFirstStyleID + kVYRTractPanelStyleCount)
        return;
    if (developer)
    {
        // Changes a copy and hands the whole list back through SetStyles, since the developer's
        // own list can only be read here. An id already present is not added twice.
        const std::vector<Uint32>* current = developer->GetStyles();
        std::vector<Uint32> styles = current ? *current : std::vector<Uint32>{};
        const auto found = std::find(styles.begin(), styles.end(), id);
        if (on && found == styles.end())
            styles.push_back(id);
        else if (!on && found != styles.end())
            styles.erase(found);
        developer->SetStyles(styles);
    }
    // Runs after each style click, as the click may have left a single style on or ended that
    // state.
    _ApplyLastStyleRule();
}
