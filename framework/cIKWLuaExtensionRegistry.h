#pragma once

#include "framework/KWFrameWorkIDs.h"

class cIKWLuaExtensionRegistry;
class cIKWString;
class cKWCommandParameters;
class cKWVariant;

// A node of the extension tree, as an opaque handle. A handle stays invalid once its node is
// gone; it is never handed out again for another node.
struct cKWLuaExtensionNodeTag;
using KWLuaExtensionNode = cKWLuaExtensionNodeTag*;

// The events that listeners hear.
constexpr Sint32 kKWLuaExtensionTreeCleared = 1;
constexpr Sint32 kKWLuaExtensionNodeRemoving = 2;
constexpr Sint32 kKWLuaExtensionNodeAdded = 3;
// A leaf with this flag is a command; other leaves are values.
constexpr Uint32 kKWLuaExtensionCommandFlag = 0x1;

// The function behind a command leaf, called with the leaf's context object.
using KWLuaExtensionFunction = bool (*)(cIKWUnknown* context, cKWCommandParameters& input,
                                        cKWCommandParameters& output);
// The accessor behind a value leaf: it reads the variable into value, or with write set stores
// value into the variable.
using KWLuaExtensionAccessor = bool (*)(void* variable, cKWVariant& value, bool write);
// Called for each node of a walk; false ends the walk.
using KWLuaExtensionWalkCallback = bool (*)(KWLuaExtensionNode node, void* context);

// Told of the changes of the extension tree as they happen.
class cIKWLuaExtensionListener : public cIKWUnknown
{
public:
    virtual bool OnExtensionEvent(cIKWLuaExtensionRegistry* registry, Sint32 event,
                                  KWLuaExtensionNode node) = 0;
};

// The Lua extension registry: a tree of named nodes that the scripting layer mirrors into Lua.
// Containers stand for objects (and become tables); leaves are values or commands (and become
// functions). The root is a container without an object. Objects and contexts are held with a
// reference while their nodes live. Used from the main thread.
class cIKWLuaExtensionRegistry : public cIKWUnknown
{
public:
    // The listener first hears kKWLuaExtensionNodeAdded for every node, parents before their
    // children. False for null or a listener already added.
    virtual bool AddListener(cIKWLuaExtensionListener* listener) = 0;
    virtual bool RemoveListener(cIKWLuaExtensionListener* listener) = 0;

    virtual KWLuaExtensionNode GetRoot() const = 0;
    // Null for the root and for invalid nodes.
    virtual KWLuaExtensionNode GetParent(KWLuaExtensionNode node) const = 0;
    virtual bool GetName(KWLuaExtensionNode node, cIKWString& name) const = 0;
    virtual bool IsValidNode(KWLuaExtensionNode node) const = 0;
    virtual bool IsContainer(KWLuaExtensionNode node) const = 0;
    virtual bool HasFlags(KWLuaExtensionNode node, Uint32 mask) const = 0;
    // Without a reference; null when the node is not of that kind.
    virtual cIKWUnknown* GetContainerObject(KWLuaExtensionNode node) const = 0;
    virtual cIKWUnknown* GetLeafObject(KWLuaExtensionNode node) const = 0;
    // Reads or writes a value leaf; false for any other node.
    virtual bool AccessLeafValue(KWLuaExtensionNode node, cKWVariant& value, bool write) = 0;
    // Runs a command leaf; false for any other node. Null sets are replaced by empty ones.
    virtual bool RunLeafCommand(KWLuaExtensionNode node, cKWCommandParameters* input,
                                cKWCommandParameters* output) = 0;
    virtual KWLuaExtensionNode FindObject(cIKWUnknown* object) const = 0;

    // The object's node, made under the parent container when the object has none yet. Null for
    // a null object or a parent that is no container.
    virtual KWLuaExtensionNode AddObject(cIKWUnknown* object, const char* name,
                                         KWLuaExtensionNode parent) = 0;
    virtual KWLuaExtensionNode AddFunction(KWLuaExtensionFunction function, const char* name,
                                           KWLuaExtensionNode parent, Uint32 flags,
                                           cIKWUnknown* context) = 0;
    // The value leaf keeps the flags without kKWLuaExtensionCommandFlag.
    virtual KWLuaExtensionNode AddVariable(void* variable, const char* name,
                                           KWLuaExtensionAccessor accessor,
                                           KWLuaExtensionNode parent, Uint32 flags,
                                           cIKWUnknown* context) = 0;
    // Removes the object's node and everything under it, after kKWLuaExtensionNodeRemoving for
    // that node. False when the object has no node.
    virtual bool RemoveObject(cIKWUnknown* object) = 0;
    // Removes every node but the root, after kKWLuaExtensionTreeCleared.
    virtual void Clear() = 0;
    // The node, then its descendants in the order added; false when the callback ended the walk
    // or the node is invalid.
    virtual bool Walk(KWLuaExtensionNode node, KWLuaExtensionWalkCallback callback,
                      void* context) const = 0;
};
