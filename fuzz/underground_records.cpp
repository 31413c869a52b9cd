// Reads arbitrary bytes as the record of a pipe, of a buried piece, of a subway piece, or of a pipe
// or subway connection.
#include "fuzz/RecordFuzzing.h"
#include "networks/underground/cVYRPipeConnectionOccupant.h"
#include "networks/underground/cVYRPipeOccupant.h"
#include "networks/underground/cVYRSubwayConnectionOccupant.h"
#include "networks/underground/cVYRSubwayOccupant.h"

namespace
{

// The buried piece's own record, without the pipe's.
class cFuzzBuriedPiece final : public cVYRPipeOccupant
{
public:
    bool Write(cIKWWriteStream& stream) override { return cVYRUndergroundOccupant::Write(stream); }
    bool Read(cIKWReadStream& stream) override { return cVYRUndergroundOccupant::Read(stream); }
};

// A piece's record settles after one round: an upgraded network record adds a property that a
// plain byte stream does not carry.
template <typename T>
int _FuzzSettledRoundTrip(const uint8_t* data, size_t size)
{
    if (data[0] & kFuzzThroughSaveFile)
        return VYRFuzzSaveRecordRoundTrip<T>(data, size);
    const bool leastFirst = data[0] & 1;
    cKWRefPtr<T> piece(new T());
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream(std::vector<Uint8>(data + 1, data + size), leastFirst));
    if (!piece->Read(*in))
        return 0;
    const std::vector<Uint8> first = VYRFuzzWriteRecord(*piece, leastFirst);
    cKWRefPtr<T> again(new T());
    cKWRefPtr<cPersistBytesReadStream> back(new cPersistBytesReadStream(first, leastFirst));
    if (!again->Read(*back) || back->position != first.size())
        std::abort();
    std::vector<Uint8> settled = VYRFuzzWriteRecord(*again, leastFirst);
    settled.insert(settled.begin(), data[0]);
    return VYRFuzzRecordRoundTrip<T>(settled.data(), settled.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the byte order (bit 0) and the record (bits 1 to 3).
    if (size < 1)
        return 0;
    switch (const Uint32 record = (data[0] >> 1) % 5)
    {
        case 0:
            return _FuzzSettledRoundTrip<cVYRPipeOccupant>(data, size);
        case 1:
            return _FuzzSettledRoundTrip<cFuzzBuriedPiece>(data, size);
        case 3:
            return _FuzzSettledRoundTrip<cVYRSubwayOccupant>(data, size);
        default:
        {
            // A plain byte stream holds no object references, so no connection record reads to its
            // end there: what is read before them must hold. A save file's record reads them.
            if (data[0] & kFuzzThroughSaveFile)
                return record == 2
                           ? VYRFuzzSaveRecordRoundTrip<cVYRPipeConnectionOccupant>(data, size)
                           : VYRFuzzSaveRecordRoundTrip<cVYRSubwayConnectionOccupant>(data, size);
            cKWRefPtr<cIVYROccupant> connection(
                static_cast<cIVYROccupant*>(record == 2 ? cVYRPipeConnectionOccupant::Create()
                                                        : cVYRSubwayConnectionOccupant::Create()));
            cKWRefPtr<cIKWSerializableObject> record;
            cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(
                std::vector<Uint8>(data + 1, data + size), (data[0] & 1) != 0));
            if (connection->QueryInterface(kKWSerializableObjectIID, record.AsPPVoid()))
                record->Read(*in);
            return 0;
        }
    }
}
