#pragma once

#include "ui/builder/KWWinBuilderIDs.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWinBMP;
class cIKWWinBtn;
class cIKWWinLineInput;
class cIKWWinOptGrp;
class cIKWWinScrollbar;
class cIKWWinSlider;
class cIKWWinSpinner;
class cIKWWinText;
struct KWRect;

// The window builder service, which keeps the font styles, images, colours, texts and names
// that windows and controls share, and makes the standard controls. Objects passed in and
// answered carry no reference unless said; every control made comes with one reference for the
// caller, who parents, places and shows it. Controls work without the service.
class cIKWWinBuilder : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // The font under the id, without a reference; null when there is none.
    virtual cIKWFont* GetFontStyle(Uint32 id) = 0;
    // Replaces and releases any font under the id; a font given is kept with a reference.
    virtual void SetFontStyle(Uint32 id, cIKWFont* font) = 0;
    // As the font styles, for the shared images.
    virtual cIKWBitmap* GetImage(Uint32 id) = 0;
    virtual void SetImage(Uint32 id, cIKWBitmap* image) = 0;
    // Buttons by style: 2 standard, 3 toggle, 4 check or radio.
    virtual cIKWWinBtn* CreateStandardButton(Uint32 id, const cIKWString& caption,
                                             cIKWBitmap* image, const KWRect* imageRect,
                                             Uint32 posKey) = 0;
    virtual cIKWWinBtn* CreateButton(Uint32 style, Uint32 id, const cIKWString& caption,
                                     cIKWBitmap* image, const KWRect* imageRect,
                                     Uint32 posKey) = 0;
    virtual cIKWWinBtn* CreateToggleButton(Uint32 id, const cIKWString& caption,
                                           cIKWBitmap* image, const KWRect* imageRect,
                                           Uint32 posKey) = 0;
    virtual cIKWWinBtn* CreateCheckButton(Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                                          const KWRect* imageRect, Uint32 posKey) = 0;
    virtual cIKWWinText* CreateText(Uint32 id, const cIKWString& caption) = 0;
    virtual cIKWWinOptGrp* CreateOptGrp(Uint32 id, const cIKWString& caption,
                                        const KWRect* area) = 0;
    virtual cIKWWinBMP* CreateBMP(Uint32 id, cIKWBitmap* image, bool sizeToImage) = 0;
    // Direction 1 horizontal, 2 vertical.
    virtual cIKWWinSlider* CreateSlider(Uint32 id, Uint32 direction, Sint32 minimum,
                                        Sint32 maximum, Sint32 value) = 0;
    virtual cIKWWinScrollbar* CreateScrollbar(Uint32 id, Uint32 direction, Sint32 minimum,
                                              Sint32 maximum, Sint32 value) = 0;
    // Digits 0 none, 1 left, 2 right.
    virtual cIKWWinSpinner* CreateSpinner(Uint32 id, Uint32 digits, Sint32 minimum,
                                          Sint32 maximum, Sint32 step, Sint32 value) = 0;
    virtual cIKWWinLineInput* CreateLineInput(Uint32 id, bool editable) = 0;
    // The same as the operations without the number.
    virtual cIKWWinBtn* CreateStandardButton2(Uint32 id, const cIKWString& caption,
                                              cIKWBitmap* image, const KWRect* imageRect,
                                              Uint32 posKey) = 0;
    virtual cIKWWinBtn* CreateToggleButton2(Uint32 id, const cIKWString& caption,
                                            cIKWBitmap* image, const KWRect* imageRect,
                                            Uint32 posKey) = 0;
    virtual cIKWWinBtn* CreateCheckButton2(Uint32 id, const cIKWString& caption,
                                           cIKWBitmap* image, const KWRect* imageRect,
                                           Uint32 posKey) = 0;
    virtual cIKWWinBtn* CreateCheckButton3(Uint32 id, const cIKWString& caption,
                                           cIKWBitmap* image, const KWRect* imageRect,
                                           Uint32 posKey) = 0;
    // Extensions (kKWWinFactoryExtensionIID) are asked for a kind before the built-in ones.
    virtual bool AddFactory(cIKWUnknown* extension) = 0;
    virtual bool RemoveFactory(cIKWUnknown* extension) = 0;
    virtual bool CreateWindowByKind(Uint32 kind, Uint32 iid, void** out) = 0;
    // Handed to the audio service; nothing, or 0, without it.
    virtual void SetUISoundParam(Uint32 value) = 0;
    virtual Uint32 GetUISoundParam() = 0;
    // Buttons ask indexes 0, 1 and 2 for the sounds they lack.
    virtual Uint32 GetDefaultUISound(Uint32 index) = 0;
    virtual void SetDefaultUISound(Uint32 index, Uint32 soundId) = 0;
    // 0, 0, 0 for an unknown id.
    virtual void GetColorRGB(Uint32 id, Uint8& red, Uint8& green, Uint8& blue) = 0;
    // The named colour as a display pixel value; 0 for an unknown id or without a display.
    virtual Uint32 GetColor(Uint32 id) = 0;
    virtual void SetColor(Uint32 id, Uint8 red, Uint8 green, Uint8 blue) = 0;
    virtual void SetColorNative(Uint32 id, Uint32 pixel) = 0;
    // As the font styles, for shared texts.
    virtual cIKWString* GetText(Uint32 id) = 0;
    virtual void SetText(Uint32 id, cIKWString* text) = 0;
    // The name kept under the id, without a reference; null when there is none.
    virtual cIKWString* GetName(Uint32 id) = 0;
    // The id of the first name that equals the given one, letter case included; 0 for none.
    virtual Uint32 FindIDByName(const cIKWString& name) = 0;
    // As SetFontStyle, for the names of font-style ids.
    virtual void SetName(Uint32 id, cIKWString* name) = 0;
    virtual Uint32 GetDoubleClickTime() = 0;
    virtual void SetDoubleClickTime(Uint32 ms) = 0;
    virtual bool CreateStandardWindow(Uint32 kind, Uint32 iid, void** out) = 0;
};

// What another module adds to the builder to make window kinds of its own, or to replace
// built-in ones.
class cIKWWinFactoryExtension : public cIKWUnknown
{
public:
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool CreateWindowByKind(Uint32 kind, Uint32 iid, void** out) = 0;
};

template <typename T>
class cKWRefPtr;

// The builder service with a reference; false and empty when it is missing.
bool GetWindowBuilderService(cKWRefPtr<cIKWWinBuilder>& out);
