#include "framework/cKWCommandParameters.h"

#include "framework/KWFrameWorkIDs.h"
#include "util/cPXString.h"

void cKWCommandParameters::Clear()
{
    mValues.clear();
}

const cKWVariant& cKWCommandParameters::GetValue(Uint32 key) const
{
    static const cKWVariant empty;
    const cKWVariant* value = FindValue(key);
    return value ? *value : empty;
}

const cKWVariant* cKWCommandParameters::FindValue(Uint32 key) const
{
    const auto found = mValues.find(key);
    return found == mValues.end() ? nullptr : &found->second;
}

void cKWCommandParameters::SetValue(Uint32 key, const cKWVariant& value)
{
    mValues[key] = value;
}

void cKWCommandParameters::SetResult(Sint32 code)
{
    mValues[kKWCommandResultKey] = cKWVariant(code);
}

bool cKWCommandParameters::GetResult(Sint32& code) const
{
    const cKWVariant* value = FindValue(kKWCommandResultKey);
    return value && value->GetSint32(code);
}

bool cKWCommandParameters::MatchesText(Sint32 key, const char* text, bool caseSensitive) const
{
    if (!text)
        return false;
    const auto matches = [&](const cKWVariant& value)
    {
        cPXString valueText;
        value.GetString(valueText);
        return valueText.IsEqual(text, caseSensitive);
    };
    if (key != kAnyKey)
    {
        const cKWVariant* value = FindValue(static_cast<Uint32>(key));
        return value && matches(*value);
    }
    for (const auto& [valueKey, value] : mValues)
    {
        if (valueKey != kKWCommandResultKey && matches(value))
            return true;
    }
    return false;
}

Sint32 cKWCommandParameters::FirstKey() const
{
    return mValues.empty() ? kNoKey : static_cast<Sint32>(mValues.begin()->first);
}

Sint32 cKWCommandParameters::NextKey(Sint32 key) const
{
    const auto next = mValues.upper_bound(static_cast<Uint32>(key));
    return next == mValues.end() ? kNoKey : static_cast<Sint32>(next->first);
}

Uint32 cKWCommandParameters::GetParameterCount() const
{
    return static_cast<Uint32>(mValues.size() - mValues.count(kKWCommandResultKey));
}

bool cKWCommandParameters::GetParameterString(Uint32 index, cIKWString& out) const
{
    const cKWVariant* value = FindValue(index);
    if (!value)
        return false;
    return value->GetString(out);
}

void cKWCommandParameters::AppendValue(const cKWVariant& value)
{
    Uint32 key = 0;
    for (auto last = mValues.rbegin(); last != mValues.rend(); ++last)
    {
        if (last->first != kKWCommandResultKey)
        {
            key = last->first + 1;
            break;
        }
    }
    mValues[key] = value;
}

void cKWCommandParameters::AppendString(const char* text, Uint32 length)
{
    cKWVariant value;
    value.SetString(text, length);
    AppendValue(value);
}

bool cKWCommandParameters::RemoveParameter(Uint32 index)
{
    if (index == kKWCommandResultKey || mValues.erase(index) == 0)
        return false;
    // The keys between the removed one and the result code's move down; nothing lands on it.
    const auto end =
        index < kKWCommandResultKey ? mValues.lower_bound(kKWCommandResultKey) : mValues.end();
    std::map<Uint32, cKWVariant> moved;
    for (auto value = mValues.upper_bound(index); value != end;)
    {
        moved.emplace(value->first - 1, value->second);
        value = mValues.erase(value);
    }
    mValues.merge(moved);
    return true;
}
