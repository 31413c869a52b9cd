/*
 * Forwards window messages to the parent and key events to the notify target, and paints its clip
 * area in a flat colour.
 */
#include "ui/layout/KWWinCustom.h"

#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/window/KWWinMsg.h"

namespace
{

// Registered in place of null, so that a lookup of this interface finds a reader to call.
void _ReadNoCustomAttributes(cIKWWin*, const KWWinAttrList&, bool) {}

} // namespace

cIKWUnknown* KWWinCustom::Create()
{
    return static_cast<cIKWWin*>(new KWWinCustom());
}

bool KWWinCustom::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinCustomIID)
        return KWWin::QueryInterface(iid, out);
    *out = static_cast<cIKWWin*>(this);
    AddRef();
    return true;
}

bool KWWinCustom::DoWinMsg(const KWWinMsg& msg)
{
    cIKWWin* parent = GetParent();
    if (!parent)
        return false;
    KWWinMsg forwarded = msg;
    // A point (5,6) in a window at left 100, top 40 reaches the parent as (105,46); other records
    // go on unchanged, as their words need not be coordinates.
    if (msg.type == kKWWinMsgLButtonDown || msg.type == kKWWinMsgLButtonUp ||
        msg.type == kKWWinMsgMouseMove)
    {
        // Coordinates are 32-bit words; they wrap as the words do.
        forwarded.word1 = Uint32(msg.word1) + Uint32(GetLeft());
        forwarded.word2 = Uint32(msg.word2) + Uint32(GetTop());
    }
    return parent->DoWinMsg(forwarded);
}

bool KWWinCustom::OnDraw()
{
    if (cIKW2DDrawContext* context = GetDrawContext())
    {
        // The top byte is set to 0xff: a colour word 0x00336699 is drawn as 0xff336699.
        context->SetColor(0xff000000 | GetFillColorWord());
        context->FillClipRect();
    }
    return true;
}

bool KWWinCustom::OnKeyDown(Uint32 key, Uint32 flags)
{
    return _SendKey(kKWWinMsgKeyDown, key, flags);
}

bool KWWinCustom::OnKeyUp(Uint32 key, Uint32 flags)
{
    return _SendKey(kKWWinMsgKeyUp, key, flags);
}

bool KWWinCustom::_SendKey(Uint32 type, Uint32 key, Uint32 flags)
{
    // Without a notify target the key counts as not handled.
    cIKWWin* target = GetNotifyTarget();
    return target && target->DoWinMsg({type, key, flags, 0});
}

void RegisterCustomWindowClass(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinCustom", kKWWinCustomCID, kKWWinCustomIID,
                       _ReadNoCustomAttributes, nullptr, 0);
}
