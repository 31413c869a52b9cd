/*
 * Creates the subsystem and round-trips its two-byte record: Read accepts only the kVersion that
 * Write puts out, so raising kVersion makes it refuse records saved before.
 */
#include "simulation/industrial/cVYRIndustrialSimulator.h"

#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

cIKWUnknown* cVYRIndustrialSimulator::Create()
{
    return static_cast<cIVYRIndustrialSimulator*>(new cVYRIndustrialSimulator());
}

bool cVYRIndustrialSimulator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    return !stream.IsFailed();
}

bool cVYRIndustrialSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    return stream.ReadUint16(&version) && version == kVersion && !stream.IsFailed();
}
