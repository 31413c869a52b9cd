#pragma once

#include "gameui/pictures/cIVYRPictureView.h"
#include "ui/controls/KWWinBMP.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"

class cIKWImageIO;
class cIKWString;

// The window message a dragging view queues to itself for each scroll step.
constexpr Uint32 kVYRPictureViewScrollingMsg = 0xfe342d2a;

// A bitmap window that shows one picture at a zoom factor, anchored at its top-left corner or
// centred. The number pad's plus and minus zoom it, the arrows scroll it, a left click re-centres
// it and the right button drag-scrolls it. A picture loaded from a file can be shrunk to the
// window on the way in. All views share one image reader, made when one is needed and let go
// when any view shuts down.
class cVYRWinPictureView : public KWWinBMP, public cIVYRPictureView
{
public:
    cVYRWinPictureView();
    cVYRWinPictureView(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWinBMP::AddRef(); }
    Uint32 Release() override { return KWWinBMP::Release(); }
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    void SetAreaRect(const KWRect& area) override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32, Uint32) override { return true; }
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32, Sint32, Uint32) override { return true; }
    bool OnMouseWheel(Sint32, Sint32, Uint32, Sint32) override { return true; }

    virtual void SetCenterMode(Uint32 mode);
    virtual void SetShrinkToFit(bool on) { mbShrinkToFit = on; }
    virtual void EnableZoomKeys(bool on) { mbZoomKeys = on; }
    virtual void EnableScrolling(bool on) { mbScrolling = on; }
    virtual void ClearImage() { SetImage(nullptr); }

    bool SetZoom(float zoom) override;
    bool ZoomIn(float factor) override { return SetZoom(mZoom * factor); }
    bool ZoomOut(float factor) override;
    bool SetZoomLimits(float minimum, float maximum) override;
    bool SetScroll(Sint32 x, Sint32 y) override;
    bool CenterOn(Sint32 x, Sint32 y) override;
    bool ClickAt(Sint32 x, Sint32 y) override;
    bool WindowToImage(Sint32 x, Sint32 y, Sint32& px, Sint32& py) override;
    bool Scroll(Sint32 dx, Sint32 dy) override;
    bool SetScrollInterval(Uint32 milliseconds) override;
    bool GetImage(cIKWBitmap** out) override;
    bool SetImage(cIKWBitmap* image) override;
    bool LoadImageFile(const cPXString& path) override;
    bool FreeMemory(void* block) override;
    Uint32 GetImageWidth() override;
    Uint32 GetImageHeight() override;

    float GetZoom() const { return mZoom; }
    float GetMinimumZoom() const { return mMinimumZoom; }
    float GetMaximumZoom() const { return mMaximumZoom; }
    Uint32 GetCenterMode() const { return mCenterMode; }
    bool GetShrinkToFit() const { return mbShrinkToFit; }
    bool ZoomKeysEnabled() const { return mbZoomKeys; }
    bool ScrollingEnabled() const { return mbScrolling; }
    Sint32 GetScrollX() const { return mScrollX; }
    Sint32 GetScrollY() const { return mScrollY; }
    const KWRect& GetDestinationRect() const { return mDestination; }

    // The reader all views share; null when the class directory gives none.
    static cIKWImageIO* SharedImageReader();
    static bool HasSharedImageReader();
    static void ReleaseSharedImageReader();

protected:
    ~cVYRWinPictureView() override;

private:
    // The bitmap interface with its picture setter replaced by the view's.
    class cPicturePart final : public cIKWWinBMP
    {
    public:
        explicit cPicturePart(cVYRWinPictureView& view) : mView(view) {}
        bool QueryInterface(Uint32 iid, void** out) override { return mView.QueryInterface(iid, out); }
        Uint32 AddRef() override { return mView.AddRef(); }
        Uint32 Release() override { return mView.Release(); }
        cIKWWin* GetWindow() override { return &mView; }
        void SetImage(cIKWBitmap* image) override { mView.SetImage(image); }
        bool GetImage(Uint32 iid, void** out) override { return Base()->GetImage(iid, out); }
        void SetAlpha(bool enabled, float alpha) override { Base()->SetAlpha(enabled, alpha); }
        void GetAlpha(bool& enabled, float& alpha) override { Base()->GetAlpha(enabled, alpha); }
        void SetImageRect(const KWRect& rect) override { Base()->SetImageRect(rect); }
        void GetImageRect(KWRect& out) override { Base()->GetImageRect(out); }
        bool GetFlag(Uint32 mask) override { return Base()->GetFlag(mask); }
        void SetFlag(Uint32 mask, bool on) override { Base()->SetFlag(mask, on); }

    private:
        cIKWWinBMP* Base() { return mView.GetBMPInterface(); }
        cVYRWinPictureView& mView;
    };

    void _Relayout();
    void _DragStep();

    bool mbZoomKeys = true;
    bool mbScrolling = true;
    bool mbShrinkToFit = false;
    float mMinimumZoom = 0.125f;
    float mMaximumZoom = 16.0f;
    Uint32 mCenterMode = 0;
    float mZoom = 1.0f;
    KWRect mDestination{0, 0, 0, 0};
    Sint32 mScrollX = 0;
    Sint32 mScrollY = 0;
    Sint32 mAnchorX = 0;
    Sint32 mAnchorY = 0;
    Uint32 mLastStepTime = 0;
    Uint32 mScrollInterval = 20;
    cKWRefPtr<cIKWBitmap> mpImage;
    cPicturePart mPicturePart{*this};
};

// Writes the image as a file of the type (0 and 2 JPEG, 1 PNG, 3 GIF, 4 BMP). The path gets the
// type's extension unless it ends with it already (letter case counts); a file standing at the
// path as given is then deleted and the longer path handed back. The error text is left alone.
bool VYRSaveImageFile(cIKWBitmap* image, Uint32 fileType, cIKWString& path, Uint32 quality,
                      cIKWString& errorText);
