#pragma once

#include "automata/ground/cVYRVehicle.h"

#include <vector>

constexpr Uint32 kVYRTrailerVehicleCID = 0x4a5b69ed;

class cVYROccupantGroup;

// A road vehicle that pulls a chain of trailers: ordinary vehicles made from the template ids
// of its script template, one at a time where the lead first stood, and placed behind it on
// every tick along the road it drove, or swung behind their hitch when it leaves the paths.
class cVYRTrailerVehicle : public cVYRVehicle
{
public:
    explicit cVYRTrailerVehicle(Uint32 unused = 0, const cKWPersistResourceKey& model = {});
    // The class's create function: a lead without a manager, as a loaded city makes it.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    // The last trailer's rear point once there is one.
    void GetRearPoint(Float32 (&point)[3]) const override;
    bool Update(Uint32 context, Float32 dt) override;
    bool CanCollideWith(cIVYRAutomaton* other) override;
    void SetPath(cIVYRNetworkOccupant* piece, Uint32 key, const cVYRPathRecord* path,
                 bool keepPosition) override;
    void SetLights(bool on, bool delayed) override { cVYRVehicle::SetLights(on, delayed); }
    Uint32 GetClassID() const override { return kVYRTrailerVehicleCID; }

    // The template's trailer list, in chain order.
    void ApplyTemplate(const cVYROccupantGroup* scriptTemplate) override;
    void AddTrailerTemplate(Uint32 templateId) { mTrailerTemplates.push_back(templateId); }
    Uint32 GetTrailerCount() const { return static_cast<Uint32>(mTrailers.size()); }
    Uint32 GetTrailerTemplateCount() const { return static_cast<Uint32>(mTrailerTemplates.size()); }
    cVYRVehicle* GetTrailer(Uint32 index) const { return mTrailers.at(index).get(); }
    const Float32* GetSpawnPoint() const { return mSpawnPoint; }
    cIVYRNetworkOccupant* GetSpawnSegment() const { return mSpawnSegment.get(); }
    Uint32 GetSpawnLane() const { return mSpawnLane; }
    // How many trail entries the lead keeps: one per template and its own.
    Uint8 GetTrailKeep() const { return static_cast<Uint8>(mTrailerTemplates.size() + 1); }

    // True when a trailer was made.
    bool AttachNextTrailer();
    void UpdateTrailersOnRoad(Float32 dt);
    void UpdateTrailersFree(Float32 dt);
    // The point's foot on the segment from start to end in the ground plane, its height taken
    // along the segment; false for a degenerate segment or a foot off it.
    static bool ProjectOntoSegment(const Float32 (&point)[3], const Float32 (&start)[3],
                                   const Float32 (&end)[3], Float32 (&out)[3]);

    // More trailers than templates, null trailers and zero template ids are dropped on reading.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

protected:
    ~cVYRTrailerVehicle() override;

    // The last trailer, or the lead itself without one.
    cVYRVehicle* _ChainEnd();

    std::vector<Uint32> mTrailerTemplates;
    std::vector<cKWRefPtr<cVYRVehicle>> mTrailers;
    Float32 mSpawnPoint[3] = {-1.0f, -1.0f, -1.0f};
    cKWRefPtr<cIVYRNetworkOccupant> mSpawnSegment;
    Uint32 mSpawnLane = 0;
};
