#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefCount.h"
#include "util/cPXString.h"

#include <map>

constexpr Uint32 kKWDBFileTypeTableIID = 0xa56c8cfd;

// The type rules of a loose-file folder: which resource type each file extension stands for.
// Rules are kept by type, ascending; rules of one type keep the order they were added in. A
// table made with Create() lives on the heap and goes with its last Release; one held inside a
// segment never destroys itself, so a stray Release cannot free the segment's own table.
class cKWDBFileTypeTable : public cKWRefCountOf<cIKWUnknown>
{
public:
    cKWDBFileTypeTable() = default;
    cKWDBFileTypeTable(const cKWDBFileTypeTable&) = delete;
    cKWDBFileTypeTable& operator=(const cKWDBFileTypeTable&) = delete;
    virtual ~cKWDBFileTypeTable() = default;

    // A new empty table on the heap with a count of 0.
    static cKWDBFileTypeTable* Create();

    bool QueryInterface(Uint32 iid, void** out) override;

    virtual bool AddRule(Uint32 type, const cIKWString& extension);
    // The extension is a file's text after its last "." (a leading "." is also accepted); it
    // matches without regard to letter case, and the smallest type that claims it wins.
    virtual bool FindTypeForExtension(const cIKWString& extension, Uint32& type) const;
    // The first rule of the key's type.
    virtual bool FindExtensionForType(const cKWPersistResourceKey& key,
                                      cIKWString& extension) const;
    virtual void Clear();
    virtual void CopyFrom(const cKWDBFileTypeTable& other);
    virtual Uint32 GetRefCount() const { return mRefCount; }

    bool IsEmpty() const { return mRules.empty(); }

private:
    std::multimap<Uint32, cPXString> mRules;
};
