/*
 * Keeps pairs of resource type and file extension in a multimap and searches them in both
 * directions. Type to extension is a keyed lookup, extension to type a walk through the rules from
 * the smallest type up. In both directions the first match wins, so the order of the rules
 * matters.
 */
#include "resdb/cKWDBFileTypeTable.h"

#include <new>

cKWDBFileTypeTable* cKWDBFileTypeTable::Create()
{
    cKWDBFileTypeTable* table = new (std::nothrow) cKWDBFileTypeTable;
    // Only tables made here are marked as heap objects, which lets the last Release destroy them.
    if (table)
        table->mbHeap = true;
    return table;
}

bool cKWDBFileTypeTable::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWDBFileTypeTableIID && iid != kKWUnknownIID)
        return false;
    *out = this;
    AddRef();
    return true;
}

bool cKWDBFileTypeTable::AddRule(Uint32 type, const cIKWString& extension)
{
    // upper_bound puts the rule behind the rules of its type.
    mRules.emplace_hint(mRules.upper_bound(type), type, cPXString(extension));
    return true;
}

bool cKWDBFileTypeTable::FindTypeForExtension(const cIKWString& extension, Uint32& type) const
{
    const cPXString text(extension);
    for (const auto& [ruleType, ruleExtension] : mRules)
    {
        // The rule "cur" accepts "cur", "CUR" and ".cur" but not "xcur". In the second case the
        // length test guarantees at least one character before text[0] is read.
        const bool matches =
            (text.size() == ruleExtension.size() && text.IsEqual(ruleExtension, false)) ||
            (text.size() == ruleExtension.size() + 1 && text[0] == '.' &&
             text.Mid(1).IsEqual(ruleExtension, false));
        if (matches)
        {
            type = ruleType;
            return true;
        }
    }
    return false;
}

bool cKWDBFileTypeTable::FindExtensionForType(const cKWPersistResourceKey& key,
                                              cIKWString& extension) const
{
    const auto rule = mRules.lower_bound(key.type);
    // lower_bound stops at the next larger type when the wanted one has no rule, so the type has
    // to be compared as well.
    if (rule == mRules.end() || rule->first != key.type)
        return false;
    extension.Copy(rule->second);
    return true;
}

void cKWDBFileTypeTable::Clear()
{
    mRules.clear();
}

void cKWDBFileTypeTable::CopyFrom(const cKWDBFileTypeTable& other)
{
    // Without this test, copying a table onto itself would clear the rules before they were read.
    if (&other == this)
        return;
    Clear();
    for (const auto& [type, extension] : other.mRules)
        AddRule(type, extension);
}
