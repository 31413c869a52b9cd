/*
 * Keeps the colours, fonts, images, texts and names that the program's windows share, and builds
 * ready-styled controls from them. The creators get a bare control through BuilderMake, which asks
 * the object factory first and falls back to the control's own Create, then dress it from the
 * tables. CreateWindowByKind asks the registered extensions in turn and ends at
 * CreateStandardWindow, which makes the stock control and passes it on in the requested interface.
 * Init fetches the graphics and audio services; before it and after Shutdown, display colours and
 * sound settings read as 0.
 */
#include "ui/builder/cKWWinBuilder.h"

#include "audio/cISndDataSourceManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCOMDirector.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "ui/controls/KWWinBMP.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinLineInput.h"
#include "ui/controls/KWWinListBox.h"
#include "ui/controls/KWWinOptGrp.h"
#include "ui/controls/KWWinScrollbar.h"
#include "ui/controls/KWWinSlider.h"
#include "ui/controls/KWWinSpinner.h"
#include "ui/controls/KWWinText.h"
#include "ui/controls/cIKWWinLineInput.h"
#include "ui/controls/cIKWWinListBox.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "util/KWRect.h"
#include "util/cIKWString.h"
#include "util/cPXString.h"

#include <cstring>

namespace
{

// A row of the starting palette, which Init feeds to SetColor one by one.
struct sBuilderColor
{
    Uint32 id;
    Uint8 red, green, blue;
};

// The colours every program starts with; kKWColorUIText is left to the application.
constexpr sBuilderColor kBuilderInitColors[] = {
    {kKWColorBlack, 0x00, 0x00, 0x00},          {kKWColorMaroon, 0x80, 0x00, 0x00},
    {kKWColorGreen, 0x00, 0x80, 0x00},          {kKWColorOlive, 0x80, 0x80, 0x40},
    {kKWColorNavy, 0x00, 0x00, 0x80},           {kKWColorPurple, 0x80, 0x00, 0x80},
    {kKWColorTeal, 0x00, 0x80, 0x80},           {kKWColorGray, 0x80, 0x80, 0x80},
    {kKWColorSilver, 0xc0, 0xc0, 0xc0},         {kKWColorRed, 0xff, 0x00, 0x00},
    {kKWColorLime, 0x00, 0xff, 0x00},           {kKWColorYellow, 0xff, 0xff, 0x00},
    {kKWColorBlue, 0x00, 0x00, 0xff},           {kKWColorAqua, 0x00, 0xff, 0xff},
    {kKWColorWhite, 0xff, 0xff, 0xff},          {kKWColorUIShadow, 0x40, 0x40, 0x40},
    {kKWColorUIEdgeDark, 0x40, 0x40, 0x40},     {kKWColorUIEdgeLight, 0xc0, 0xc0, 0xc0},
    {kKWColorUIFace, 0xff, 0xff, 0xff},         {kKWColorUIHighlight, 0xc0, 0xc0, 0xc0},
    {kKWColorUITextDisabled, 0xa0, 0xa0, 0xa0}, {kKWColorUITextHilite, 0xff, 0xff, 0xff},
};

// The control by class id from the object factory, else made here when a maker is given; the
// caller gets one reference in out either way.
bool BuilderMakeControl(Uint32 classId, Uint32 iid, KWClassCreateFunc makeDirectly, void** out)
{
    *out = nullptr;
    // The factory comes first, so a class it offers under this id takes the place of the built-in
    // control. A success that leaves out null counts as a failure, and out is cleared again so
    // that nothing from the failed try reaches the caller.
    cIKWCOM* com = KWGetCOM();
    if (com && com->GetClassObject(classId, iid, out) && *out)
        return true;
    *out = nullptr;
    cIKWUnknown* made = makeDirectly ? makeDirectly() : nullptr;
    if (!made)
        return false;
    // This reference keeps the object alive during the query. With a maker that starts the count
    // at 0, as cKWWinBuilder::Create does, the Release below leaves just the caller's reference
    // after a success and destroys the object after a refusal.
    made->AddRef();
    const bool answered = made->QueryInterface(iid, out);
    made->Release();
    if (!answered)
        *out = nullptr;
    return answered;
}

// Hands the made object on in the asked interface, sets it up when that worked, and drops the
// local reference.
template <typename T, typename M>
bool BuilderOfferAndSetUp(T* made, Uint32 iid, void** out, M setUp)
{
    // The creators report failure as null, so their result can be passed in unchecked; out is then
    // left untouched.
    if (!made)
        return false;
    // The answer goes into a local first, so out keeps its old value when the interface is
    // refused.
    void* answer = nullptr;
    const bool answered = made->QueryInterface(iid, &answer);
    if (answered)
    {
        *out = answer;
        // The set-up works through made, whose reference is still held here, and is skipped for an
        // object that is about to be dropped.
        setUp(*made);
    }
    // For a fresh control the count goes from 1 to 2 with a successful query and back to 1 here,
    // which is the caller's. After a refusal it goes from 1 to 0 and the control is gone.
    made->Release();
    return answered;
}

// For controls that are already complete: the empty set-up leaves just the change of interface and
// the handing over of the reference.
bool BuilderOffer(cIKWUnknown* made, Uint32 iid, void** out)
{
    return BuilderOfferAndSetUp(made, iid, out, [](cIKWUnknown&) {});
}

// A table's value under the id without a reference; null when there is none.
template <typename T>
T* BuilderFind(const std::unordered_map<Uint32, cKWRefPtr<T>>& table, Uint32 id)
{
    // The pointer is lent: it is sure to be good only while the table keeps the entry, so a caller
    // that needs it longer has to add its own reference.
    const auto found = table.find(id);
    return found == table.end() ? nullptr : found->second.get();
}

// Releases the old value; null only removes. The new value is held first, so that storing
// what the table already holds does not free it on the way.
template <typename T>
void BuilderStore(std::unordered_map<Uint32, cKWRefPtr<T>>& table, Uint32 id, T* value)
{
    const cKWRefPtr<T> held(value);
    table.erase(id);
    // A null is never stored, so an entry that is found always has an object behind it;
    // FindIDByName uses its entries without a test because of this.
    if (held)
        table.emplace(id, held);
}

// T must be the interface that iid names: the pointer travels as void*, so the static_cast cannot
// check it. The result carries one reference for the caller, or is null when neither the factory
// nor the maker could supply the interface.
template <typename T>
T* BuilderMake(Uint32 classId, Uint32 iid, KWClassCreateFunc makeDirectly)
{
    void* out = nullptr;
    return BuilderMakeControl(classId, iid, makeDirectly, &out) ? static_cast<T*>(out) : nullptr;
}

} // namespace

cIKWUnknown* cKWWinBuilder::Create()
{
    // The pointer is taken from the service side of the object; a query for kKWWinBuilderIID leads
    // from there to the builder side.
    return static_cast<cIKWSystemService*>(new cKWWinBuilder());
}

cKWWinBuilder::cKWWinBuilder() : cKWSystemService(kKWWinBuilderServiceID, kKWWinBuilderPriority) {}

cKWWinBuilder::~cKWWinBuilder()
{
    // Covers a builder that is dropped without a Shutdown; after an earlier one the tables are
    // empty and nothing is stopped twice. Inside a destructor the virtual call reaches this
    // class's version.
    Shutdown();
}

bool cKWWinBuilder::QueryInterface(Uint32 iid, void** out)
{
    // The cast has to come before the pointer is stored in out: with two bases, the cIKWWinBuilder
    // part can have another address than the object itself, and a void* cannot be adjusted later.
    if (iid != kKWWinBuilderIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKWWinBuilder*>(this);
    AddRef();
    return true;
}

bool cKWWinBuilder::Init()
{
    // A repeated Init would otherwise put the starting colours back over those the application has
    // set since.
    if (mbInitialized)
        return true;
    // Set before the services are asked for, so that an Init arriving in the meantime returns at
    // once.
    mbInitialized = true;
    // Either service may be missing: the results are not checked, the methods that use the
    // pointers test them for null, and Init still succeeds.
    KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemIID, mGraphicSystem);
    KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID, mpAudio);
    for (const sBuilderColor& color : kBuilderInitColors)
        SetColor(color.id, color.red, color.green, color.blue);
    return true;
}

bool cKWWinBuilder::Shutdown()
{
    mColors.clear();
    mFontStyles.clear();
    mImages.clear();
    mTexts.clear();
    mNames.clear();
    // RemoveFactory stops the front extension and erases it, so the list shrinks until the loop
    // ends. The extensions are stopped while the graphics and audio pointers are still held, but
    // find the tables already empty.
    while (!mFactories.empty())
        RemoveFactory(mFactories.front().get());
    mGraphicSystem.Reset();
    mpAudio.Reset();
    // Lets a later Init fetch the services and fill in the starting colours again. The
    // double-click time is not reset.
    mbInitialized = false;
    return true;
}

// Tables

cIKWFont* cKWWinBuilder::GetFontStyle(Uint32 id)
{
    return BuilderFind(mFontStyles, id);
}

void cKWWinBuilder::SetFontStyle(Uint32 id, cIKWFont* font)
{
    BuilderStore(mFontStyles, id, font);
}

cIKWBitmap* cKWWinBuilder::GetImage(Uint32 id)
{
    return BuilderFind(mImages, id);
}

void cKWWinBuilder::SetImage(Uint32 id, cIKWBitmap* image)
{
    BuilderStore(mImages, id, image);
}

cIKWString* cKWWinBuilder::GetText(Uint32 id)
{
    return BuilderFind(mTexts, id);
}

void cKWWinBuilder::SetText(Uint32 id, cIKWString* text)
{
    BuilderStore(mTexts, id, text);
}

cIKWString* cKWWinBuilder::GetName(Uint32 id)
{
    return BuilderFind(mNames, id);
}

void cKWWinBuilder::SetName(Uint32 id, cIKWString* name)
{
    BuilderStore(mNames, id, name);
}

Uint32 cKWWinBuilder::FindIDByName(const cIKWString& name)
{
    // The lengths are compared first, so memcmp stays within both strings and a name that merely
    // begins like another does not match. The bytes must be equal, so upper and lower case differ.
    const Uint32 length = name.Strlen();
    // The map has no fixed order: when two ids carry the same name, either of them may be the
    // answer.
    for (const auto& [id, stored] : mNames)
    {
        if (stored->Strlen() == length && std::memcmp(stored->ToChar(), name.ToChar(), length) == 0)
            return id;
    }
    // 0 means not found, so a name meant to be looked up this way needs an id other than 0.
    return 0;
}

// Colours

void cKWWinBuilder::GetColorRGB(Uint32 id, Uint8& red, Uint8& green, Uint8& blue)
{
    const auto found = mColors.find(id);
    // An unknown id reads as black. Olive is stored as 0x808040: the first shift gives 0x80, the
    // second 0x8080, which the Uint8 cast cuts to 0x80, and the last cast gives 0x40.
    const Uint32 rgb = found == mColors.end() ? 0 : found->second;
    red = Uint8(rgb >> 16);
    green = Uint8(rgb >> 8);
    blue = Uint8(rgb);
}

Uint32 cKWWinBuilder::GetColor(Uint32 id)
{
    const auto found = mColors.find(id);
    // Without the graphics service no pixel value can be made, so even a known id gives 0 here,
    // while GetColorRGB still returns its channels.
    if (found == mColors.end() || !mGraphicSystem)
        return 0;
    const Uint32 rgb = found->second;
    // The pixel is made anew from the stored RGB on each call. A changed colour therefore shows in
    // the next GetColor, while controls set up earlier were given the old value.
    return mGraphicSystem->MakeDisplayColor(Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
}

void cKWWinBuilder::SetColor(Uint32 id, Uint8 red, Uint8 green, Uint8 blue)
{
    // Packed as 0x00RRGGBB, the layout that GetColorRGB and GetColor take apart: maroon becomes
    // 0x800000. An existing entry is overwritten.
    mColors[id] = (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
}

void cKWWinBuilder::SetColorNative(Uint32 id, Uint32 pixel)
{
    Uint8 red = 0, green = 0, blue = 0;
    // The table holds RGB, not pixels, so the value is split first. A failed split may have
    // changed some channels, so they are zeroed together; then, as without a graphics service,
    // black is stored.
    if (mGraphicSystem && !mGraphicSystem->SplitDisplayColor(pixel, red, green, blue))
        red = green = blue = 0;
    SetColor(id, red, green, blue);
}

// Sounds: the audio service keeps them; without it there is nothing to keep.

void cKWWinBuilder::SetUISoundParam(Uint32 value)
{
    if (mpAudio)
        mpAudio->SetDefaultVolume(value);
}

Uint32 cKWWinBuilder::GetUISoundParam()
{
    return mpAudio ? mpAudio->GetDefaultVolume() : 0;
}

Uint32 cKWWinBuilder::GetDefaultUISound(Uint32 index)
{
    return mpAudio ? mpAudio->GetAlias(index) : 0;
}

void cKWWinBuilder::SetDefaultUISound(Uint32 index, Uint32 soundId)
{
    if (mpAudio)
        mpAudio->SetAlias(index, soundId);
}

// Creating controls

cIKWWinBtn* cKWWinBuilder::CreateButton(Uint32 style, Uint32 id, const cIKWString& caption,
                                        cIKWBitmap* image, const KWRect* imageRect, Uint32 posKey)
{
    cIKWWinBtn* button = BuilderMake<cIKWWinBtn>(kKWWinBtnCID, kKWWinBtnIID, KWWinBtn::Create);
    if (!button)
        return nullptr;
    // Null when no button font has been set; it is passed on as it is.
    cIKWFont* font = GetFontStyle(kKWFontStyleButton);
    // The caller's image wins and the shared button image stands in for null, though that may be
    // null as well. The imageRect is passed on unchanged in both cases.
    if (!image)
        image = GetImage(kKWImageButton);
    // The window is used as a lent pointer, with no Release to match; the reference returned to
    // the caller is the button's.
    cIKWWin* window = button->GetWindow();
    window->SetID(id);
    window->SetCaption(caption);
    window->SetFillColorNative(GetColor(kKWColorSilver));
    button->SetFont(font);
    button->SetStyle(style, image, imageRect);
    window->SetPosKey(posKey);
    return button;
}

cIKWWinBtn* cKWWinBuilder::CreateStandardButton(Uint32 id, const cIKWString& caption,
                                                cIKWBitmap* image, const KWRect* imageRect,
                                                Uint32 posKey)
{
    return CreateButton(kKWWinBtnStyleStandard, id, caption, image, imageRect, posKey);
}

cIKWWinBtn* cKWWinBuilder::CreateToggleButton(Uint32 id, const cIKWString& caption,
                                              cIKWBitmap* image, const KWRect* imageRect,
                                              Uint32 posKey)
{
    return CreateButton(kKWWinBtnStyleToggle, id, caption, image, imageRect, posKey);
}

cIKWWinBtn* cKWWinBuilder::CreateCheckButton(Uint32 id, const cIKWString& caption,
                                             cIKWBitmap* image, const KWRect* imageRect,
                                             Uint32 posKey)
{
    return CreateButton(kKWWinBtnStyleRadioCheck, id, caption, image, imageRect, posKey);
}

cIKWWinBtn* cKWWinBuilder::CreateStandardButton2(Uint32 id, const cIKWString& caption,
                                                 cIKWBitmap* image, const KWRect* imageRect,
                                                 Uint32 posKey)
{
    // The numbered creators just forward to the unnumbered ones, so a change there reaches them
    // too.
    return CreateStandardButton(id, caption, image, imageRect, posKey);
}

cIKWWinBtn* cKWWinBuilder::CreateToggleButton2(Uint32 id, const cIKWString& caption,
                                               cIKWBitmap* image, const KWRect* imageRect,
                                               Uint32 posKey)
{
    return CreateToggleButton(id, caption, image, imageRect, posKey);
}

cIKWWinBtn* cKWWinBuilder::CreateCheckButton2(Uint32 id, const cIKWString& caption,
                                              cIKWBitmap* image, const KWRect* imageRect,
                                              Uint32 posKey)
{
    return CreateCheckButton(id, caption, image, imageRect, posKey);
}

cIKWWinBtn* cKWWinBuilder::CreateCheckButton3(Uint32 id, const cIKWString& caption,
                                              cIKWBitmap* image, const KWRect* imageRect,
                                              Uint32 posKey)
{
    return CreateCheckButton(id, caption, image, imageRect, posKey);
}

cIKWWinText* cKWWinBuilder::CreateText(Uint32 id, const cIKWString& caption)
{
    cIKWWinText* text = BuilderMake<cIKWWinText>(kKWWinTextCID, kKWWinTextIID, KWWinText::Create);
    if (!text)
        return nullptr;
    cIKWFont* font = GetFontStyle(kKWFontStyleDefault);
    cIKWWin* window = text->GetWindow();
    window->SetID(id);
    window->SetCaption(caption);
    text->SetFontStyle(font);
    // The text takes its colour from the font and not from kKWColorUIText; without a font the
    // colour is 0.
    text->SetTextColorNative(font ? font->GetColor() : 0);
    // Left, vertically centred.
    text->SetAlignment(1);
    text->SetOpaque(false);
    text->SetFlag(kKWWinTextFlagWrapped, false);
    // Comes after the caption, the font and the wrap flag, so that it works on the finished text.
    text->AutoFit(false, false);
    return text;
}

cIKWWinOptGrp* cKWWinBuilder::CreateOptGrp(Uint32 id, const cIKWString& caption, const KWRect* area)
{
    cIKWWinOptGrp* group =
        BuilderMake<cIKWWinOptGrp>(kKWWinOptGrpCID, kKWWinOptGrpIID, KWWinOptGrp::Create);
    if (!group)
        return nullptr;
    cIKWWin* window = group->GetWindow();
    window->SetID(id);
    window->SetCaption(caption);
    // Without an area the window keeps the position and size it was made with.
    if (area)
        window->SetArea(area->left, area->top, area->right, area->bottom);
    // The option-group kind in CreateStandardWindow gets the same look, but not the auto-fill that
    // follows here. Its second value is the height of the area: top 10 and bottom 74 give 64, and
    // no area gives 128.
    _SetUpOptGrpLook(*group);
    // Type 0 is the automatic fill.
    group->SetAutoFill(0, area ? area->bottom - area->top : 128);
    return group;
}

cIKWWinBMP* cKWWinBuilder::CreateBMP(Uint32 id, cIKWBitmap* image, bool sizeToImage)
{
    cIKWWinBMP* bitmap = BuilderMake<cIKWWinBMP>(kKWWinBMPCID, kKWWinBMPIID, KWWinBMP::Create);
    if (!bitmap)
        return nullptr;
    cIKWWin* window = bitmap->GetWindow();
    window->SetID(id);
    // Unlike CreateButton, this does not turn to the image table when the image is null.
    bitmap->SetImage(image);
    // A null image has no size to take, so sizeToImage has no effect then.
    if (sizeToImage && image)
        window->SetSize(Sint32(image->GetWidth()), Sint32(image->GetHeight()));
    return bitmap;
}

cIKWWinSlider* cKWWinBuilder::CreateSlider(Uint32 id, Uint32 direction, Sint32 minimum,
                                           Sint32 maximum, Sint32 value)
{
    cIKWWinSlider* slider =
        BuilderMake<cIKWWinSlider>(kKWWinSliderCID, kKWWinSliderIID, KWWinSlider::Create);
    if (!slider)
        return nullptr;
    slider->GetWindow()->SetID(id);
    slider->SetDirection(Sint32(direction));
    // Direction 1 takes the horizontal image and any other value the vertical one, while the
    // number itself is handed on unchanged.
    slider->SetImage(GetImage(direction == 1 ? kKWImageSliderHorizontal : kKWImageSliderVertical),
                     nullptr);
    // The limits go in before the value, so that the value meets its final range and not the one
    // the control was made with.
    slider->SetMinValue(minimum);
    slider->SetMaxValue(maximum);
    slider->SetValue(value);
    return slider;
}

cIKWWinScrollbar* cKWWinBuilder::CreateScrollbar(Uint32 id, Uint32 direction, Sint32 minimum,
                                                 Sint32 maximum, Sint32 value)
{
    cIKWWinScrollbar* bar = BuilderMake<cIKWWinScrollbar>(kKWWinScrollbarCID, kKWWinScrollbarIID,
                                                          KWWinScrollbar::Create);
    if (!bar)
        return nullptr;
    // Direction, image and limits belong to the slider inside the bar, while the value is set on
    // the bar itself, once the limits are in place.
    cIKWWinSlider* slider = bar->GetSlider();
    slider->SetDirection(Sint32(direction));
    slider->SetImage(GetImage(kKWImageScrollbar), nullptr);
    slider->SetMinValue(minimum);
    slider->SetMaxValue(maximum);
    bar->GetWindow()->SetID(id);
    bar->SetValue(value);
    return bar;
}

cIKWWinSpinner* cKWWinBuilder::CreateSpinner(Uint32 id, Uint32 digits, Sint32 minimum,
                                             Sint32 maximum, Sint32 step, Sint32 value)
{
    cIKWWinSpinner* spinner =
        BuilderMake<cIKWWinSpinner>(kKWWinSpinnerCID, kKWWinSpinnerIID, KWWinSpinner::Create);
    if (!spinner)
        return nullptr;
    spinner->SetImage(GetImage(kKWImageSpinner), nullptr);
    // The range comes before the value here too, for the same reason as in CreateSlider.
    spinner->SetRange(minimum, maximum);
    spinner->SetValue(value);
    spinner->SetStepSize(step);
    spinner->SetDigits(Sint32(digits));
    const Uint32 dark = GetColor(kKWColorUIEdgeDark);
    const Uint32 light = GetColor(kKWColorUIEdgeLight);
    spinner->SetOutlineColors(dark, dark, light, light);
    // The disabled state's digits.
    spinner->SetFontColor(2, GetColor(kKWColorSilver));
    spinner->GetWindow()->SetID(id);
    return spinner;
}

cIKWWinLineInput* cKWWinBuilder::CreateLineInput(Uint32 id, bool editable)
{
    cIKWWinLineInput* input = BuilderMake<cIKWWinLineInput>(kKWWinLineInputCID, kKWWinLineInputIID,
                                                            KWWinLineInput::Create);
    if (!input)
        return nullptr;
    input->SetEditable(editable);
    input->SetStyle(kKWWinLineInputStyleOutline3D);
    // Outline colour 0 is the left and top edge, 1 the right and bottom one.
    input->SetOutlineColor(0, GetColor(kKWColorUIEdgeDark));
    input->SetOutlineColor(1, GetColor(kKWColorUIEdgeLight));
    input->GetWindow()->SetID(id);
    return input;
}

// Factory extensions

bool cKWWinBuilder::AddFactory(cIKWUnknown* extension)
{
    if (!extension)
        return false;
    // Takes over the reference that the query adds and drops it on an early return.
    cKWRefPtr<cIKWWinFactoryExtension> factory;
    if (!extension->QueryInterface(kKWWinFactoryExtensionIID, factory.AsPPVoid()) || !factory)
        return false;
    // Adding an extension that is already listed stops it, starts it again and moves it to the end
    // of the asking order. If that Start fails, it is no longer in the list.
    RemoveFactory(factory.get());
    if (!factory->Start())
        return false;
    // Reached only after a successful Start, so RemoveFactory can call Stop on whatever it finds
    // in the list.
    mFactories.push_back(factory);
    return true;
}

bool cKWWinBuilder::RemoveFactory(cIKWUnknown* extension)
{
    for (auto it = mFactories.begin(); it != mFactories.end(); ++it)
    {
        // Compares addresses without a query, so the argument must be the cIKWUnknown reached from
        // the object's cIKWWinFactoryExtension interface; AddFactory and Shutdown pass just that.
        if (static_cast<cIKWUnknown*>(it->get()) != extension)
            continue;
        // Keeps the extension alive through Stop and the erase, even when the list held its last
        // reference.
        const cKWRefPtr<cIKWWinFactoryExtension> factory = *it;
        factory->Stop();
        mFactories.erase(it);
        return true;
    }
    return false;
}

bool cKWWinBuilder::CreateWindowByKind(Uint32 kind, Uint32 iid, void** out)
{
    // A copy, so that an extension may add or remove extensions while it is asked.
    const std::vector<cKWRefPtr<cIKWWinFactoryExtension>> factories = mFactories;
    // The order of adding decides: the first extension to answer true wins, and neither later ones
    // nor the standard kinds are tried.
    for (const cKWRefPtr<cIKWWinFactoryExtension>& factory : factories)
    {
        if (factory->CreateWindowByKind(kind, iid, out))
            return true;
    }
    return CreateStandardWindow(kind, iid, out);
}

// Standard kinds

void cKWWinBuilder::_SetUpOptGrpLook(cIKWWinOptGrp& group)
{
    group.SetStyleFlag(kKWWinOptGrpFlagMainCaption, true);
    group.SetStyleFlag(kKWWinOptGrpFlagDrawFill, false);
    group.SetStyleFlag(kKWWinOptGrpFlagOutline, true);
    const Uint32 dark = GetColor(kKWColorUIEdgeDark);
    group.SetOutlineColors(dark, dark, GetColor(kKWColorUIEdgeLight), dark);
}

void cKWWinBuilder::_SetUpTwoStateButton(cIKWWinBtn& button, bool radio)
{
    cIKWBitmap* image = GetImage(radio ? kKWImageRadioButton : kKWImageCheckBox);
    cIKWFont* font = GetFontStyle(kKWFontStyleCheckButton);
    if (!font)
        font = GetFontStyle(kKWFontStyleDefault);
    // The area used without an image: 128 wide and one line of the font high, or 32 without a
    // font. A line height of 18 gives 0, 0, 128, 18. With an image, GetBounds is asked to fill in
    // the image's own area instead.
    KWRect rect{0, 0, 128, font ? font->GetLineHeight() : 32};
    if (image)
        image->GetBounds(rect);
    button.SetFont(font);
    // Index 4 takes the disabled colour, 2 the hilited one and 0 the normal one. The normal one is
    // 0 until the application has set kKWColorUIText.
    button.SetColor(4, GetColor(kKWColorUITextDisabled));
    button.SetColor(2, GetColor(kKWColorUITextHilite));
    button.SetColor(0, GetColor(kKWColorUIText));
    // Right.
    button.SetAlign(2);
    button.SetGuttersSymmetric(2, 2);
    button.SetStyle(kKWWinBtnStyleRadioCheck, image, &rect);
}

void cKWWinBuilder::_SetUpListBoxLook(cIKWWinListBox& list)
{
    Uint8 red = 0, green = 0, blue = 0;
    // The fill is passed as RGB, so it keeps the stored face colour even without a graphics
    // service, when the GetColor values below are 0.
    GetColorRGB(kKWColorUIFace, red, green, blue);
    list.GetWindow()->SetFillColor(red, green, blue);
    list.SetFont(GetFontStyle(kKWFontStyleDefault));
    // States 0 normal, 2 hilited, 1 disabled.
    list.SetTextColor(0, GetColor(kKWColorUIText));
    list.SetTextColor(2, GetColor(kKWColorUITextHilite));
    list.SetTextColor(1, GetColor(kKWColorUITextDisabled));
    list.SetHighlightColor(GetColor(kKWColorUIHighlight));
    list.SetHighlightAlpha(1.0f);
    list.SetOutline(true);
    list.SetSunken(true);
    list.SetOutlineColors(GetColor(kKWColorUIEdgeDark), GetColor(kKWColorUIEdgeLight));
}

// Makes the stock control without asking the extensions, so an extension can call this from its
// own CreateWindowByKind to get the standard version and adapt it. The exception is the
// single-line text edit, which asks them for the multi-line kind.
bool cKWWinBuilder::CreateStandardWindow(Uint32 kind, Uint32 iid, void** out)
{
    // A kind says nothing about id or caption, so the controls made through the creators start
    // with id 0 and this text, and the caller sets its own afterwards.
    const cPXString empty;
    switch (kind)
    {
        case kKWWinKindButtonA:
        case kKWWinKindButtonB:
            return BuilderOffer(CreateButton(kKWWinBtnStyleStandard, 0, empty, nullptr, nullptr, 0),
                                iid, out);
        case kKWWinKindToggleA:
        case kKWWinKindToggleB:
            return BuilderOffer(CreateButton(kKWWinBtnStyleToggle, 0, empty, nullptr, nullptr, 0),
                                iid, out);
        case kKWWinKindText:
            return BuilderOffer(CreateText(0, empty), iid, out);
        case kKWWinKindHScrollbar:
        case kKWWinKindVScrollbar:
            // The horizontal kind passes direction 1 and the vertical one 2. The range is 0 to 200
            // with the value in the middle, at 100.
            return BuilderOffer(
                CreateScrollbar(0, kind == kKWWinKindHScrollbar ? 1 : 2, 0, 200, 100), iid, out);
        case kKWWinKindLineInput:
            return BuilderOffer(CreateLineInput(0, true), iid, out);
        case kKWWinKindGen:
            // Handed on as made, with nothing set from the tables; the bitmap kind below is
            // treated the same way.
            return BuilderOffer(
                BuilderMake<cIKWWinGen>(kKWWinGenCID, kKWWinGenIID, KWWinGen::Create), iid, out);
        case kKWWinKindBMP:
            return BuilderOffer(
                BuilderMake<cIKWWinBMP>(kKWWinBMPCID, kKWWinBMPIID, KWWinBMP::Create), iid, out);
        case kKWWinKindRadioButton:
        case kKWWinKindCheckBox:
            // Does not go through CreateButton, because these kinds have their own images, font
            // and colours.
            return BuilderOfferAndSetUp(
                BuilderMake<cIKWWinBtn>(kKWWinBtnCID, kKWWinBtnIID, KWWinBtn::Create), iid, out,
                [this, kind](cIKWWinBtn& button)
                { _SetUpTwoStateButton(button, kind == kKWWinKindRadioButton); });
        case kKWWinKindOptGrp:
            return BuilderOfferAndSetUp(
                BuilderMake<cIKWWinOptGrp>(kKWWinOptGrpCID, kKWWinOptGrpIID, KWWinOptGrp::Create),
                iid, out, [this](cIKWWinOptGrp& group) { _SetUpOptGrpLook(group); });
        case kKWWinKindListBox:
            return BuilderOfferAndSetUp(
                BuilderMake<cIKWWinListBox>(kKWWinListBoxCID, kKWWinListBoxIID,
                                            KWWinListBox::Create),
                iid, out, [this](cIKWWinListBox& list) { _SetUpListBoxLook(list); });
        case kKWWinKindTextEdit:
            return BuilderOfferAndSetUp(
                BuilderMake<cIKWWinTextEdit>(kKWWinTextEditCID, kKWWinTextEditIID,
                                             KWWinTextEdit::Create),
                iid, out,
                [this](cIKWWinTextEdit& edit)
                {
                    edit.SetFontStyle(GetFontStyle(kKWFontStyleDefault));
                    // Makes this the multi-line kind whatever the control starts with; the
                    // single-line kind adds the flag back afterwards.
                    edit.RemoveFlags(kKWWinTextEditSingleLine);
                    edit.SetFillColorNative(GetColor(kKWColorUIFace));
                    edit.SetHighlightColorNative(GetColor(kKWColorUIHighlight));
                    edit.SetColorNative(kKWWinTextEditColorHiliteText,
                                        GetColor(kKWColorUITextHilite));
                    // One colour serves the text, the caret and the outline.
                    const Uint32 text = GetColor(kKWColorUIText);
                    edit.SetColorNative(kKWWinTextEditColorText, text);
                    edit.SetTextColorNative(text);
                    edit.SetCaretColorNative(text);
                    edit.SetOutline(true, text);
                });
        case kKWWinKindTextEditLine:
        {
            // Through the multi-line kind, so that an extension replacing it replaces both.
            cIKWWinTextEdit* edit = nullptr;
            // The interface asked for has to match the type of edit, since the cast to void**
            // hides it from the compiler. The null test covers an extension that answers true
            // without giving an object.
            if (!CreateWindowByKind(kKWWinKindTextEdit, kKWWinTextEditIID,
                                    reinterpret_cast<void**>(&edit)) ||
                !edit)
                return false;
            // Set again below because an extension may have made the edit with another font. The
            // height multiplies before it divides, so a line height of 15 gives 45 / 2 = 22,
            // rounded down; without a font it is 16.
            cIKWFont* font = GetFontStyle(kKWFontStyleDefault);
            // One and a half lines before fitting.
            const Sint32 height = font ? font->GetLineHeight() * 3 / 2 : 16;
            edit->SetFontStyle(font);
            edit->AddFlags(kKWWinTextEditSingleLine);
            edit->SetArea(0, 0, 16, height);
            // The fit comes last, when the font, the single-line flag and the starting area are in
            // place.
            edit->AutoFit();
            // Gives up the reference received from CreateWindowByKind, so an edit that refuses iid
            // is not left behind.
            return BuilderOffer(edit, iid, out);
        }
        // An unknown kind fails with out untouched.
        default:
            return false;
    }
}
