/*
 * Walks a table through the state's stack, in the manner of lua_next. The caller starts with
 * First, goes on with Next while it answers true, and must leave the key on the stack in between.
 */
#include "script/cKWLuaTableIterator.h"

#include "script/cIKWLuaState.h"

// A relative index is made absolute, because the walk pushes keys and values above the table.
cKWLuaTableIterator::cKWLuaTableIterator(cIKWLuaState* state, int index)
    : mpState(state), mTableIndex(index < 0 ? state->GetTop() + index + 1 : index)
{
}

cKWLuaTableIterator::cKWLuaTableIterator(cIKWLuaState* state, const char* globalName)
    : mpState(state), mGlobalName(globalName ? globalName : "")
{
    if (!mGlobalName.IsEmpty())
    {
        mpState->GetGlobal(mGlobalName.ToChar());
        if (mpState->IsTable(-1))
        {
            mTableIndex = mpState->GetTop();
            return;
        }
        mpState->Pop(1);
    }
    mTableIndex = -1;
    mbEnd = true;
}

bool cKWLuaTableIterator::First()
{
    if (mTableIndex < 0)
    {
        mbEnd = true;
        return false;
    }
    mpState->PushNil();
    if (mpState->Next(mTableIndex) == 0)
    {
        mbEnd = true;
        return false;
    }
    return true;
}

bool cKWLuaTableIterator::Next()
{
    if (mbEnd)
        return false;
    mpState->Pop(1);
    // Takes the key left on top and, at the end, pushes nothing.
    if (mpState->Next(mTableIndex) == 0)
    {
        mbEnd = true;
        return false;
    }
    return true;
}
