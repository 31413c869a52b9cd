/*
 * Brings the city view's on-screen indicators in line with the running city: speed buttons, status
 * icon, cost label, rating meter, day and night buttons, and clock. Apart from the cost label,
 * which is drawn from member state into an overlay surface, the methods look up subsystems and
 * windows afresh on each call and quietly skip what is absent. Some updates chain: the speed
 * buttons refresh the status icon, a lighting change refreshes its buttons and the scene, and the
 * clock refreshes its tip. The meter also carries state between calls, so _SetUpRatingMeter has to
 * run before UpdateRatingMeter for the arrows to have a starting row and position.
 */
#include "advisors/cIVYR24HourClock.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "automata/cIVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/common/IVYRWinAlertBorder.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRLightingManager.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/window/KWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "util/KWRect.h"
#include "util/cIKWLanguage.h"
#include "util/cPXString.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr Uint32 kIndicatorsPictureGroup = 0x46a006b0;

// The position in this array is the speed that GetZurSpeed reports, so reordering the entries
// would check the wrong button.
constexpr Uint32 kSpeedButtons[] = {0x6a4fbb31, 0x4a4fbb60, 0x8998bbdf};

constexpr Uint32 kAlertDisasterPicture = 0x14315e60;
constexpr Uint32 kAlertPausePicture = 0x14315e61;
constexpr Uint32 kAlertSituationPicture = 0x14315e62;

// Lighting modes 0, 1 and 2 in this order.
constexpr Uint32 kDayNightButtons[] = {0xca35cb74, 0xca35cb76, 0xca35cb78};

constexpr Uint32 kMeterPicture = 0x14015549;
constexpr Uint32 kRisingArrowID = 0x6a5a4156;
constexpr Uint32 kFallingArrowID = 0xca5a415e;
// Arrow length for one row of change on the meter; with the change capped at 3 rows, an arrow is
// at most 21 pixels wide.
constexpr Sint32 kArrowRowPixels = 7;

constexpr Uint32 kCostLabelStyle = 0xe2b14587;
constexpr Uint32 kCostLabelFallbackStyle = 0x68963c4c;
// Right edge for the text before its offsets. The outline reaches 3 pixels further, which is why
// the shown area ends at 124 + 4 = 128.
constexpr Sint32 kCostLabelRightEdge = 124;
// The black outline's offsets, then the text's own.
constexpr Sint32 kCostLabelOutline[8][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1},
                                            {2, 3}, {3, 1}, {3, 2}, {3, 3}};
// The middle of the outline's 3 by 3 square of offsets, so the black copies stick out one pixel on
// every side of the text.
constexpr Sint32 kCostLabelText[2] = {2, 2};
// Affordable, beyond the funds, frozen.
constexpr Uint8 kCostLabelColours[3][3] = {{255, 255, 40}, {255, 40, 40}, {255, 255, 255}};
constexpr Uint32 kCostLabelDrawFlag = 0x8000000;

constexpr Uint32 kTimeTextID = 0x29ee06d8;
constexpr Uint32 kClockPanelID = 0xe9889775;
constexpr Uint32 kClockPictureID = 0x6a64e353;
constexpr Uint32 kClockStrip = 0x13d14ca3;
constexpr Sint32 kClockFrameSide = 37;
constexpr Uint32 kClockButtonID = 0xaa75ca06;
constexpr Uint32 kTimeTipID = 0xaa771fd7;
constexpr Uint32 kTimeTipTextID = 0xaa771fc7;

cIVYR24HourClock* IndicatorsClock()
{
    return VYRGetCachedCitySubsystemAs<cIVYR24HourClock>(kVYRSubsystem24HourClock);
}

// Writes the time in the current language's format, or in a plain one when there is no language or
// its FormatTime fails. A negative minute asks for the hour alone: in the plain format 9 and 5
// give "9:05", 9 and -1 give "9".
void IndicatorsTime(Sint32 hour, Sint32 minute, cPXString& out)
{
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    const cIKWLanguage* language =
        languages ? languages->GetLanguageSettings(languages->GetCurrentLanguage()) : nullptr;
    if (!language || !language->FormatTime(hour, minute, -1, out))
    {
        if (minute < 0)
            out.Sprintf("%d", hour);
        else
            out.Sprintf("%d:%02d", hour, minute);
    }
}

// Gives an empty pointer for a null root or an unknown ID, so callers test only the result.
cKWRefPtr<cIKWWinBtn> IndicatorsButton(cIKWWin* root, Uint32 id)
{
    cKWRefPtr<cIKWWinBtn> button;
    if (root)
        root->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid());
    return button;
}

// The city's mayor rating, 0 without the simulator.
Sint32 IndicatorsRating()
{
    auto* aura = VYRGetCachedCitySubsystemAs<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator);
    return aura ? aura->GetCityAura() : 0;
}

// The meter picture's row for the rating: the lowest rating the first row, the highest the last.
Sint32 IndicatorsMeterRow(Sint32 rating, Uint32 height)
{
    // Shifts the rating from -100..100 to 0..200; ratings outside that range count as the nearest
    // end. The 64-bit type keeps the sum and the product below from overflowing.
    const Sint64 value = std::clamp<Sint64>(Sint64(rating) + 100, 0, 200);
    const Sint64 row = value * Sint64(height) / 200;
    // The top rating would land one row past the end: with 100 rows, rating 0 gives row 50, but
    // rating 100 gives 200 * 100 / 200 = 100, cut to 99. A height of 0 yields row 0.
    return static_cast<Sint32>(std::clamp<Sint64>(row, 0, std::max<Sint64>(Sint64(height) - 1, 0)));
}

} // namespace

// Speed buttons and the status icon

void cVYRView3DWin::UpdateSpeedButtons()
{
    const cIVYRSimulator* simulator =
        VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    const bool paused = !simulator || simulator->IsPaused();
    // Without a simulator the speed is -1, which matches no index, so every button is unchecked
    // and shows its paused half.
    const Sint32 speed = simulator ? simulator->GetZurSpeed() : -1;
    for (Sint32 index = 0; index < Sint32(std::size(kSpeedButtons)); ++index)
    {
        const cKWRefPtr<cIKWWinBtn> button = IndicatorsButton(mUIRoot.get(), kSpeedButtons[index]);
        if (!button)
            continue;
        button->SetChecked(index == speed);
        cIKWBitmap* picture = nullptr;
        if (!button->GetImage(picture) || !picture)
            continue;
        // The picture is two equal halves, one above the other.
        const Sint32 half = static_cast<Sint32>(picture->GetHeight() / 2);
        // Upper half while running, lower half while paused. Using 2 * half keeps both halves
        // equal for an odd height: 41 rows give 0 to 20 and 20 to 40, and the last row is left
        // out.
        const KWRect wanted{0, paused ? half : 0, static_cast<Sint32>(picture->GetWidth()),
                            paused ? 2 * half : half};
        KWRect shown{};
        // Left and right are the same in both states, so top and bottom suffice to tell that the
        // right half is already showing and the style need not be set again.
        if (button->GetFrameRect(shown) && shown.top == wanted.top && shown.bottom == wanted.bottom)
            continue;
        button->SetStyle(button->GetStyle(), picture, &wanted);
    }
    // The icon depends on the pause state too, so it is refreshed together with the buttons.
    UpdateStatusIcon();
}

void cVYRView3DWin::UpdateStatusIcon()
{
    cKWRefPtr<IVYRWinAlertBorder> border;
    if (!FindWindowByIDAs(kVYRWinAlertBorderWindowID, kVYRWinAlertBorderIID, border.AsPPVoid()) ||
        !border)
        return;
    const auto* disasters =
        VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer);
    auto* situations =
        VYRGetCachedCitySubsystemAs<cIVYRCitySituationManager>(kVYRSubsystemCitySituationManager);
    const cIVYRSimulator* simulator =
        VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    // Only one picture fits, so the order of the tests is the priority: a disaster hides a current
    // mission, and a mission hides the pause sign. With none of them the picture stays 0 and the
    // border gets a null image.
    Uint32 picture = 0;
    if (disasters && disasters->IsDisasterInProgress())
        picture = kAlertDisasterPicture;
    else if (situations && situations->GetCurrentMission())
        picture = kAlertSituationPicture;
    else if (simulator && simulator->IsPaused())
        picture = kAlertPausePicture;
    cKWRefPtr<cIKWBitmap> image;
    if (picture)
        image.Attach(LoadLayoutImage(kIndicatorsPictureGroup, picture));
    border->SetBorderImage(image.get());
}

// The cost label

void cVYRView3DWin::_DrawCostLabel()
{
    if (mCostMode == 0 || !mOverlaySurface || !mOverlayPicture)
        return;
    cPXString text;
    _FormatCostAmount(text);
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWFont* font = builder ? builder->GetFontStyle(kCostLabelStyle) : nullptr;
    if (!font && builder)
        font = builder->GetFontStyle(kCostLabelFallbackStyle);
    // Leaving here, before the surface is cleared, keeps the previous label in place.
    if (!font)
        return;
    const char* chars = text.ToChar();
    const Uint32 length = text.Strlen();
    KWRect extent{};
    font->GetTextExtent(chars, length, extent);
    const Sint32 width = extent.right - extent.left;
    // The text is right-aligned: a wider amount starts further left and the right edge stays put.
    // A width of 60 starts at 64.
    const Sint32 x0 = kCostLabelRightEdge - width;
    if (mOverlaySurface->Lock(kKWWinLockFill))
    {
        // Wipes the previous amount first; otherwise a shorter text would leave the old one's left
        // part visible.
        mOverlaySurface->Clear(0, nullptr);
        mOverlaySurface->Unlock(kKWWinLockFill);
    }
    if (!font->BeginDraw(mOverlaySurface.get()))
        return;
    // Any state above 2 takes the last colour, which keeps the index inside the table.
    const Uint8* colour = kCostLabelColours[std::min<Uint32>(mCostColourState, 2)];
    const Uint32 shade = mOverlaySurface->MakeColorA(colour[0], colour[1], colour[2], 255);
    const Uint32 black = mOverlaySurface->MakeColorA(0, 0, 0, 255);
    // All the black copies go down before the coloured text, which would otherwise be partly
    // covered. Subtracting the extent's left and top puts the measured box, not the font's origin,
    // at the wanted spot.
    for (const auto& offset : kCostLabelOutline)
        font->DrawText(mOverlaySurface.get(), x0 + offset[0] - extent.left, offset[1] - extent.top,
                       chars, length, black, kCostLabelDrawFlag, nullptr, nullptr);
    font->DrawText(mOverlaySurface.get(), x0 + kCostLabelText[0] - extent.left,
                   kCostLabelText[1] - extent.top, chars, length, shade, kCostLabelDrawFlag,
                   nullptr, nullptr);
    font->EndDraw(mOverlaySurface.get());
    // The window shows the text with its outline, from the surface's right part.
    const Sint32 height = extent.bottom - extent.top;
    // For a text 60 wide and 15 high this is 64, 0, 128, 19: the text plus 4 pixels each way for
    // offsets up to 3 and the outline. Text wider than 124 is cut at the left edge, and the height
    // is capped at 32.
    mCostTextArea = {std::max(x0, 0), 0, kCostLabelRightEdge + 4, std::min(height + 4, 32)};
    mOverlayPicture->SetImageRect(mCostTextArea);
}

// The mayor-rating meter

void cVYRView3DWin::_SetUpRatingMeter()
{
    cKWRefPtr<cIKWBitmap> picture;
    picture.Attach(LoadLayoutImage(kIndicatorsPictureGroup, kMeterPicture));
    // Where the first update stands: no arrow shows for the city's own start.
    mPreviousMeterRow = picture ? IndicatorsMeterRow(IndicatorsRating(), picture->GetHeight()) : 0;
    cKWRefPtr<cIKWWinGen> meter;
    cIKWWin* arrow = nullptr;
    if (FindWindowByIDAs(kClockPanelID, kKWWinGenIID, meter.AsPPVoid()) && meter &&
        (arrow = meter->GetWindow()->FindWindowByID(kFallingArrowID)) != nullptr)
    {
        // The falling arrow's layout position has to be read before the update below, since
        // UpdateRatingMeter places the arrow relative to it.
        mRatingTrendBase[0] = arrow->GetLeft();
        mRatingTrendBase[1] = arrow->GetTop();
    }
    UpdateRatingMeter();
}

void cVYRView3DWin::UpdateRatingMeter()
{
    cKWRefPtr<cIKWBitmap> picture;
    picture.Attach(LoadLayoutImage(kIndicatorsPictureGroup, kMeterPicture));
    cKWRefPtr<cIKWGraphicSystem> graphics;
    KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemIID, graphics);
    cKWRefPtr<cIKWBitmap> surface;
    // An early return here or further down leaves mPreviousMeterRow alone, so the next successful
    // update measures its change from the last row shown.
    if (!picture || picture->GetHeight() == 0 || !graphics ||
        !graphics->CreateBitmap(surface.AsOutParam()) || !surface)
        return;
    cKWPixelFormat format;
    picture->GetPixelFormat(format);
    const Uint32 width = picture->GetWidth();
    const Uint32 height = picture->GetHeight();
    if (!surface->Create(width, height, format))
        return;
    // The picture is a strip of colours; the meter shows the rating's colour all over.
    const Sint32 row = IndicatorsMeterRow(IndicatorsRating(), height);
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
            surface->SetPixel(x, y, picture->GetPixel(x, static_cast<Uint32>(row)));
    cKWRefPtr<cIKWWinGen> meter;
    if (!FindWindowByIDAs(kClockPanelID, kKWWinGenIID, meter.AsPPVoid()) || !meter)
        return;
    meter->SetImage(surface.get());
    // The window keeps the new picture without drawing it again by itself.
    meter->GetWindow()->Invalidate();
    cIKWWin* rising = meter->GetWindow()->FindWindowByID(kRisingArrowID);
    cIKWWin* falling = meter->GetWindow()->FindWindowByID(kFallingArrowID);
    // The arrow's length is capped at 3 rows, but the full new row is stored next. A jump from row
    // 10 to 20 shows as 3 once, and the following update starts from 20.
    const Sint32 d = std::clamp(row - mPreviousMeterRow, -3, 3);
    mPreviousMeterRow = row;
    // Only the arrow of this month's way shows: a rise's arrow left from an earlier month
    // would tell the opposite of a fall.
    if (rising)
    {
        if (d > 0)
        {
            rising->SetSize(d * kArrowRowPixels, rising->GetHeight());
            rising->Show();
        }
        else
            rising->Hide();
    }
    if (falling)
    {
        if (d < 0)
        {
            falling->SetSize(-d * kArrowRowPixels, falling->GetHeight());
            // Keeps the falling arrow's right end fixed at base + 21 while its length varies: d =
            // -1 is 7 wide at base + 14, d = -3 is 21 wide at base + 0.
            falling->MoveTo(mRatingTrendBase[0] + (d + 3) * kArrowRowPixels, mRatingTrendBase[1]);
            falling->Show();
        }
        else
            falling->Hide();
    }
}

// Day and night

void cVYRView3DWin::SetDayNightButton(Uint32 button)
{
    // Turns a button ID into its mode, which is its index in the array; an ID not listed there
    // changes nothing.
    for (Uint32 mode = 0; mode < std::size(kDayNightButtons); ++mode)
        if (kDayNightButtons[mode] == button)
            _SetLightingMode(mode);
}

void cVYRView3DWin::_SetLightingMode(Uint32 mode)
{
    // The clock has to take the mode first, because both calls at the end read it back from the
    // clock rather than from the argument.
    if (cIVYR24HourClock* clock = IndicatorsClock())
        clock->SetDisplayMode(static_cast<Sint32>(mode));
    // Kept for the next city and the next start; saved only when it changed.
    if (cIVYRApp* app = VYRGetCachedApp())
        if (cVYRPreferences* preferences = app->GetPreferences();
            preferences && mode <= 2 && preferences->GetLightingMode() != mode &&
            preferences->SetLightingMode(static_cast<Uint8>(mode)))
            app->SavePreferences();
    _CheckDayNightButtons();
    _UpdateTimeOfDayLighting();
}

void cVYRView3DWin::_CheckDayNightButtons()
{
    const cIVYR24HourClock* clock = IndicatorsClock();
    if (!clock)
        return;
    const Uint32 mode = clock->GetMode();
    // These buttons are looked up in mModalPanel, not mUIRoot; while that panel is null each
    // lookup comes back empty and nothing is touched.
    for (Uint32 index = 0; index < std::size(kDayNightButtons); ++index)
        if (const cKWRefPtr<cIKWWinBtn> button =
                IndicatorsButton(mModalPanel.get(), kDayNightButtons[index]))
            button->SetChecked(index == mode);
}

void cVYRView3DWin::_UpdateTimeOfDayLighting()
{
    const cIVYR24HourClock* clock = IndicatorsClock();
    cIVYRLightingManager* lighting = mRenderer ? mRenderer->GetSceneLighting() : nullptr;
    if (!clock || !lighting)
        return;
    // The clock shows its own time but in the fixed modes, which stand at noon or midnight.
    Float32 time =
        static_cast<Float32>(clock->GetHour()) + static_cast<Float32>(clock->GetMinute()) / 60.0f;
    if (clock->GetMode() == kVYRClockModeDayOnly)
        time = 12.0f;
    else if (clock->GetMode() == kVYRClockModeNightOnly)
        time = 0.0f;
    // Redraws the whole view only when SetHour reports true, sparing the cost on other calls.
    // mRenderer can't be null here, as lighting was obtained through it.
    if (lighting->SetHour(time))
        mRenderer->RedrawAll();
}

// The clock

void cVYRView3DWin::_UpdateClock(Uint32 hour, Uint32 minute)
{
    const cIVYR24HourClock* clock = IndicatorsClock();
    // An hour of 24 or more means "take the clock's hour"; the minute is still used as passed in.
    // Without a clock there is nothing to show and the tip isn't updated either.
    if (hour >= 24)
    {
        if (!clock)
            return;
        hour = clock->GetHour();
    }
    if (cIKWWin* text = FindWindowByID(kTimeTextID))
    {
        cPXString caption;
        IndicatorsTime(static_cast<Sint32>(hour), static_cast<Sint32>(minute), caption);
        text->SetCaption(caption);
    }
    cKWRefPtr<cIKWWinBMP> picture;
    if (clock && mUIRoot && FindWindowByID(kClockPanelID) &&
        mUIRoot->FindWindowByIDAs(kClockPictureID, kKWWinBMPIID, picture.AsPPVoid()) && picture)
    {
        // Two frames an hour: the second from the half hour on.
        const Sint32 frame = static_cast<Sint32>(2 * hour + (clock->GetMinute() > 29 ? 1 : 0));
        cKWRefPtr<cIKWBitmap> strip;
        strip.Attach(LoadLayoutImage(kIndicatorsPictureGroup, kClockStrip));
        if (strip)
        {
            picture->SetImage(strip.get());
            picture->SetFlag(kKWWinBMPFlagImageRect, true);
            picture->SetImageRect({kClockFrameSide * frame, 0,
                                   kClockFrameSide * frame + kClockFrameSide, kClockFrameSide});
            // A new frame of the same strip changes no image: the window draws it only when told.
            if (cIKWWin* window = picture->GetWindow())
                window->Invalidate();
        }
    }
    _UpdateTimeTip();
}

void cVYRView3DWin::_UpdateTimeTip()
{
    const cIVYR24HourClock* clock = IndicatorsClock();
    cIKWWin* tip = mUIRoot ? mUIRoot->FindWindowByID(kTimeTipID) : nullptr;
    if (!clock || !tip)
        return;
    const cKWRefPtr<cIKWWinBtn> button = IndicatorsButton(mUIRoot.get(), kClockButtonID);
    // The tip lives only as long as the clock button is highlighted, so a call after the highlight
    // ends is what hides it.
    if (!button || !button->GetBtnFlag(kKWWinBtnFlagHilited))
    {
        tip->Hide();
        return;
    }
    cPXString text;
    IndicatorsTime(static_cast<Sint32>(clock->GetHour()), -1, text);
    if (cIKWWin* parent = tip->GetParent())
    {
        // The sortable flag is switched on just for the move to the front, then put back to what
        // it was so that the tip's own setting isn't altered.
        const bool sortable = tip->GetFlag(kKWWinFlagSortable);
        tip->SetFlag(kKWWinFlagSortable, true);
        parent->BringChildToFront(tip);
        tip->SetFlag(kKWWinFlagSortable, sortable);
    }
    tip->Show();
    if (cIKWWin* caption = tip->FindWindowByID(kTimeTipTextID))
        caption->SetCaption(text);
}
