#pragma once

#include "framework/cIKWMessageTarget.h"
#include "gameui/panels/advice/VYRAdviceWinListener.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <list>

class cIKWWin;
class cIKWWinGen;
class cIVYRAdvice;
class cVYRAdviceHolder;
struct KWWinMsg;

constexpr Uint32 kVYRAdvicePopupControllerIID = 0x2a5a754d;
// Posted by the controller to itself to show the next waiting advice.
constexpr Uint32 kVYRMessageAdvicePopupNext = 0xea83607b;

// Shows important advice one piece at a time in a modal pop-up with the advisor's face, once
// pop-ups may be shown; the simulation holds while one is open.
class cVYRAdvicePopupController final : public cIKWMessageTarget
{
public:
    static constexpr Uint32 kLayoutGloomy = 0x4a5a89d4;
    static constexpr Uint32 kLayoutCalm = 0x4a5a89d5;
    static constexpr Uint32 kWindowID = 0x4a9db60c;
    static constexpr Uint32 kTextID = 2;
    static constexpr Uint32 kFaceID = 4;
    static constexpr Uint32 kButtonRowID = 5;
    static constexpr Uint32 kAdviceKey = 0xea9f13c0;
    static constexpr Uint32 kHeaderStyle = 0x4a809914;
    static constexpr Uint32 kBodyStyle = 0x4a809915;
    static constexpr Sint32 kTallest = 450;

    cVYRAdvicePopupController();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool DoMessage(cIKWMessage* message) override;

    bool Register();
    bool Unregister();
    void RenderAdvice(cIKWWinGen* window, cIVYRAdvice* advice);
    void ClosePopup(cIKWWinGen* window);
    bool OnWinMessage(cIKWWinGen* source, KWWinMsg* msg);

    // The HTML size of a font of so many points.
    static Uint32 HtmlSize(Uint32 points) { return (points * 4 + 8) / 18; }
    // The pop-up's document for the advice, in the control's background colour.
    static cPXString BuildDocument(cIVYRAdvice* advice, Uint32 backgroundRGB);
    size_t GetPendingCount() const { return mPending.size(); }
    bool IsRegistered() const { return mbRegistered; }
    cVYRAdviceHolder* GetFace() const { return mpFace.get(); }

private:
    friend class cVYRAdviceWinListener<cVYRAdvicePopupController>;

    ~cVYRAdvicePopupController() override;
    void _PostNext();
    void _DropPending();
    void _ShowNext();
    bool _MayShow(cIVYRAdvice* advice) const;

    Uint32 mRefCount = 0;
    bool mbRegistered = false;
    std::list<cKWRefPtr<cIVYRAdvice>> mPending;
    cKWRefPtr<cVYRAdviceHolder> mpFace;
    cVYRAdviceWinListener<cVYRAdvicePopupController> mListener{*this};
};
