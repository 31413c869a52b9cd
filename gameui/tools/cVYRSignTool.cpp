/*
 * Lets the player plant, drag, edit and delete signposts. A press on free ground plants a sign and
 * starts editing at once; a press on a sign waits, then a move makes it a drag and a release
 * without one opens the text. Typed and pasted text goes through mText and is copied to the sign
 * after changes. _SetCurrentSign is the single place where the current sign changes, and it
 * removes the former one if its text is empty, so abandoned signs do not stay in the city.
 */
#include "gameui/tools/cVYRSignTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRSignpostOccupant.h"
#include "city/cVYRSignpostOccupant.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWTickMessageServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/tools/cVYRSignFilters.h"
#include "simulation/cIVYRPropDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "ui/ime/cIKWIMEServer.h"
#include "ui/services/cIKWClipboardService.h"
#include "util/PXText.h"

#include <algorithm>

namespace
{

constexpr Uint8 kSignCharEscape = 27;
constexpr Uint8 kSignCharEnter = 13;
constexpr Uint8 kSignCharBackspace = 8;

cIVYRPropManager* SignToolProps()
{
    return VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
}

void SignToolShowSigns()
{
    if (auto* developer =
            VYRGetCachedCitySubsystemAs<cIVYRPropDeveloper>(kVYRSubsystemPropDeveloper))
        developer->SetSignsVisible(true);
}

} // namespace

cVYRSignTool::cVYRSignTool()
{
    mControlId = kVYRSignToolID;
    mCursorId = kCursorId;
}

cVYRSignTool::~cVYRSignTool() = default;

bool cVYRSignTool::QueryInterface(Uint32 iid, void** out)
{
    // This interface is answered by a member object, not the tool itself, so the reference is
    // counted on the tool that contains it.
    if (iid != kKWWinMsgTargetIID)
        return cVYRViewInputControl::QueryInterface(iid, out);
    *out = static_cast<cIKWWinMsgTarget*>(&mTextCursorTarget);
    AddRef();
    return true;
}

bool cVYRSignTool::Init()
{
    if (IsInitialized())
        return true;
    mControlId = kVYRSignToolID;
    mCursorId = kCursorId;
    mText.SetEncoding(PXGetTextEncoding());
    KWGetSystemService(kKWClipboardSysServiceID, kKWClipboardServiceIID, mpClipboard);
    // Asks for the message with which an input method looks for the text position. Shutdown has to
    // remove the same target and message before the service is released.
    if (GetNotificationService(mpNotifications) && mpNotifications)
        mpNotifications->AddTarget(static_cast<cIKWWinMsgTarget*>(&mTextCursorTarget),
                                   kKWIMEMsgQueryInputPos);
    // Signs the player hid come back while the tool is in use.
    SignToolShowSigns();
    return cVYRViewInputControl::Init();
}

bool cVYRSignTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Ends editing before the sign is let go, as _SetCurrentSign itself changes only the highlight
    // and never the editing mark.
    if (mState == kStateEditing && mpCurrent)
    {
        mpCurrent->SetEditing(false);
        mpCurrent->SetHighlight(true);
    }
    _SetCurrentSign(nullptr);
    mState = kStateIdle;
    mpClipboard.Reset();
    if (mpNotifications)
        mpNotifications->RemoveTarget(static_cast<cIKWWinMsgTarget*>(&mTextCursorTarget),
                                      kKWIMEMsgQueryInputPos);
    mpNotifications.Reset();
    return cVYRViewInputControl::Shutdown();
}

void cVYRSignTool::_RemoveSign(cIVYRSignpostOccupant* sign)
{
    if (cIVYRPropManager* props = SignToolProps())
        props->RemoveProp(sign->GetOccupant());
}

void cVYRSignTool::_SetCurrentSign(cIVYRSignpostOccupant* sign)
{
    // Returning early matters for a sign just planted or being edited: its text may still be
    // empty, and going on would remove it.
    if (sign == mpCurrent.get())
        return;
    // The old one may go with its last reference below.
    const cKWRefPtr<cIVYRSignpostOccupant> old(mpCurrent);
    if (old)
    {
        cPXString text;
        old->GetText(text);
        if (text.IsEmpty())
            _RemoveSign(old.get());
        else
            old->SetHighlight(false);
    }
    mpCurrent = sign;
    if (sign)
        sign->SetHighlight(true);
}

// Takes the higher of land and sea level, so a sign planted over water stands at the surface.
Float32 cVYRSignTool::_GetGroundHeight(Float32 x, Float32 z) const
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    return terrain ? std::max(terrain->GetAltitude(x, z), terrain->GetSeaLevel()) : 0.0f;
}

cKWRefPtr<cIVYRSignpostOccupant> cVYRSignTool::_PickSign(Sint32 x, Sint32 y) const
{
    cKWRefPtr<cIVYRSignpostOccupant> sign;
    cIVYRView3DWin* view = GetView();
    if (!view)
        return sign;
    const cKWRefPtr<cVYRSignpostFilter> filter(new cVYRSignpostFilter());
    cKWRefPtr<cIVYROccupant> picked;
    if (view->PickOccupant(x, y, filter.get(), picked.AsOutParam()) && picked)
        picked->QueryInterface(kVYRSignpostOccupantIID, sign.AsPPVoid());
    return sign;
}

bool cVYRSignTool::OnMouseDown(Sint32 x, Sint32 y, Uint32)
{
    if (mState == kStateEditing)
    {
        // This press only commits the text; the sign stays current.
        mState = kStateIdle;
        if (mpCurrent)
        {
            mpCurrent->SetEditing(false);
            mpCurrent->SetHighlight(true);
        }
        return true;
    }
    cIVYRView3DWin* view = GetView();
    if (!view)
        return true;
    const cKWRefPtr<cIVYRSignpostOccupant> picked = _PickSign(x, y);
    if (!picked)
    {
        Float32 point[3] = {};
        // A press that meets no ground is reported as not handled, and nothing is created.
        if (!view->PickWorldPoint(x, y, point, 0))
            return false;
        cIVYRPropManager* props = SignToolProps();
        const cKWRefPtr<cIKWUnknown> made(cVYRSignpostOccupant::Create());
        cKWRefPtr<cIVYRSignpostOccupant> sign;
        if (!props || !made || !made->QueryInterface(kVYRSignpostOccupantIID, sign.AsPPVoid()))
            return true;
        // Placed before it is filed, so that the occupant manager files it where it stands.
        point[1] = _GetGroundHeight(point[0], point[2]);
        sign->GetOccupant()->SetPosition(point[0], point[1], point[2]);
        if (!props->InsertProp(sign->GetOccupant()))
            return true;
        // Made current only after insertion succeeded, so a refused sign leaves the former one
        // current.
        _SetCurrentSign(sign.get());
        mState = kStateEditing;
        mText.Clear();
        mSavedText.Clear();
        sign->SetText(mText.GetText());
        sign->SetEditing(true);
        PlaySound(kSoundPlanted);
        return true;
    }
    mState = kStatePressed;
    _SetCurrentSign(picked.get());
    Float32 position[3] = {};
    picked->GetOccupant()->GetPosition(position);
    // Keeps the screen distance between the pointer and the sign's position, so that the sign does
    // not jump to the pointer when the drag begins. Without a usable offset the sign follows the
    // pointer itself.
    if (!view->GetPickOffset(position, x, y, mDragOffset))
        mDragOffset[0] = mDragOffset[1] = 0;
    PlaySound(kSoundPickedUp);
    return true;
}

bool cVYRSignTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (mState == kStatePressed && mpCurrent)
        mState = kStateDragging;
    cIVYRView3DWin* view = GetView();
    if (mState == kStateDragging && view && mpCurrent)
    {
        Float32 point[3] = {};
        // When the pointer leaves the ground the sign stays at its last position.
        if (view->PickWorldPoint(x + mDragOffset[0], y + mDragOffset[1], point, 0))
            mpCurrent->GetOccupant()->SetPosition(point[0], point[1], point[2]);
    }
    // While editing this also keeps hovering from changing the current sign under the player's
    // typing.
    if (mState != kStateIdle)
        return true;
    // Hovering highlights the sign under the pointer; an empty one left behind goes.
    const cKWRefPtr<cIVYRSignpostOccupant> hovered = _PickSign(x, y);
    _SetCurrentSign(hovered.get());
    return true;
}

bool cVYRSignTool::OnMouseUp(Sint32, Sint32, Uint32)
{
    // A release without a move opens the text; after a drag only an empty sign does. The release
    // after planting finds the state already editing and leaves it so, and the one after a
    // committing press finds it idle and does not reopen the text.
    bool edit = mState == kStatePressed;
    if (mState == kStateDragging)
    {
        if (mpCurrent)
        {
            cPXString text;
            mpCurrent->GetText(text);
            edit = text.IsEmpty();
        }
        PlaySound(kSoundPlanted);
    }
    if (edit && mpCurrent)
    {
        mState = kStateEditing;
        // Kept so that Escape can restore the text as it was when editing began.
        mpCurrent->GetText(mSavedText);
        mText.SetText(mSavedText);
        mpCurrent->SetEditing(true);
    }
    if (mState != kStateEditing)
        mState = kStateIdle;
    return true;
}

void cVYRSignTool::_ShowText()
{
    if (mpCurrent)
        mpCurrent->SetText(mText.GetText());
}

bool cVYRSignTool::OnChar(Uint8 byte)
{
    if (mState != kStateEditing)
        return false;
    // Used up without effect, since OnKeyDown has already restored the text. Editing goes on.
    if (byte == kSignCharEscape)
        return true;
    if (byte == kSignCharEnter)
    {
        if (mpCurrent)
        {
            mpCurrent->SetEditing(false);
            mpCurrent->SetHighlight(true);
        }
        // Unlike a mouse press, Enter also gives up the current sign, which removes it if it was
        // left empty.
        _SetCurrentSign(nullptr);
        mState = kStateIdle;
        return true;
    }
    if (byte == kSignCharBackspace)
    {
        if (mText.Backspace())
            _ShowText();
        return true;
    }
    if (mText.Type(byte))
        _ShowText();
    return true;
}

bool cVYRSignTool::OnKeyDown(Uint32 key, Uint32 flags)
{
    if (mState != kStateEditing)
    {
        if (key != kKeyDelete || !mpCurrent)
            return false;
        // Holds the occupant, because clearing the current sign may release the last other
        // reference before RemoveProp uses it.
        const cKWRefPtr<cIVYROccupant> occupant(mpCurrent->GetOccupant());
        _SetCurrentSign(nullptr);
        if (cIVYRPropManager* props = SignToolProps())
            props->RemoveProp(occupant.get());
        mState = kStateIdle;
        return true;
    }
    if (key == kKeyEscape)
    {
        if (!mpCurrent)
            return false;
        mpCurrent->SetText(mSavedText);
        mText.SetText(mSavedText);
        // Not used up: the character and the view see it too.
        return false;
    }
    // Control has to be the only modifier held. Append applies the same length limit as typing, so
    // a long paste is cut at a whole character.
    if (key == kKeyV && (flags & (kFlagShift | kFlagControl | kFlagAlt)) == kFlagControl)
    {
        cPXString pasted;
        if (mpClipboard && mpClipboard->GetText(pasted, 0))
        {
            mText.Append(pasted.data(), pasted.size());
            _ShowText();
        }
        return true;
    }
    // Swallowed so that the view's key commands do not fire while typing.
    return true;
}

// Answers the input method with the screen point at the top centre of the edited sign. The reply
// travels in the record, with data1 set to 1; the return value is false whether or not an answer
// was given.
bool cVYRSignTool::DoTextCursorMessage(KWTickMessage* record)
{
    if (!record || record->type != kKWIMEMsgQueryInputPos || mState != kStateEditing || !mpCurrent)
        return false;
    record->data1 = 1;
    Float32 low[3] = {};
    Float32 high[3] = {};
    mpCurrent->GetOccupant()->GetBoundingBox(low, high);
    const Float32 top[3] = {(low[0] + high[0]) / 2.0f, high[1], (low[2] + high[2]) / 2.0f};
    Sint32 screen[2] = {0, 0};
    // An offset measured from pointer position 0, 0 is the screen position itself. Without a view
    // it stays 0, 0.
    if (cIVYRView3DWin* view = GetView())
        view->GetPickOffset(top, 0, 0, screen);
    // Passing through Uint32 keeps a negative coordinate to 32 bits: -1 is sent as 0xffffffff even
    // where the field is wider.
    record->data2 = static_cast<std::uintptr_t>(static_cast<Uint32>(screen[0]));
    record->data3 = static_cast<std::uintptr_t>(static_cast<Uint32>(screen[1]));
    return false;
}
