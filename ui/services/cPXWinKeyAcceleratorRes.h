#pragma once

#include "framework/KWTickMessage.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWPersistResourceFactoryBase.h"

#include <map>

class cIKWDBTypedRecord;
class cIKWString;
class cIPXWinKeyAccelerator;

constexpr Uint32 kPXWinKeyAcceleratorResType = 0xa2e3d533;
constexpr Uint32 kPXWinKeyAcceleratorResIID = 0x42e3ea4b;
constexpr Uint32 kPXWinKeyAcceleratorResFactoryCID = 0x42e411c2;

// Key value -> the message it sends, ascending by key value.
using tPXKeyAcceleratorTable = std::map<Uint32, KWTickMessage>;

// Parses accelerator text, one binding a line ("Control x = 0x00001234 ..."), into the table;
// a key value already there keeps its entry. Malformed lines are skipped.
void PXParseKeyAccelerators(const char* text, size_t length, tPXKeyAcceleratorTable& table);

// The key value a key description (the part of a line before its "=") gives; false when it
// names no key.
bool PXParseKeyDescription(const char* text, size_t length, Uint32& key);

class cIPXWinKeyAcceleratorRes : public cIKWUnknown
{
public:
    // Every binding into the accelerator, in key order.
    virtual bool CopyTo(cIPXWinKeyAccelerator* accelerator) = 0;
    virtual bool Read(cIKWDBTypedRecord* record) = 0;
    // Accelerator resources cannot be saved.
    virtual bool Write(cIKWDBTypedRecord* record) = 0;
    virtual bool Reserved7(void* argument) = 0;
    virtual bool GetClassName(cIKWString& out) = 0;
    virtual bool Reserved9(void* argument) = 0;
};

// A window's key bindings as a cached resource, read from the record's text.
class cPXWinKeyAcceleratorRes final : public cKWPersistResourceBase, public cIPXWinKeyAcceleratorRes
{
public:
    cPXWinKeyAcceleratorRes() = default;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

    bool CopyTo(cIPXWinKeyAccelerator* accelerator) override;
    // Reads the record to its end and adds its bindings; true whatever the lines held.
    bool Read(cIKWDBTypedRecord* record) override;
    bool Write(cIKWDBTypedRecord*) override { return false; }
    bool Reserved7(void*) override { return false; }
    bool GetClassName(cIKWString& out) override;
    bool Reserved9(void*) override { return false; }

    const tPXKeyAcceleratorTable& GetTable() const { return mTable; }

private:
    ~cPXWinKeyAcceleratorRes() override = default;

    tPXKeyAcceleratorTable mTable;
};

class cPXWinKeyAcceleratorResFactory final : public cKWPersistResourceFactoryBase
{
public:
    cPXWinKeyAcceleratorResFactory() = default;

    static cIKWUnknown* Create();

    using cKWPersistResourceFactoryBase::CreateInstance;
    // Only for the accelerator type; out is null otherwise.
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    bool WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;

private:
    ~cPXWinKeyAcceleratorResFactory() override = default;
};
