#pragma once

#include "util/cPXString.h"

class cIKWLuaState;

// Opens a global table, or entry n of a global list, on the Lua stack and reads its fields.
// The stack top at opening is restored when the reader closes (or goes).
class cKWLuaListReader
{
public:
    explicit cKWLuaListReader(cIKWLuaState* state) : mpState(state) {}
    ~cKWLuaListReader() { Close(); }
    cKWLuaListReader(const cKWLuaListReader&) = delete;
    cKWLuaListReader& operator=(const cKWLuaListReader&) = delete;

    // Entry 0 only tests that the list exists; entries 1 to the list's length must be tables.
    bool Open(const char* listName, Uint32 entry);
    // The global itself, which must be a table.
    bool OpenTable(const char* globalName);
    void Close();
    bool IsOpen() const { return mbOpen; }
    Uint32 GetEntry() const { return mEntry; }
    cIKWLuaState* GetState() const { return mpState; }
    // The stack index of the open table.
    int GetTableIndex() const { return mTableIndex; }

    // 0 when the field is absent or no number. The integer forms keep the low 32 bits of the
    // truncated number, so ids of every bit pattern come through.
    double GetNumber(const char* key) const;
    Sint32 GetInt(const char* key) const;
    Uint32 GetUint(const char* key) const;
    // Truncated and held to the Sint32 range (NaN gives 0), for counts and settings.
    Sint32 GetClampedInt(const char* key) const;
    // Empty when absent; a number gives its text.
    cPXString GetString(const char* key) const;
    // Whether the field holds a number or a string; false (and the stack untouched) when closed.
    bool HasNumberOrStringField(const char* key) const;

    // Lua's number conversion of the value at the index, truncated and held to the Sint32 range.
    static Sint32 ClampToInt(double value);

private:
    // Pushes the field of the open table; false, nothing pushed, when closed.
    bool _PushField(const char* key) const;

    cIKWLuaState* mpState = nullptr;
    bool mbOpen = false;
    int mTop = 0;
    int mTableIndex = 0;
    Uint32 mEntry = 0;
};
