#pragma once

#include "resdb/KWExemplarKinds.h"
#include "resdb/cKWPersistResourceFactoryBase.h"
#include "resdb/cKWPropertyNameDictionary.h"

#include <string>
#include <unordered_set>

class cIKWDBTypedRecord;
class cKWVariant;

// The factory of one kind of property-set resource, and the reader and writer of its records in
// both forms. Records are read in whichever form they hold; they are written in the text form
// unless SetWriteText(false) selects the binary form. Reading refuses whatever does not fit the
// record, a parent or reference that loops back to a resource being read, and references nested
// deeper than kMaxNesting, each with a logged error that names the key.
template <typename tInterface>
class cKWExemplarFactoryBase : public cKWPersistResourceFactoryBase
{
public:
    using cKind = cKWExemplarKind<tInterface>;
    using cKWPersistResourceFactoryBase::CreateInstance;

    // How many reads of exemplars and cohorts may run inside one another on a thread.
    static constexpr Uint32 kMaxNesting = 32;

    cKWExemplarFactoryBase() = default;

    // A new, empty object of the kind asked for the interface; a foreign type or interface
    // gives false with out cleared.
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    bool WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;

    void SetWriteText(bool text) { mbWriteText = text; }

    // The kind's property-name dictionary, shared by all its factories. Nothing sets its path
    // but the program that wants the names; without one every name is "unknown".
    static cKWPropertyNameDictionary& GetPropertyNameDictionary();

    // One property line of the text form; false when the value has no text that reads back the
    // same, when the name holds a "=" or a line end, or when the record takes no more.
    bool WritePropertyText(const char* name, Uint32 id, const cKWVariant& value,
                           cIKWDBTypedRecord* record);

protected:
    ~cKWExemplarFactoryBase() override = default;

    // Fills the object's parent and local properties from the record. On failure the properties
    // read so far stay in the object and its merged view is left as it was.
    bool _ReadObject(tInterface* object, cIKWDBTypedRecord* record);
    bool _WriteObject(tInterface* object, cIKWDBTypedRecord* record);

    // Ids whose properties the readers consume but do not add.
    std::unordered_set<Uint32> mExcludedIDs;

private:
    bool _ReadBinary(tInterface* object, cIKWDBTypedRecord* record);
    bool _ReadText(tInterface* object, cIKWDBTypedRecord* record);
    bool _WriteBinary(tInterface* object, cIKWDBTypedRecord* record);
    // The whole text form of the object; false when the text form cannot hold it.
    bool _ComposeText(tInterface* object, std::string& text);
    // The line of one property, appended to out; false when the value has no such text.
    bool _AppendPropertyLine(std::string& out, const char* name, Uint32 id,
                             const cKWVariant& value) const;
    bool _IsExcluded(Uint32 id) const { return mExcludedIDs.count(id) > 0; }
    // The dictionary's name of the id, or "unknown"; the first lookup of this factory loads the
    // dictionary once its path is set.
    std::string _PropertyName(Uint32 id);
    bool _Fail(const char* operation, const cKWPersistResourceKey& key, const char* what,
               Uint32 value) const;

    bool mbWriteText = true;
    bool mbDictionaryLoaded = false;
};

extern template class cKWExemplarFactoryBase<cIKWExemplar>;
extern template class cKWExemplarFactoryBase<cIKWCohort>;
