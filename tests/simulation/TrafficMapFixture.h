#pragma once

// The traffic network map of a small test city, with pieces, junctions and the props and
// automata that its junctions hold.

#include "app/cIVYRAnimationTickManager.h"
#include "city/cVYROccupant.h"
#include "city/cVYRPropOccupant.h"
#include "framework/cKWMessage.h"
#include "resdb/cIKWPropertyHolder.h"
#include "tests/city/ZoneFixture.h"
#include "tests/networks/cTestNetworkOccupant.h"

#include <cstring>

// An automaton as the map holds it: a counted object.
class cFakeAutomaton : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID)
            return false;
        *out = this;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    Uint32 refs = 0;
};

// An occupant of the city of a type, on a cell rectangle, a network piece when it has type bits.
class cMapTestOccupant : public cVYROccupant, public cTestNetworkOccupant
{
public:
    cMapTestOccupant(Uint32 occupantType, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                     Uint32 typeBits)
        : type(occupantType), rect{x1, z1, x2, z2}, flags(typeBits)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRNetworkOccupantIID || flags == 0)
            return cVYROccupant::QueryInterface(iid, out);
        *out = static_cast<cIVYRNetworkOccupant*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    Uint32 GetOccupantType() const override { return type; }
    void GetCellRect(Sint32 (&out)[4]) const override { std::copy_n(rect, 4, out); }
    bool HasAllFlags(Uint32 mask) const override { return (flags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (flags & mask) != 0; }
    bool IsInserted() const override { return true; }
    cIVYROccupant* AsOccupant() override { return this; }
    Float32 GetHeightAt(Float32, Float32) const override { return 0.0f; }
    void GetCell(Sint32& x, Sint32& z) const override
    {
        x = rect[0];
        z = rect[1];
    }
    Sint64 GetOwnerValue() const override { return 0; }

    Uint32 type;
    Sint32 rect[4];
    Uint32 flags;
};

class cTrafficMapTest : public cZoneTest
{
protected:
    static constexpr Uint32 kRoad = 1u << kVYRNetworkRoad;
    static constexpr Uint32 kRail = 1u << kVYRNetworkRail;
    static constexpr Uint32 kStreet = 1u << kVYRNetworkStreet;
    static constexpr Uint32 kAvenue = 1u << kVYRNetworkAvenue;
    static constexpr Uint32 kSubway = 1u << kVYRNetworkSubway;
    static constexpr Float32 kStopTime = 3.0f;
    static constexpr Float32 kStreetTime = 10.0f;
    static constexpr Float32 kRoadTime = 20.0f;
    static constexpr Float32 kAvenueTime = 30.0f;

    void SetUp() override
    {
        cZoneTest::SetUp();
        sVYRSignalTuning tuning;
        tuning.stopTime = kStopTime;
        tuning.streetSignalTime = kStreetTime;
        tuning.roadSignalTime = kRoadTime;
        tuning.avenueSignalTime = kAvenueTime;
        Map().SetSignalTuning(tuning);
    }
    void TearDown() override
    {
        props.clear();
        cZoneTest::TearDown();
    }

    cVYRTrafficNetworkMap& Map() { return *network; }
    // A piece with its record in the map, a junction by every side.
    cFakePiece& AddPiece(Sint32 x, Sint32 z, Uint32 flags)
    {
        cFakePiece& piece = Piece(x, z, flags);
        piece.connected = piece.approaches = 0xf;
        piece.hasPaths = true;
        EXPECT_TRUE(Map().InsertCellRecord(x, z, &piece));
        return piece;
    }
    cVYRTrafficSignal& Junction(cFakePiece& piece) { return Map().AddJunction(&piece); }
    // A prop of the group standing on the junction.
    cKWRefPtr<cVYRPropOccupant> Prop(cVYRTrafficSignal& entry, Uint32 group, Sint32 orientation)
    {
        cKWRefPtr<cVYRPropOccupant> prop(new cVYRPropOccupant());
        prop->AddToGroup(group);
        prop->SetOrientation(orientation);
        entry.waiting.emplace_back(prop.get());
        props.push_back(prop);
        return prop;
    }
    // A traffic light that faces the way it is turned.
    cKWRefPtr<cVYRPropOccupant> Light(cVYRTrafficSignal& entry, Sint32 orientation)
    {
        cKWRefPtr<cVYRPropOccupant> light = Prop(entry, 0x5002, orientation);
        light->GetPropertyHolder()->SetPropertyUint32(0x4a70d491, 1, false);
        light->SetFlags(0x80);
        return light;
    }
    // The camera sees the cells; the view rectangle reaches five cells further.
    void ShowCells(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
    {
        sVYRTrafficCameraView view;
        view.visibleRect[0] = x1 * 16.0f + 8;
        view.visibleRect[1] = z1 * 16.0f + 8;
        view.visibleRect[2] = x2 * 16.0f + 8;
        view.visibleRect[3] = z2 * 16.0f + 8;
        Map().SetCameraView(view);
        Map().RecomputeVisibleRect();
    }

    // The signal clocks run for the time, and the lights in view with them.
    void UpdateClocks(Float32 milliseconds) { Map().UpdateSignals(milliseconds); }
    // Delivers a message with the data words 1 to 3 and the object in slot 2.
    void Send(Uint32 type, Uint32 word1 = 0, cIKWUnknown* object = nullptr, Uint32 word2 = 0,
              Uint32 word3 = 0)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData(1, word1);
        message->SetData(2, word2);
        message->SetData(3, word3);
        if (object)
            message->SetObject(2, object);
        EXPECT_TRUE(Map().DoMessage(message));
    }
    void Tick(Float32 milliseconds)
    {
        Uint32 bits = 0;
        std::memcpy(&bits, &milliseconds, sizeof(bits));
        Send(kVYRMessageAnimationTick, 0, nullptr, 1, bits);
    }

    // Outlive the map, which may still hold them.
    cFakeAutomaton& Automaton() { return automata.emplace_back(); }

    std::vector<cKWRefPtr<cVYRPropOccupant>> props;
    std::deque<cFakeAutomaton> automata;
};
