/*
 * Lets a renderer start against a city without building a real one. The application hands out the
 * city, the city hands out its terrain as a subsystem, and the terrain hands out the view that
 * answers for the render layer interface. The test joins these through public pointers that start
 * null, so each link must be set before anything asks for it, and the test keeps the objects
 * alive.
 */
#pragma once

// An application holding one city of a given size whose only subsystem is its terrain, and that
// terrain with a view object: what the renderer reads when a city starts.

#include "city/cIVYRCity.h"
#include "render/cIVYRRenderLayer.h"
#include "tests/city/FakeApp.h"
#include "tests/terrain/cTestTerrain.h"
#include "util/cKWRefCount.h"

// Takes its counting from cKWRefCountOf, unlike the terrain and the city, which answer AddRef and
// Release themselves.
class cStartTerrainView : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Another id leaves *out untouched, so a caller must go by the return value.
        if (iid != kVYRRenderLayerIID)
            return false;
        *out = static_cast<cIVYRRenderLayer*>(this);
        // The pointer handed out carries a reference that the caller must release.
        AddRef();
        return true;
    }
    bool Draw(cVYRDrawContext&) override { return true; }
    // Reports no hit and leaves the last array unwritten.
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }
};

class cStartTerrain : public cTestTerrain
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // The render layer id fails here: the layer is reached by querying what GetViewInterface
        // returns.
        if (iid != kTRNTerrainIID)
            return false;
        *out = static_cast<cITRNTerrain*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++references; }
    // Only lowers the counter and never deletes, so the test owns the terrain and can still read
    // it afterwards. A Release at 0 would wrap to 4294967295.
    Uint32 Release() override { return --references; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void OnPostCityInit() override { ++postCityInits; }
    // Passes the pointer on without adding a reference.
    cIKWUnknown* GetViewInterface() const override { return view; }
    cIKWUnknown* view = nullptr;
    // Starts at 1 for the test's own hold. Two successful queries take it to 3, and two releases
    // bring it back to 1.
    Uint32 references = 1;
    int postCityInits = 0;
};

class cStartCity : public cIVYRCity
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is constant, so references to the city leave no trace and never end its life.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        // Other subsystems come back null, as does the terrain until the field is set.
        return which == kVYRSubsystemTerrain ? terrain : nullptr;
    }
    // Only width and depth carry the size: with width at 1024, GetCellCountX still returns 0 and
    // IsPointInCity still returns false.
    Float32 GetCityWidth() const override { return width; }
    Float32 GetCityDepth() const override { return depth; }
    bool Init() override { return false; }
    bool Shutdown() override { return false; }
    Uint32 GetCityID() const override { return 0; }
    void SetCityID(Uint32) override {}
    Uint32 AllocateSerialNumber() override { return 0; }
    bool GetFoundingLanguage(Uint32&, Uint32&) const override { return false; }
    bool GetCurrentLanguage(Uint32&, Uint32&) const override { return false; }
    void GetSaveFilePath(cIKWString&) const override {}
    void SetSaveFilePath(const cIKWString&) override {}
    void GetCityName(cIKWString&) const override {}
    void SetCityName(const cIKWString&) override {}
    bool IsCityNameChosen() const override { return false; }
    void SetCityNameChosen(bool) override {}
    void GetMayorName(cIKWString&) const override {}
    void SetMayorName(const cIKWString&) override {}
    void GetCityText(cIKWString&) const override {}
    void SetCityText(const cIKWString&) override {}
    Uint32 GetOpeningDay() const override { return 0; }
    void SetOpeningDay(Uint32) override {}
    bool IsEstablished() const override { return false; }
    void SetEstablished(bool) override {}
    bool WriteRebuildData(cIKWDBSegmentSaveFile*) override { return false; }
    Uint32 GetDifficultyLevel() const override { return 0; }
    void SetDifficultyLevel(Uint32) override {}
    void GetLocation(Float32&, Float32&) const override {}
    void SetLocation(Float32, Float32) override {}
    Float32 GetLocationExtra() const override { return 0; }
    void SetLocationExtra(Float32) override {}
    Uint32 GetHemisphere() const override { return 0; }
    Uint32 GetCitySizeClass() const override { return 0; }
    bool SetCitySize(Float32, Float32) override { return false; }
    Float32 GetCellSizeX() const override { return 0; }
    Float32 GetCellSizeZ() const override { return 0; }
    Sint32 GetCellCountX() const override { return 0; }
    Sint32 GetCellCountZ() const override { return 0; }
    // The conversions write nothing, so the output arguments keep whatever the caller put in them.
    void WorldToCell(Float32, Float32, Sint32&, Sint32&) const override {}
    void CellToWorld(Sint32, Sint32, Float32&, Float32&) const override {}
    void CellCenterToWorld(Sint32, Sint32, Float32&, Float32&) const override {}
    bool IsPointInCity(Float32, Float32) const override { return false; }
    bool IsCellInCity(Sint32, Sint32) const override { return false; }
    bool IsCellCornerInCity(Sint32, Sint32) const override { return false; }
    void ToggleSimulatorFlag() override {}
    bool IsSimulatorFlagClear() const override { return false; }
    Uint32 PopDisasterLock() override { return 0; }
    void PushDisasterLock() override {}
    bool IsDisasterLocked() const override { return false; }
    void PushModalLock() override {}
    Uint32 PopModalLock() override { return 0; }
    Uint32 GetModalLockCount() const override { return 0; }
    bool UpdateTerrainRect(const Sint32 (&)[4]) override { return false; }

    cIVYRCitySubsystem* terrain = nullptr;
    Float32 width = 0.0f;
    Float32 depth = 0.0f;
};

// The application's city and render settings; neither is held.
class cStartApp : public cFakeAppBase
{
public:
    // An application's shutdown runs what is still registered: the renderer's cleanup must not
    // outlive the test that registered it with this application.
    ~cStartApp() override { RunShutdownCallbacks(); }
    cIVYRCity* GetCity() const override { return city; }
    cVYRRenderSettings* GetRenderSettings() override { return settings; }

    // Shutdown callbacks run from the destructor can still reach this pointer through GetCity, so
    // the city must outlive the application.
    cIVYRCity* city = nullptr;
    cVYRRenderSettings* settings = nullptr;
};
