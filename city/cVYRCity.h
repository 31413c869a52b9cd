#pragma once

#include "city/cIVYRCity.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIKWDBSegment;
class cKWCommandParameters;
class cKWPropertyHolder;

// The root object of the open city. It owns every city subsystem, keeps the city's identity and
// its cell grid, answers the city commands and cheat codes, and is the record that a save file
// holds for the city; through its object references the saved subsystems come back.
class cVYRCity : public cIVYRCity, public cIKWMessageTarget, public cIKWSerializableObject
{
public:
    static constexpr Uint32 kRecordVersion = 12;
    static constexpr Uint32 kOldestRecordVersion = 8;
    static constexpr Uint32 kMaxNameBytes = 128;
    static constexpr Uint32 kMaxTextBytes = 256;
    static constexpr Sint32 kMaxCellCount = 256;

    // Becomes the current city.
    cVYRCity();
    ~cVYRCity() override;
    cVYRCity(const cVYRCity&) = delete;
    cVYRCity& operator=(const cVYRCity&) = delete;

    static cIKWUnknown* Create();

    // Ids 1, kVYRCityIID and kVYRCityCID give the city; every id it does not know goes to its
    // property set.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The release of the last reference shuts the city down and destroys it.
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    Uint32 GetCityID() const override { return mCityID; }
    void SetCityID(Uint32 id) override { mCityID = id; }
    Uint32 AllocateSerialNumber() override { return ++mSerialCounter; }
    bool GetFoundingLanguage(Uint32& language, Uint32& country) const override;
    bool GetCurrentLanguage(Uint32& language, Uint32& country) const override;
    void GetSaveFilePath(cIKWString& out) const override { out.Copy(mSaveFilePath); }
    void SetSaveFilePath(const cIKWString& path) override { mSaveFilePath = path; }
    void GetCityName(cIKWString& out) const override { out.Copy(mCityName); }
    void SetCityName(const cIKWString& name) override;
    bool IsCityNameChosen() const override { return mbNameChosen; }
    void SetCityNameChosen(bool chosen) override { mbNameChosen = chosen; }
    void GetMayorName(cIKWString& out) const override { out.Copy(mMayorName); }
    void SetMayorName(const cIKWString& name) override;
    void GetCityText(cIKWString& out) const override { out.Copy(mCityText); }
    void SetCityText(const cIKWString& text) override;
    Uint32 GetOpeningDay() const override { return mOpeningDay; }
    void SetOpeningDay(Uint32 day) override { mOpeningDay = day; }
    bool IsEstablished() const override { return mbEstablished; }
    void SetEstablished(bool established) override;
    bool WriteRebuildData(cIKWDBSegmentSaveFile* segment) override;
    Uint32 GetDifficultyLevel() const override { return mDifficultyLevel; }
    // Levels above 2 are taken as 2.
    void SetDifficultyLevel(Uint32 level) override;
    void GetLocation(Float32& longitude, Float32& latitude) const override;
    void SetLocation(Float32 longitude, Float32 latitude) override;
    Float32 GetLocationExtra() const override { return mLocationExtra; }
    void SetLocationExtra(Float32 value) override { mLocationExtra = value; }
    Uint32 GetHemisphere() const override { return mLatitude > 0 ? 1 : 2; }

    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override;

    Uint32 GetCitySizeClass() const override;
    bool SetCitySize(Float32 width, Float32 depth) override;
    Float32 GetCityWidth() const override { return mWidth; }
    Float32 GetCityDepth() const override { return mDepth; }
    Float32 GetCellSizeX() const override { return mCellSizeX; }
    Float32 GetCellSizeZ() const override { return mCellSizeZ; }
    Sint32 GetCellCountX() const override { return mCellCountX; }
    Sint32 GetCellCountZ() const override { return mCellCountZ; }
    void WorldToCell(Float32 x, Float32 z, Sint32& cellX, Sint32& cellZ) const override;
    void CellToWorld(Sint32 cellX, Sint32 cellZ, Float32& x, Float32& z) const override;
    void CellCenterToWorld(Sint32 cellX, Sint32 cellZ, Float32& x, Float32& z) const override;
    bool IsPointInCity(Float32 x, Float32 z) const override;
    bool IsCellInCity(Sint32 cellX, Sint32 cellZ) const override;
    bool IsCellCornerInCity(Sint32 cellX, Sint32 cellZ) const override;

    void ToggleSimulatorFlag() override;
    bool IsSimulatorFlagClear() const override;

    Uint32 PopDisasterLock() override;
    void PushDisasterLock() override { ++mDisasterLockCount; }
    bool IsDisasterLocked() const override { return mDisasterLockCount > 0; }
    void PushModalLock() override { ++mModalLockCount; }
    Uint32 PopModalLock() override;
    Uint32 GetModalLockCount() const override { return mModalLockCount; }

    bool UpdateTerrainRect(const Sint32 (&rect)[4]) override;

    // Pre-save, the city commands and the cheat codes; true for every message.
    bool DoMessage(cIKWMessage* message) override;

    // Version 12 with all 53 subsystem references; read accepts versions 8 to 12.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRCityCID; }

    bool IsReadFromSave() const { return mbReadFromSave; }
    bool AreRegionImagesStale() const { return mbRegionImagesStale; }
    cKWPropertyHolder* GetPropertyHolder() const { return mpProperties; }

private:
    // A save-file record kept byte for byte across a load and a save.
    struct sPassThroughRecord
    {
        cKWPersistResourceKey key;
        std::vector<Uint8> data;
    };

    void _CreateSubsystems();
    void _RegisterTargets(bool add);
    void _RegisterCheatCodes(bool add);
    void _PostNameChange(Uint32 type);
    void _DoCommand(Uint32 id, const cKWCommandParameters* input, cKWCommandParameters* output);
    void _DoCheatCode(Uint32 code, const cIKWString* text);
    bool _ReadSizes(cIKWReadStream& stream);
    // The city and mayor names the save holds for the current language replace the stored ones.
    void _ReadNameOverrides(cIKWReadStream& stream);
    void _ReadCheatCodeState(cIKWReadStream& stream);
    void _WriteCheatCodeState(cIKWWriteStream& stream) const;
    void _ReadPassThroughRecords(cIKWReadStream& stream);
    void _WritePassThroughRecords(cIKWWriteStream& stream) const;
    void _PrepareRegionImages(cIKWDBSegment* target, const cIKWString* oldPath, bool keep);

    Uint32 mRefCount = 0;
    bool mbInitialized = false;
    bool mbEstablished = false;
    Uint32 mDifficultyLevel = 0;
    bool mbReadFromSave = false;
    bool mbNameChosen = false;
    Uint32 mCityID = 0;
    Uint32 mSerialCounter = 0;
    Uint32 mFoundingLanguage = 0;
    Uint32 mFoundingCountry = 0;
    Uint32 mCurrentLanguage = 0;
    Uint32 mCurrentCountry = 0;
    Uint32 mOpeningDay = 0;
    cPXString mSaveFilePath;
    cPXString mCityName;
    cPXString mFirstCityName;
    cPXString mMayorName;
    cPXString mFirstMayorName;
    cPXString mCityText;
    cPXString mFirstCityText;
    Float32 mLongitude = 122.06f;
    Float32 mLatitude = 37.91f;
    Float32 mLocationExtra = 46.0f;
    Uint32 mDisasterLockCount = 0;
    Uint32 mModalLockCount = 0;
    Float32 mWidth = 0;
    Float32 mDepth = 0;
    Float32 mCellSizeX = 16.0f;
    Float32 mCellSizeZ = 16.0f;
    Float32 mCellsPerMetreX = 0.0625f;
    Float32 mCellsPerMetreZ = 0.0625f;
    Sint32 mCellCountX = 0;
    Sint32 mCellCountZ = 0;
    cKWRefPtr<cIVYRCitySubsystem> mSubsystems[kVYRCitySubsystemCount];
    bool mbRegionImagesStale = true;
    std::vector<sPassThroughRecord> mPassThrough;
    cKWRefPtr<cKWPropertyHolder> mpProperties;
};
