/*
 * Declares the one object that is both a system service, started by Init and ended by Shutdown,
 * and the builder that windows ask for shared looks and new controls. The setters fill id-keyed
 * tables, and the creators read them at the moment a control is made, so the tables should be
 * filled first. Extensions added with AddFactory come before the standard kinds in
 * CreateWindowByKind. Controls are returned with a reference for the caller, while the table
 * getters lend theirs.
 */
#pragma once

#include "framework/cKWSystemService.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "util/cKWRefPtr.h"

#include <unordered_map>
#include <vector>

class cIKWGraphicSystem;
class cIKWWinListBox;
class cISndDataSourceManager;

// The window builder service: the shared colours, font styles, images, texts and font-style
// names of the program's windows, and the one-call creators of the standard controls.
class cKWWinBuilder : public cKWSystemService, public cIKWWinBuilder
{
public:
    // As the service, with a count of 0.
    static cIKWUnknown* Create();
    cKWWinBuilder();
    ~cKWWinBuilder() override;
    // A copy would share the started extensions, and its destructor would stop them a second time.
    cKWWinBuilder(const cKWWinBuilder&) = delete;
    cKWWinBuilder& operator=(const cKWWinBuilder&) = delete;

    // kKWWinBuilderIID gives the builder, kKWSystemServiceIID and 1 the service.
    bool QueryInterface(Uint32 iid, void** out) override;
    // The count calls reach the object through both bases; forwarding them to the service gives it
    // a single count, whichever interface it is held by.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    // Null for an unknown id. The pointer carries no reference, as with GetImage, GetText and
    // GetName.
    cIKWFont* GetFontStyle(Uint32 id) override;
    // The table holds its own reference to the font and releases the one it replaces; null removes
    // the entry.
    void SetFontStyle(Uint32 id, cIKWFont* font) override;
    cIKWBitmap* GetImage(Uint32 id) override;
    void SetImage(Uint32 id, cIKWBitmap* image) override;
    cIKWWinBtn* CreateStandardButton(Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                                     const KWRect* imageRect, Uint32 posKey) override;
    cIKWWinBtn* CreateButton(Uint32 style, Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                             const KWRect* imageRect, Uint32 posKey) override;
    cIKWWinBtn* CreateToggleButton(Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                                   const KWRect* imageRect, Uint32 posKey) override;
    cIKWWinBtn* CreateCheckButton(Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                                  const KWRect* imageRect, Uint32 posKey) override;
    cIKWWinText* CreateText(Uint32 id, const cIKWString& caption) override;
    cIKWWinOptGrp* CreateOptGrp(Uint32 id, const cIKWString& caption, const KWRect* area) override;
    cIKWWinBMP* CreateBMP(Uint32 id, cIKWBitmap* image, bool sizeToImage) override;
    // Direction 1 is horizontal, and other values get the vertical image.
    cIKWWinSlider* CreateSlider(Uint32 id, Uint32 direction, Sint32 minimum, Sint32 maximum,
                                Sint32 value) override;
    cIKWWinScrollbar* CreateScrollbar(Uint32 id, Uint32 direction, Sint32 minimum, Sint32 maximum,
                                      Sint32 value) override;
    cIKWWinSpinner* CreateSpinner(Uint32 id, Uint32 digits, Sint32 minimum, Sint32 maximum,
                                  Sint32 step, Sint32 value) override;
    cIKWWinLineInput* CreateLineInput(Uint32 id, bool editable) override;
    cIKWWinBtn* CreateStandardButton2(Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                                      const KWRect* imageRect, Uint32 posKey) override;
    cIKWWinBtn* CreateToggleButton2(Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                                    const KWRect* imageRect, Uint32 posKey) override;
    cIKWWinBtn* CreateCheckButton2(Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                                   const KWRect* imageRect, Uint32 posKey) override;
    cIKWWinBtn* CreateCheckButton3(Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                                   const KWRect* imageRect, Uint32 posKey) override;
    // False for null, for an object without the extension interface and for one whose Start fails.
    bool AddFactory(cIKWUnknown* extension) override;
    // Calls Stop before letting go; false when the extension is not in the list.
    bool RemoveFactory(cIKWUnknown* extension) override;
    bool CreateWindowByKind(Uint32 kind, Uint32 iid, void** out) override;
    void SetUISoundParam(Uint32 value) override;
    Uint32 GetUISoundParam() override;
    Uint32 GetDefaultUISound(Uint32 index) override;
    void SetDefaultUISound(Uint32 index, Uint32 soundId) override;
    void GetColorRGB(Uint32 id, Uint8& red, Uint8& green, Uint8& blue) override;
    Uint32 GetColor(Uint32 id) override;
    void SetColor(Uint32 id, Uint8 red, Uint8 green, Uint8 blue) override;
    void SetColorNative(Uint32 id, Uint32 pixel) override;
    cIKWString* GetText(Uint32 id) override;
    void SetText(Uint32 id, cIKWString* text) override;
    cIKWString* GetName(Uint32 id) override;
    // An exact match, or 0 when no entry has the name.
    Uint32 FindIDByName(const cIKWString& name) override;
    void SetName(Uint32 id, cIKWString* name) override;
    Uint32 GetDoubleClickTime() override { return mDoubleClickTime; }
    void SetDoubleClickTime(Uint32 ms) override { mDoubleClickTime = ms; }
    bool CreateStandardWindow(Uint32 kind, Uint32 iid, void** out) override;

private:
    // The check-box and radio-button kinds' look on a fresh button.
    void _SetUpTwoStateButton(cIKWWinBtn& button, bool radio);
    // The outlined look with the main caption and no fill.
    void _SetUpOptGrpLook(cIKWWinOptGrp& group);
    // The face fill, the default font and the UI colours, sunken and outlined.
    void _SetUpListBoxLook(cIKWWinListBox& list);

    // Makes a second Init do nothing; Shutdown clears it.
    bool mbInitialized = false;
    // Null before Init, after Shutdown and when the service is missing, so it is tested before
    // use; the same goes for mpAudio.
    cKWRefPtr<cIKWGraphicSystem> mGraphicSystem;
    cKWRefPtr<cISndDataSourceManager> mpAudio;
    // Each value is packed as 0x00RRGGBB, independent of the display's pixel format.
    std::unordered_map<Uint32, Uint32> mColors;
    std::unordered_map<Uint32, cKWRefPtr<cIKWFont>> mFontStyles;
    std::unordered_map<Uint32, cKWRefPtr<cIKWBitmap>> mImages;
    std::unordered_map<Uint32, cKWRefPtr<cIKWString>> mTexts;
    // Keyed by id, so FindIDByName has to walk through the entries.
    std::unordered_map<Uint32, cKWRefPtr<cIKWString>> mNames;
    // Started extensions in the order they are asked. An entry is added after its Start succeeds
    // and erased after its Stop.
    std::vector<cKWRefPtr<cIKWWinFactoryExtension>> mFactories;
    // In milliseconds. The builder just keeps it for others to read, and it survives a Shutdown.
    Uint32 mDoubleClickTime = 750;
};
