/*
 * Mirrors the extension tree into Lua and lets scripts read, write and call its leaves. Init adds
 * the state as a listener, and OnExtensionEvent then turns tree events into edits of nested tables
 * under one global: containers become tables, leaves become C closures. The Lua registry maps a
 * container's node to its table, which is how a child finds its parent and how an object read from
 * the tree comes back as a table. A called closure turns its arguments into variants, goes through
 * the tree and pushes the answer. Commands share two parameter sets, created in Init and dropped
 * in Shutdown.
 */
#include "script/cKWLuaState.h"

#include "framework/KWSystemServices.h"
#include "framework/cKWCommandParameters.h"
#include "script/KWLuaBinding.h"
#include "script/KWScriptNumbers.h"
#include "script/cKWLuaPrecisionGuard.h"
#include "util/cPXString.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cmath>

namespace
{

// The longest list a getn is taken at its word for.
constexpr int kTrustedLength = 1 << 16;

const char* const kMirrorName = "vyrgame";
// Holds the node as light userdata in a container's table. _AddNode makes the root's table without
// it, so GetExtensionNode finds no node there.
const char* const kNodeField = "_e";

// The argument of an extension function as a variant.
void _ToVariant(lua_State* L, int index, cIKWLuaExtensionRegistry* tree, cKWVariant& out)
{
    if (KWLuaToVariant(L, index, out))
        return;
    if (lua_type(L, index) == LUA_TNIL)
        out.SetUnknown(nullptr);
    else if (lua_istable(L, index))
    {
        // A table that gets this far stands for the object of its container. One without a node,
        // or whose node has left the tree, becomes a null object and raises no error here.
        lua_getfield(L, index, kNodeField);
        auto node = static_cast<KWLuaExtensionNode>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        const bool container = node && tree->IsValidNode(node) && tree->IsContainer(node);
        out.SetUnknown(container ? tree->GetContainerObject(node) : nullptr);
    }
    else
        out.SetFloat64(0.0);
}

// Pushes a value read from the tree on the calling thread.
void _PushVariant(lua_State* L, lua_State* mainThread, cIKWLuaExtensionRegistry* tree,
                  const cKWVariant* value)
{
    if (!value || value->GetType() != cKWVariant::kTypeObject)
    {
        KWLuaPushVariant(L, value);
        return;
    }
    // An object reaches Lua as the table that mirrors its container; an object the tree does not
    // know becomes nil.
    KWLuaExtensionNode node = tree->FindObject(value->GetUnknown());
    if (!node)
    {
        lua_pushnil(L);
        return;
    }
    // The registry is common to all threads of a universe, so the main thread can do the lookup.
    // The move takes the value off its stack again, which leaves that stack as it was.
    lua_pushlightuserdata(mainThread, node);
    lua_rawget(mainThread, LUA_REGISTRYINDEX);
    if (L != mainThread)
        lua_xmove(mainThread, L, 1);
}

// What a leaf's closure carries. These are plain pointers held as light userdata, which own
// nothing, so both leaf functions check the node before they use it.
struct cUpvalues
{
    cIKWLuaExtensionRegistry* tree;
    KWLuaExtensionNode node;
    cKWLuaState* state;
};

// The order 1, 2, 3 must match the order in which _AddNode pushes the upvalues.
cUpvalues _Upvalues(lua_State* L)
{
    return {static_cast<cIKWLuaExtensionRegistry*>(lua_touserdata(L, lua_upvalueindex(1))),
            static_cast<KWLuaExtensionNode>(lua_touserdata(L, lua_upvalueindex(2))),
            static_cast<cKWLuaState*>(lua_touserdata(L, lua_upvalueindex(3)))};
}

// A value or arguments that the leaf refused (a string where it reads a number, say) are the
// script's error, raised in Lua rather than passed on as a wrong number.
int _RefusedByExtension(lua_State* L, const cUpvalues& up)
{
    cPXString name;
    up.tree->GetName(up.node, name);
    return luaL_error(L, "'%s' refused its arguments", name.c_str());
}

// Serves both directions: a call with an argument writes the leaf, a call without one reads it. A
// write returns the value on top of the stack, which is the last argument, so a call with 5 sets 5
// and gives 5 back.
int KWLuaExtensionProperty(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const cUpvalues up = _Upvalues(L);
    const int top = lua_gettop(L);
    // A script can keep the closure after its node has gone. A write then just hands its argument
    // back, and a read gives no value.
    if (!up.tree->IsValidNode(up.node))
        return top > 0 ? 1 : 0;
    cKWVariant value;
    if (top > 0)
    {
        _ToVariant(L, 1, up.tree, value);
        if (!up.tree->AccessLeafValue(up.node, value, true))
            return _RefusedByExtension(L, up);
        return 1;
    }
    up.tree->AccessLeafValue(up.node, value, false);
    _PushVariant(L, up.state->GetLuaState(), up.tree, &value);
    return 1;
}

int KWLuaExtensionCommand(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const cUpvalues up = _Upvalues(L);
    if (!up.tree->IsValidNode(up.node))
        return 0;
    cKWCommandParameters* input = up.state->GetInputParameters();
    cKWCommandParameters* output = up.state->GetOutputParameters();
    if (!input || !output)
        return 0;
    // The sets are reused from call to call, so the values of an earlier command must go before
    // new ones are stored.
    input->Clear();
    output->Clear();
    const int top = lua_gettop(L);
    for (int i = 1; i <= top; ++i)
    {
        cKWVariant value;
        _ToVariant(L, i, up.tree, value);
        // Lua counts arguments from 1 and the set from 0: a call with two arguments fills keys 0
        // and 1.
        input->SetValue(Uint32(i - 1), value);
    }
    if (!up.tree->RunLeafCommand(up.node, input, output))
        return _RefusedByExtension(L, up);
    int pushed = 0;
    for (Sint32 key = output->FirstKey(); key != cKWCommandParameters::kNoKey;
         key = output->NextKey(key))
    {
        // The entry under the result key is not handed to the script. With three entries, one of
        // them the result, the call returns two values.
        if (Uint32(key) == kKWCommandResultKey)
            continue;
        // Lua guarantees a C function only LUA_MINSTACK free slots, and a command may put out more
        // values than that.
        lua_checkstack(L, 1);
        _PushVariant(L, up.state->GetLuaState(), up.tree, output->FindValue(Uint32(key)));
        ++pushed;
    }
    return pushed;
}

// Drops the registry's reference to a container's table; while it stands, the table cannot be
// collected. A leaf has no such entry, so for a leaf this changes nothing.
bool _ForgetContainer(KWLuaExtensionNode node, void* context)
{
    auto* state = static_cast<cKWLuaState*>(context);
    lua_State* L = state->GetLuaState();
    lua_pushlightuserdata(L, node);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return true;
}

} // namespace

cKWLuaState::cKWLuaState() = default;

cKWLuaState::~cKWLuaState()
{
    mpInput.Reset();
    mpOutput.Reset();
}

bool cKWLuaState::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWLuaStateIID)
    {
        *out = static_cast<cIKWLuaState*>(this);
        AddRef();
        return true;
    }
    return cKWLua5::QueryInterface(iid, out);
}

bool cKWLuaState::Init(Uint32 libraryFlags)
{
    if (mbInitialised)
        return true;
    mbInitialised = cKWLua5::Init(libraryFlags);
    if (mbInitialised)
    {
        // Both sets exist before the listener is added, because a command closure that finds
        // either one missing returns without running its command.
        mpInput = new cKWCommandParameters();
        mpOutput = new cKWCommandParameters();
        cKWRefPtr<cIKWLuaExtensionRegistry> tree;
        if (KWGetSystemService(kKWLuaExtensionSystemServiceID, kKWLuaExtensionRegistryIID, tree))
            tree->AddListener(this);
    }
    return mbInitialised;
}

bool cKWLuaState::Shutdown()
{
    if (!mbInitialised)
        return true;
    // Keeps the object alive until the end of this method, even if the steps below drop the last
    // outside reference.
    const cKWRefPtr<cIKWLua5> keepAlive(static_cast<cIKWLua5*>(this));
    cKWRefPtr<cIKWLuaExtensionRegistry> tree;
    // The listener goes while the Lua state still exists, since OnExtensionEvent edits that state.
    if (KWGetSystemService(kKWLuaExtensionSystemServiceID, kKWLuaExtensionRegistryIID, tree))
        tree->RemoveListener(this);
    mbInitialised = false;
    cKWLua5::Shutdown();
    mpInput.Reset();
    mpOutput.Reset();
    return true;
}

// The lock argument has no effect here.
int cKWLuaState::Ref(bool)
{
    return cKWLua5State::Ref();
}

int cKWLuaState::PCall(int nargs, int nresults)
{
    return cKWLua5State::PCall(nargs, nresults, 0, true);
}

int cKWLuaState::GetN(int index)
{
    if (!IsTable(index))
        return 0;
    const int top = GetTop();
    // The pushes below would shift a relative index, so it is made absolute: with 5 values on the
    // stack, -1 becomes 5. Indices from -10000 down are Lua's pseudo-indices and stay as they are.
    const int table = index < 0 && index > -10000 ? top + index + 1 : index;
    GetGlobal("getn");
    int n = 0;
    if (IsFunction(-1))
    {
        // The global getn runs on a copy of the table in a protected call; if it is missing or
        // fails, n stays 0.
        PushValue(table);
        if (PCall(1, 1, 0, true) == 0)
            n = static_cast<Sint32>(KWTruncateToLow32(ToNumber(-1)));
    }
    SetTop(top);
    // Callers size lists and loops by the answer: a field n far past what the table holds (two
    // billion) would have them allocate or count for nothing, so it is cut to the table's last
    // element, and never past its count of entries. A small n keeps its Lua 4 meaning of
    // trailing nils.
    if (n > kTrustedLength)
    {
        lua_State* L = GetLuaState();
        // Elements 1 to 3 and a field n of two billion give last = 3 and entries = 4, so the
        // answer is 3. Elements 1 and 100000 with the same n give last = 100000 but entries = 3,
        // so again 3.
        lua_Number last = static_cast<lua_Number>(lua_objlen(L, table));
        lua_Number entries = 0;
        for (lua_pushnil(L); lua_next(L, table) != 0; lua_pop(L, 1))
        {
            ++entries;
            // The type test keeps a string key such as "7", which lua_tonumber would convert, from
            // passing as a position.
            if (lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) > last &&
                lua_tonumber(L, -2) <= n)
                last = lua_tonumber(L, -2);
        }
        SetTop(top);
        n = static_cast<int>(std::floor(std::min(last, entries)));
    }
    return n;
}

KWLuaExtensionNode cKWLuaState::GetExtensionNode(cIKWLuaExtensionRegistry* tree, int index)
{
    if (!tree || !IsTable(index))
        return nullptr;
    const int top = GetTop();
    const int table = index < 0 && index > -10000 ? top + index + 1 : index;
    PushString(kNodeField);
    // The raw read keeps a metatable of the script's table from answering in its place.
    RawGet(table);
    auto node = IsLightUserData(-1) ? static_cast<KWLuaExtensionNode>(ToUserData(-1)) : nullptr;
    SetTop(top);
    // A script may hold a container's table after the node was removed, so the stored handle
    // counts only while the tree still knows it.
    return node && tree->IsValidNode(node) ? node : nullptr;
}

cIKWUnknown* cKWLuaState::GetExtensionObject(cIKWLuaExtensionRegistry* tree, int index)
{
    KWLuaExtensionNode node = GetExtensionNode(tree, index);
    return node && tree->IsContainer(node) ? tree->GetContainerObject(node) : nullptr;
}

cIKWUnknown* cKWLuaState::GetExtensionValue(cIKWLuaExtensionRegistry* tree, int index)
{
    KWLuaExtensionNode node = GetExtensionNode(tree, index);
    return node ? tree->GetLeafObject(node) : nullptr;
}

// The mirror of the extension tree

bool cKWLuaState::OnExtensionEvent(cIKWLuaExtensionRegistry* tree, Sint32 event,
                                   KWLuaExtensionNode node)
{
    lua_State* L = GetLuaState();
    if (!L || !tree)
        return false;
    const cKWLuaPrecisionGuard guard;
    const int top = lua_gettop(L);
    // The removal of the root is handled as a clearing of the whole tree, because the root has no
    // parent table to be taken out of.
    const bool root = node == tree->GetRoot();
    if (event == kKWLuaExtensionNodeAdded)
        _AddNode(tree, node);
    else if (event == kKWLuaExtensionNodeRemoving && !root)
        _RemoveNode(tree, node);
    else if (event == kKWLuaExtensionTreeCleared || event == kKWLuaExtensionNodeRemoving)
        _ClearMirror(tree);
    // The helpers return early and leave values behind; this one reset cleans up after all of
    // them.
    lua_settop(L, top);
    return true;
}

// Adding and removing must arrive at the same key, so both take it from here. A node renamed in
// between would not be found under its old entry.
void cKWLuaState::_PushNodeKey(cIKWLuaExtensionRegistry* tree, KWLuaExtensionNode node)
{
    lua_State* L = GetLuaState();
    cPXString name;
    if (tree->GetName(node, name) && !name.IsEmpty())
        lua_pushlstring(L, name.ToChar(), name.Strlen());
    else
        lua_pushlightuserdata(L, node);
}

void cKWLuaState::_AddNode(cIKWLuaExtensionRegistry* tree, KWLuaExtensionNode node)
{
    lua_State* L = GetLuaState();
    if (node == tree->GetRoot())
    {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_GLOBALSINDEX, kMirrorName);
        lua_pushlightuserdata(L, node);
        lua_insert(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
        return;
    }
    // The parent's table must already be in the registry, so a parent has to be announced before
    // its children. Otherwise the node is left out of the mirror.
    lua_pushlightuserdata(L, tree->GetParent(node));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
        return;
    _PushNodeKey(tree, node);
    if (tree->IsContainer(node))
    {
        lua_newtable(L);
        lua_pushlightuserdata(L, node);
        lua_setfield(L, -2, kNodeField);
        lua_pushlightuserdata(L, node);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    else
    {
        // These three become the closure's upvalues. They pass through void pointers, so each must
        // be pushed as exactly the type that _Upvalues casts back to.
        lua_pushlightuserdata(L, tree);
        lua_pushlightuserdata(L, node);
        lua_pushlightuserdata(L, this);
        const bool command = tree->HasFlags(node, kKWLuaExtensionCommandFlag);
        lua_pushcclosure(L, command ? KWLuaExtensionCommand : KWLuaExtensionProperty, 3);
    }
    lua_settable(L, -3);
}

// Runs while the node is still in the tree, since its parent, name and children are all asked for
// here.
void cKWLuaState::_RemoveNode(cIKWLuaExtensionRegistry* tree, KWLuaExtensionNode node)
{
    lua_State* L = GetLuaState();
    lua_pushlightuserdata(L, tree->GetParent(node));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
        return;
    _PushNodeKey(tree, node);
    lua_pushnil(L);
    lua_settable(L, -3);
    if (tree->IsContainer(node))
        tree->Walk(node, _ForgetContainer, this);
}

void cKWLuaState::_ClearMirror(cIKWLuaExtensionRegistry* tree)
{
    lua_State* L = GetLuaState();
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, kMirrorName);
    tree->Walk(tree->GetRoot(), _ForgetContainer, this);
    SetGCThreshold(0);
}
