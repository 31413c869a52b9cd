#pragma once

#include "city/cIVYRLot.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <list>
#include <memory>
#include <vector>

class cIKWMessage;
class cIKWReadStream;
class cIKWWriteStream;
class cVYRDepartmentBudget;
class cVYRLineItem;

// One level of a port kind: the lot it is built as, its upkeep, capacity and the cost of
// growing into it.
struct cVYRPortLevel
{
    Uint32 level = 0;
    Uint32 configuration = 0;
    Sint64 upkeep = 0;
    Uint32 capacity = 0;
    Sint64 growthCost = 0;
};

// One port kind, e.g. one size of airport, with its levels.
struct cVYRPortStage
{
    Uint32 index = 0xffffffff;
    Uint32 levelCount = 0;
    Float32 congestionThreshold = 0.0f;
    std::vector<cVYRPortLevel> levels;
    Uint8 sizeClass = 2;
    std::vector<std::vector<Float32>> shape;

    // The level's entry, null beyond the levels built.
    const cVYRPortLevel* GetLevel(Uint32 level) const
    {
        return level < levels.size() ? &levels[level] : nullptr;
    }
};

// One port lot of the city.
struct cVYRPortRecord
{
    Uint32 level = 0;
    cVYRPortStage* stage = nullptr;
    bool lotUnresolved = false;
    Sint16 cellX = 0;
    Sint16 cellZ = 0;
    Float32 spareRatio = 1.0f;
    bool replacing = false;
    Float32 lastUtilisation = 0.0f;
    cKWRefPtr<cIVYRLot> lot;
    Uint32 usage = 0;
};

// What the airport and seaport developers share: the records of the port lots, the port kinds
// and levels from tuning, the monthly evaluation of funding, use and condition, and growth in
// place. The derived developer fills in the hooks and hands its messages and records here.
class cVYRPortDeveloper
{
public:
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint16 kDerivedVersion = 2;
    static constexpr Uint32 kDepartmentGroup = 0xaa369059;
    static constexpr Uint32 kDepartmentNameGroup = 0x6a3ff01c;
    static constexpr Uint32 kLineItem = 1;

    cVYRPortDeveloper(Uint32 tuningInstance, Uint32 kindCode, Uint32 historyId, Uint32 departmentId,
                      Uint32 occupantGroup);
    virtual ~cVYRPortDeveloper();
    cVYRPortDeveloper(const cVYRPortDeveloper&) = delete;
    cVYRPortDeveloper& operator=(const cVYRPortDeveloper&) = delete;

    void GetAverageSpareCapacity(Float32& out) const;
    bool GetMostLoadedPort(Float32& spare, Uint32 (&cell)[2]);
    void GetPortLots(std::vector<cKWRefPtr<cIVYRLot>>& out);
    Uint32 CountPorts(Uint32 sizeMask, Uint32 levelMask) const;
    void GrowAllPorts();
    Sint64 GetTotalUpkeep() const;
    cVYRPortRecord* FindPortByLot(cIVYRLot* lot);
    bool GetPortUsageAndCapacity(cIVYRLot* lot, Uint32& usage, Uint32& capacity);
    void LoadTuning();
    bool CanGrow(cVYRPortRecord& record);
    cIVYRLot* ResolveLot(cVYRPortRecord& record);

    // Funded over required of line item 1; 1 without the item or a required amount.
    Float32 GetFundingFactor() const;
    // The amount over required times funded of line item 1, truncated; as it is without the
    // item or a required amount.
    Uint32 FundedCapacity(Uint32 capacity) const;
    Sint64 FundedUpkeep(Sint64 upkeep) const;
    // The messages every port developer handles; false for another.
    bool DoPortMessage(cIKWMessage* message);
    // The monthly usage refresh, then the evaluation.
    void OnNewMonth();
    void OnInsertOccupant(cIKWMessage* message);
    void OnStateChanged(cIKWMessage* message);
    void OnPostCityInit();

    std::list<std::unique_ptr<cVYRPortRecord>>& GetPorts() { return mPorts; }
    const std::list<std::unique_ptr<cVYRPortRecord>>& GetPorts() const { return mPorts; }
    // The usage of every port summed.
    Uint32 SumUsage() const;
    const std::vector<std::unique_ptr<cVYRPortStage>>& GetStages() const { return mStages; }
    cVYRDepartmentBudget* GetDepartment() const { return mpDepartment.get(); }
    Uint32 GetKindCode() const { return mKindCode; }

protected:
    // Takes the department from the budget, making it when absent.
    void _TakeDepartment(Uint32 nameInstance);
    void _ShutdownPorts();
    bool _WriteRecord(cIKWWriteStream& stream);
    bool _ReadRecord(cIKWReadStream& stream);
    void _NotifyAdvisors(Uint32 trigger);

    virtual Uint32 _GetPortUsage(cVYRPortRecord& record) = 0;
    virtual void _OnPortGrown(cVYRPortRecord&) {}
    virtual void _OnPortAdded(cVYRPortRecord&) {}
    virtual void _OnPortCanGrow(cVYRPortRecord& record) = 0;
    virtual void _UpdatePortUsage() = 0;
    virtual void _UpdateDepartmentCost();
    virtual Sint64 _GetDepartmentFunding();

private:
    void _Evaluate();
    bool _ReplaceLot(cVYRPortRecord& record, Uint32 configuration);
    cVYRLineItem* _LineItem() const;

    bool mbTuningLoaded = false;
    Uint32 mTuningInstance;
    Uint32 mStageCount = 0;
    Uint32 mKindCode;
    Uint32 mHistoryId;
    Uint32 mDepartmentId;
    Uint32 mOccupantGroup;
    cKWRefPtr<cVYRDepartmentBudget> mpDepartment;
    std::list<std::unique_ptr<cVYRPortRecord>> mPorts;
    std::vector<std::unique_ptr<cVYRPortStage>> mStages;
    std::vector<Uint32> mStageInstances;
};
