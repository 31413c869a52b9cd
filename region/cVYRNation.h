#pragma once

#include "city/cVYRLinearCurve.h"
#include "framework/cIKWMessageTarget.h"
#include "region/cIVYRNation.h"
#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <map>
#include <memory>
#include <vector>

class cIVYRTutorialRegistry;

// The nation: it owns the regions and their folders, opens the current one, installs the default
// and tutorial regions and answers the tuning curves.
class cVYRNation : public cIVYRNation, public cIKWMessageTarget
{
public:
    // Where the tuning curves come from.
    static constexpr Uint32 kTuningType = 0x6534284a;
    static constexpr Uint32 kTuningGroup = 0xe7e2c2db;
    static constexpr Uint32 kTuningInstance = 0x4a1f6115;
    static constexpr Uint32 kCurveIdsProperty = 0x4a1f629f;
    static constexpr Uint32 kFirstCurveProperty = 0x4a1f62a0;
    static constexpr Uint32 kOffsetsProperty = 0x4a1f6300;
    static constexpr Uint32 kDifficultyLevels = 3;

    cVYRNation() = default;
    cVYRNation(const cVYRNation&) = delete;
    cVYRNation& operator=(const cVYRNation&) = delete;

    static cIKWUnknown* Create();

    // The program-wide folders, set up by the first Init of the process (empty before it, and
    // without an application).
    static const cPXString& GetProgramRegionsFolder();
    static const cPXString& GetProgramDownloadsFolder();
    // The next Init sets the folders up again: a test of another user folder in the same
    // process.
    static void ForgetProgramFolders();

    // Copies every file below the source folder to the same place below the destination, over
    // any file there, and makes each copy writable; missing folders are made only with
    // makeFolders.
    static void CopyFolderTree(const cPXString& destination, const cPXString& source,
                               bool makeFolders = true);

    // The first name in [first, last) equal to the text byte for byte, case and length included;
    // last when none is.
    template <typename tIterator>
    static tIterator FindName(tIterator first, tIterator last, const cIKWString& name)
    {
        for (; first != last; ++first)
            if (first->IsEqual(name, true))
                return first;
        return last;
    }

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    void GetRegionsFolder(cIKWString& out) const override { out.Copy(GetProgramRegionsFolder()); }
    Uint32 GetRegionCount() const override { return static_cast<Uint32>(mRegions.size()); }
    Sint32 GetCurrentRegionIndex() const override { return mCurrentRegion; }
    cIVYRRegion* GetCurrentRegion() const override { return GetRegion(mCurrentRegion); }
    void SetCurrentRegion(Sint32 index) override;
    bool FindRememberedRegion(Sint32& index) const override;
    cIVYRRegion* GetRegion(Sint32 index) const override;
    void DeleteRegion(Sint32 index) override;
    Sint32 AddNewRegion(const cIKWString& name) override;
    void InstallTutorialRegions() override;
    void GetDownloadsFolder(cIKWString& out) const override
    {
        out.Copy(GetProgramDownloadsFolder());
    }
    // Without a simulator the calendar stands at its start, January 2000.
    Float32 GetTuningValue(Uint32 curveId) override;
    // The value at a date of the simulation calendar (month 1 to 12). Without a curve for the id
    // or for id 0 the curve part is 0; a difficulty level without an offset adds nothing.
    Float32 GetTuningValueAt(Uint32 curveId, Sint32 year, Uint32 month) const;
    // Nothing gives the demand's curve or its table by city size: the type's own curve of the
    // tuning, where it has one, at the months of the calendar, else 0.
    Float32 GetRegionalDemand(Uint32 type) override;

    // Installs the tutorial regions on kVYRMessageRefreshTutorialRegions; true for every message.
    bool DoMessage(cIKWMessage* message) override;

protected:
    virtual ~cVYRNation() = default;

    bool mbInitialized = false;
    Uint32 mRefCount = 0;
    std::vector<cKWRefPtr<cIVYRRegion>> mRegions;
    Sint32 mCurrentRegion = -1;
    std::map<Uint32, std::unique_ptr<cVYRPiecewiseLinearCurve>> mCurves;
    std::vector<Float32> mOffsets;

private:
    static void _SetUpFolders();
    void _LoadTuning();
    bool _EnumerateRegions();
    bool _InstallDefaultRegions();
    void _ChooseCurrentRegion(const cPXString& tutorialName);
    // The default tutorial region's folder name for the application's feature level.
    static cPXString _DefaultTutorialRegionName();
    // The region whose folder name, lower-cased, is the name; -1 for none.
    Sint32 _FindRegionByFolder(const cPXString& name) const;
    // Every city file of the folder that is no tutorial's goes to the downloads folder.
    static void _RescuePlayerCities(const cPXString& folder);
    // False when the region could not be had: the installation stops.
    void _InstallTutorialRegionsFrom(cIVYRTutorialRegistry* registry);
    bool _InstallTutorialRegion(const cPXString& name);
};
