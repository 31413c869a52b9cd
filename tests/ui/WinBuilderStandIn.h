/*
 * Supplies a window builder for tests that need one to be present but not to do anything: set-up
 * succeeds, set calls are dropped, and creation and look-up report a miss through null, false or
 * zero. The first class holds these answers and defines no reference counting or interface query,
 * so a class built on it adds those and overrides just the calls its test needs answered. The
 * second class joins the same answers to a framework service, whose count then governs the
 * lifetime of the whole object.
 */
#pragma once

// A window builder that has nothing: every look-up misses and nothing is made. Stand-ins derive
// from it and answer what their test needs.
#include "framework/cKWSystemService.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"

class cWinBuilderStandIn : public cIKWWinBuilder
{
public:
    // Success lets start-up code that checks the result carry on with a builder that holds
    // nothing.
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    cIKWFont* GetFontStyle(Uint32) override { return nullptr; }
    void SetFontStyle(Uint32, cIKWFont*) override {}
    cIKWBitmap* GetImage(Uint32) override { return nullptr; }
    void SetImage(Uint32, cIKWBitmap*) override {}
    cIKWWinBtn* CreateStandardButton(Uint32, const cIKWString&, cIKWBitmap*, const KWRect*,
                                     Uint32) override
    {
        return nullptr;
    }
    cIKWWinBtn* CreateButton(Uint32, Uint32, const cIKWString&, cIKWBitmap*, const KWRect*,
                             Uint32) override
    {
        return nullptr;
    }
    cIKWWinBtn* CreateToggleButton(Uint32, const cIKWString&, cIKWBitmap*, const KWRect*,
                                   Uint32) override
    {
        return nullptr;
    }
    cIKWWinBtn* CreateCheckButton(Uint32, const cIKWString&, cIKWBitmap*, const KWRect*,
                                  Uint32) override
    {
        return nullptr;
    }
    cIKWWinText* CreateText(Uint32, const cIKWString&) override { return nullptr; }
    cIKWWinOptGrp* CreateOptGrp(Uint32, const cIKWString&, const KWRect*) override
    {
        return nullptr;
    }
    cIKWWinBMP* CreateBMP(Uint32, cIKWBitmap*, bool) override { return nullptr; }
    cIKWWinSlider* CreateSlider(Uint32, Uint32, Sint32, Sint32, Sint32) override { return nullptr; }
    cIKWWinScrollbar* CreateScrollbar(Uint32, Uint32, Sint32, Sint32, Sint32) override
    {
        return nullptr;
    }
    cIKWWinSpinner* CreateSpinner(Uint32, Uint32, Sint32, Sint32, Sint32, Sint32) override
    {
        return nullptr;
    }
    cIKWWinLineInput* CreateLineInput(Uint32, bool) override { return nullptr; }
    cIKWWinBtn* CreateStandardButton2(Uint32, const cIKWString&, cIKWBitmap*, const KWRect*,
                                      Uint32) override
    {
        return nullptr;
    }
    cIKWWinBtn* CreateToggleButton2(Uint32, const cIKWString&, cIKWBitmap*, const KWRect*,
                                    Uint32) override
    {
        return nullptr;
    }
    cIKWWinBtn* CreateCheckButton2(Uint32, const cIKWString&, cIKWBitmap*, const KWRect*,
                                   Uint32) override
    {
        return nullptr;
    }
    cIKWWinBtn* CreateCheckButton3(Uint32, const cIKWString&, cIKWBitmap*, const KWRect*,
                                   Uint32) override
    {
        return nullptr;
    }
    bool AddFactory(cIKWUnknown*) override { return false; }
    bool RemoveFactory(cIKWUnknown*) override { return false; }
    // The out pointer is left unwritten along with the false result, so a caller must read it only
    // after true or set it to null beforehand. CreateStandardWindow behaves the same way.
    bool CreateWindowByKind(Uint32, Uint32, void**) override { return false; }
    void SetUISoundParam(Uint32) override {}
    Uint32 GetUISoundParam() override { return 0; }
    Uint32 GetDefaultUISound(Uint32) override { return 0; }
    void SetDefaultUISound(Uint32, Uint32) override {}
    // There is no result to report a miss with, so all three outputs are written and no caller
    // reads an unset colour. Each id gives black, in line with the 0 from GetColor.
    void GetColorRGB(Uint32, Uint8& red, Uint8& green, Uint8& blue) override
    {
        red = green = blue = 0;
    }
    Uint32 GetColor(Uint32) override { return 0; }
    void SetColor(Uint32, Uint8, Uint8, Uint8) override {}
    void SetColorNative(Uint32, Uint32) override {}
    cIKWString* GetText(Uint32) override { return nullptr; }
    void SetText(Uint32, cIKWString*) override {}
    cIKWString* GetName(Uint32) override { return nullptr; }
    Uint32 FindIDByName(const cIKWString&) override { return 0; }
    void SetName(Uint32, cIKWString*) override {}
    // Stays at 500 whatever SetDoubleClickTime was given, so one test step can't change the timing
    // seen by another.
    Uint32 GetDoubleClickTime() override { return 500; }
    void SetDoubleClickTime(Uint32) override {}
    bool CreateStandardWindow(Uint32, Uint32, void**) override { return false; }
};

// The empty builder as a framework service under the builder's id.
class cWinBuilderServiceStandIn : public cKWSystemService, public cWinBuilderStandIn
{
public:
    cWinBuilderServiceStandIn() : cKWSystemService(kKWWinBuilderServiceID, kKWWinBuilderPriority) {}
    // Answers the builder's id itself and leaves other ids to the service base. The cast is needed
    // because the two bases lie at different addresses in the object, and a pointer passed out as
    // void can't be adjusted by the receiver.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWWinBuilderIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWWinBuilder*>(this);
        // The caller owns this reference and has to release it.
        AddRef();
        return true;
    }
    // AddRef and Release both forward to the service base, so a reference taken through a builder
    // pointer and one taken through a service pointer land in the same count.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
};
