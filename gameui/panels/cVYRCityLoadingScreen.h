#pragma once

#include "framework/cIKWMessageTarget.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/fonts/cIKWFont.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIVYRCity;

// What the city view shows while a city is created or loaded and cannot be drawn yet: the
// background, the city's picture faded in through its mask, the status line of the loader and
// a tip that changes every second, the tips shuffled each time the screen is shown. The plain
// mode shows only one fixed text in red on white.
class cVYRCityLoadingScreen : public cIKWMessageTarget
{
public:
    cVYRCityLoadingScreen(const KWRect& area, bool plainMode);
    cVYRCityLoadingScreen(const cVYRCityLoadingScreen&) = delete;
    cVYRCityLoadingScreen& operator=(const cVYRCityLoadingScreen&) = delete;

    // Ids 1 and the message target.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last one hides the screen and destroys it.
    Uint32 Release() override;
    // Takes the city's pictures as the city is about to be set up.
    bool DoMessage(cIKWMessage* message) override;

    void Show();
    // Value 0 brings a new status text and empties the tip lines; any value moves the tips on.
    void Update(Uint32 value, const cIKWString& status);
    void Hide();
    bool IsActive() const { return mActive; }

    // The city's picture and its mask (coverage in the low 8 bits of each pixel).
    void SetCityPictures(cIKWBitmap* picture, cIKWBitmap* mask);
    // The default picture pair of the variant (0 or 1) and the city's size class (0 to 2):
    // picture and mask instances.
    static void GetDefaultPictureInstances(Uint32 variant, Uint32 sizeClass, Uint32& picture,
                                           Uint32& mask);
    // The seed of the next shuffle; the default seeds from the clock.
    void SetShuffleSeed(Uint32 seed) { mShuffleSeed = seed; }
    const cPXString& GetLine(Uint32 line) const { return mLines[line < 3 ? line : 0]; }
    size_t GetTipsLeft() const { return mTips.size(); }
    cIKWBitmap* GetSurface() const { return mSurface.get(); }

    // Blends the picture, whose colours are already multiplied by coverage, onto the surface
    // through the mask, the picture's corner at (left, top). Clipped against the surface, the
    // picture and the mask: a mask smaller than the picture covers only its own pixels.
    static void BlendPictureWithMask(cIKWBitmap& surface, cIKWBitmap& picture, cIKWBitmap& mask,
                                     Sint32 left, Sint32 top);

protected:
    virtual ~cVYRCityLoadingScreen();
    // The tip clock in milliseconds; a test sets its own.
    virtual Uint64 _Milliseconds();
    // The tip texts of the resources, in order.
    virtual void _ReadTips(std::vector<cPXString>& out);
    // The window builder's text style of the id, or null.
    virtual cKWRefPtr<cIKWFont> _GetTextStyle(Uint32 id);
    // The picture of the loading screens' picture group by instance, or null.
    virtual cKWRefPtr<cIKWBitmap> _LoadPicture(Uint32 instance);
    // The picture and mask kept in the save file of the current region's city of the name.
    virtual bool _LoadCityPictures(const cIKWString& cityName, cKWRefPtr<cIKWBitmap>& picture,
                                   cKWRefPtr<cIKWBitmap>& mask);
    // The graphics system's preparation before anything is drawn.
    virtual void _PrepareScreen();
    // The composed surface goes to the screen at the area, and the frame is shown: the city is
    // opened inside one message, so no frame of the window tree would show it.
    virtual void _Present();

private:
    // The city's own pictures, else the default pair of its size class.
    void _TakeCityPictures();
    void _Draw();
    void _DrawLines(cIKWFont& first, cIKWFont& rest, Uint32 firstLine, Uint32 lineCount);

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWBitmap> mSurface;
    cKWRefPtr<cIKWBitmap> mCityPicture;
    cKWRefPtr<cIKWBitmap> mCityPictureMask;
    cKWRefPtr<cIKWBitmap> mBackgroundPicture;
    cKWRefPtr<cIKWFont> mTipFont;
    cKWRefPtr<cIKWFont> mStatusFont;
    std::vector<cPXString> mTips;
    cPXString mLines[3];
    Uint32 mLineColours[3] = {0, 0, 0};
    Uint32 mBackgroundColour = 0;
    KWRect mArea;
    KWRect mTextArea;
    Uint64 mTipShownAt = 0;
    // The city the pictures were taken for; null before any.
    const cIVYRCity* mPicturesCity = nullptr;
    bool mActive = false;
    bool mPlainMode = false;
    Uint32 mShuffleSeed = 0xffffffff;
};
