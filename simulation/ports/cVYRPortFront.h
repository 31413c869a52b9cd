/*
 * Joins the simulator frame, which supplies the interface, to the port developer base, which holds
 * the records and the arithmetic. Queries made through the interface are answered by the base's
 * methods, with funding applied here where the caller should see what the money supports. Saving
 * and loading put a version number ahead of the base's record, and shutdown is handed to the base
 * as well.
 */
#pragma once

#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/ports/cVYRPortDeveloper.h"

#include <algorithm>

// The public face the airport and the seaport developers share: the port interface's
// operations answered from the port records, and the record behind the derived version.
template <typename tInterface, Uint32 kInterfaceID>
class cVYRPortFront : public cVYRSimulatorFrame<tInterface, kInterfaceID>, public cVYRPortDeveloper
{
public:
    const Float32& GetAverageSpareCapacity(Float32& out) override
    {
        // The qualified name matters in these forwarding methods: without it the call would find
        // this override again and recurse without end.
        cVYRPortDeveloper::GetAverageSpareCapacity(out);
        return out;
    }
    bool GetMostLoadedPort(Float32& spare, Uint32 (&cell)[2]) override
    {
        return cVYRPortDeveloper::GetMostLoadedPort(spare, cell);
    }
    void GetPortLots(std::vector<cKWRefPtr<cIVYRLot>>& out) override
    {
        cVYRPortDeveloper::GetPortLots(out);
    }
    Uint32 CountPorts(Uint32 sizeMask, Uint32 levelMask) override
    {
        return cVYRPortDeveloper::CountPorts(sizeMask, levelMask);
    }
    cVYRPortDeveloper* GetPortDeveloper() override { return this; }
    // Nothing measures a port's efficiency yet.
    Float32* GetEfficiency(Float32& out) override
    {
        out = 0.0f;
        return &out;
    }
    bool GetPortUsageAndCapacity(cIVYRLot* lot, Uint32& usage, Uint32& capacity) override
    {
        if (!cVYRPortDeveloper::GetPortUsageAndCapacity(lot, usage, capacity))
            return false;
        // Funding is applied to capacity first and usage is then capped by the result. With half
        // the required money, 800 used of 1000 is reported as 500 of 500.
        capacity = FundedCapacity(capacity);
        usage = std::min(usage, capacity);
        return true;
    }
    Uint32 GetTotalUsage() const override { return SumUsage(); }
    // An unknown lot, a record without a stage and a level beyond the stage's table all give 0.
    Sint64 GetPortFunding(cIVYRLot* lot) override
    {
        const cVYRPortRecord* record = FindPortByLot(lot);
        const cVYRPortLevel* level =
            record && record->stage ? record->stage->GetLevel(record->level) : nullptr;
        return level ? FundedUpkeep(level->upkeep) : 0;
    }

    bool Write(cIKWWriteStream& stream) override
    {
        stream.WriteUint16(kDerivedVersion);
        return _WriteRecord(stream);
    }
    // The derived version 2 only.
    bool Read(cIKWReadStream& stream) override
    {
        Uint16 version = 0;
        // The tests run left to right, so a failed read or another version stops before any of the
        // record is consumed.
        return stream.ReadUint16(&version) && version == kDerivedVersion && _ReadRecord(stream);
    }

protected:
    cVYRPortFront(Uint32 tuningInstance, Uint32 kindCode, Uint32 historyId, Uint32 departmentId,
                  Uint32 occupantGroup)
        : cVYRPortDeveloper(tuningInstance, kindCode, historyId, departmentId, occupantGroup)
    {
    }
    void _OnShutdown() override { _ShutdownPorts(); }
};
