#include "framework/cKWLuaExtensionRegistry.h"

#include "framework/cKWCommandParameters.h"
#include "util/cKWVariant.h"

#include <algorithm>

namespace
{

constexpr std::uintptr_t kRootHandle = 1;

} // namespace

cKWLuaExtensionRegistry::cKWLuaExtensionRegistry()
    : cKWSystemService(kKWLuaExtensionSystemServiceID, kKWFrameWorkServicePriority),
      mRoot(kRootHandle), mNextHandle(kRootHandle + 1)
{
    cNode root;
    root.container = true;
    mNodes.emplace(mRoot, std::move(root));
}

cKWLuaExtensionRegistry::~cKWLuaExtensionRegistry()
{
    std::vector<cNode> removed;
    for (auto& [handle, node] : mNodes)
        removed.push_back(std::move(node));
    mNodes.clear();
    mObjects.clear();
}

bool cKWLuaExtensionRegistry::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWLuaExtensionRegistryIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKWLuaExtensionRegistry*>(this);
    AddRef();
    return true;
}

bool cKWLuaExtensionRegistry::Shutdown()
{
    Clear();
    std::vector<cKWRefPtr<cIKWLuaExtensionListener>> listeners;
    listeners.swap(mListeners);
    return true;
}

// Handles

cKWLuaExtensionRegistry::cHandle cKWLuaExtensionRegistry::_Handle(KWLuaExtensionNode node)
{
    return reinterpret_cast<cHandle>(node);
}

KWLuaExtensionNode cKWLuaExtensionRegistry::_Node(cHandle handle)
{
    return reinterpret_cast<KWLuaExtensionNode>(handle);
}

const cKWLuaExtensionRegistry::cNode* cKWLuaExtensionRegistry::_Find(KWLuaExtensionNode node) const
{
    const auto found = mNodes.find(_Handle(node));
    return found == mNodes.end() ? nullptr : &found->second;
}

// Listeners

bool cKWLuaExtensionRegistry::AddListener(cIKWLuaExtensionListener* listener)
{
    if (!listener)
        return false;
    for (const auto& listed : mListeners)
    {
        if (listed.get() == listener)
            return false;
    }
    cKWRefPtr<cIKWLuaExtensionListener> held(listener);
    mListeners.push_back(held);
    std::vector<cHandle> nodes;
    _Collect(mRoot, nodes);
    for (cHandle handle : nodes)
    {
        // The listener may change the tree while it hears of it.
        if (mNodes.count(handle))
            held->OnExtensionEvent(this, kKWLuaExtensionNodeAdded, _Node(handle));
    }
    return true;
}

bool cKWLuaExtensionRegistry::RemoveListener(cIKWLuaExtensionListener* listener)
{
    const auto found = std::find_if(mListeners.begin(), mListeners.end(),
                                    [listener](const cKWRefPtr<cIKWLuaExtensionListener>& listed)
                                    { return listed.get() == listener; });
    if (!listener || found == mListeners.end())
        return false;
    cKWRefPtr<cIKWLuaExtensionListener> removed = std::move(*found);
    mListeners.erase(found);
    return true;
}

void cKWLuaExtensionRegistry::_Notify(Sint32 event, cHandle handle)
{
    const std::vector<cKWRefPtr<cIKWLuaExtensionListener>> listeners = mListeners;
    for (const auto& listener : listeners)
        listener->OnExtensionEvent(this, event, _Node(handle));
}

// Node queries

KWLuaExtensionNode cKWLuaExtensionRegistry::GetRoot() const
{
    return _Node(mRoot);
}

KWLuaExtensionNode cKWLuaExtensionRegistry::GetParent(KWLuaExtensionNode node) const
{
    const cNode* found = _Find(node);
    return found ? _Node(found->parent) : nullptr;
}

bool cKWLuaExtensionRegistry::GetName(KWLuaExtensionNode node, cIKWString& name) const
{
    const cNode* found = _Find(node);
    if (!found)
        return false;
    name.Copy(found->name);
    return true;
}

bool cKWLuaExtensionRegistry::IsValidNode(KWLuaExtensionNode node) const
{
    return _Find(node) != nullptr;
}

bool cKWLuaExtensionRegistry::IsContainer(KWLuaExtensionNode node) const
{
    const cNode* found = _Find(node);
    return found && found->container;
}

bool cKWLuaExtensionRegistry::HasFlags(KWLuaExtensionNode node, Uint32 mask) const
{
    const cNode* found = _Find(node);
    return found && (found->flags & mask) == mask;
}

cIKWUnknown* cKWLuaExtensionRegistry::GetContainerObject(KWLuaExtensionNode node) const
{
    const cNode* found = _Find(node);
    return found && found->container ? found->object.get() : nullptr;
}

cIKWUnknown* cKWLuaExtensionRegistry::GetLeafObject(KWLuaExtensionNode node) const
{
    const cNode* found = _Find(node);
    return found && !found->container ? found->object.get() : nullptr;
}

bool cKWLuaExtensionRegistry::AccessLeafValue(KWLuaExtensionNode node, cKWVariant& value,
                                              bool write)
{
    const cNode* found = _Find(node);
    if (!found || !found->accessor)
        return false;
    return found->accessor(found->variable, value, write);
}

bool cKWLuaExtensionRegistry::RunLeafCommand(KWLuaExtensionNode node, cKWCommandParameters* input,
                                             cKWCommandParameters* output)
{
    const cNode* found = _Find(node);
    if (!found || !found->function)
        return false;
    // Held across the call: the command may remove its own node.
    const KWLuaExtensionFunction function = found->function;
    cKWRefPtr<cIKWUnknown> context = found->object;
    cKWRefPtr<cKWCommandParameters> in(input ? input : new cKWCommandParameters());
    cKWRefPtr<cKWCommandParameters> out(output ? output : new cKWCommandParameters());
    return function(context, *in, *out);
}

KWLuaExtensionNode cKWLuaExtensionRegistry::FindObject(cIKWUnknown* object) const
{
    const auto found = mObjects.find(object);
    return found == mObjects.end() ? nullptr : _Node(found->second);
}

bool cKWLuaExtensionRegistry::Walk(KWLuaExtensionNode node, KWLuaExtensionWalkCallback callback,
                                   void* context) const
{
    if (!callback || !_Find(node))
        return false;
    std::vector<cHandle> nodes;
    _Collect(_Handle(node), nodes);
    for (cHandle handle : nodes)
    {
        if (mNodes.count(handle) && !callback(_Node(handle), context))
            return false;
    }
    return true;
}

void cKWLuaExtensionRegistry::_Collect(cHandle handle, std::vector<cHandle>& out) const
{
    const auto found = mNodes.find(handle);
    if (found == mNodes.end())
        return;
    out.push_back(handle);
    for (cHandle child : found->second.children)
        _Collect(child, out);
}

// Changes

KWLuaExtensionNode cKWLuaExtensionRegistry::_AddNode(cHandle parent, cNode node)
{
    const auto found = mNodes.find(parent);
    if (found == mNodes.end() || !found->second.container)
        return nullptr;
    const cHandle handle = mNextHandle++;
    node.parent = parent;
    found->second.children.push_back(handle);
    if (node.container && node.object)
        mObjects.emplace(node.object.get(), handle);
    mNodes.emplace(handle, std::move(node));
    _Notify(kKWLuaExtensionNodeAdded, handle);
    return _Node(handle);
}

KWLuaExtensionNode cKWLuaExtensionRegistry::AddObject(cIKWUnknown* object, const char* name,
                                                      KWLuaExtensionNode parent)
{
    if (!object)
        return nullptr;
    if (KWLuaExtensionNode existing = FindObject(object))
        return existing;
    cNode node;
    node.name = name ? name : "";
    node.container = true;
    node.object = object;
    return _AddNode(_Handle(parent), std::move(node));
}

KWLuaExtensionNode cKWLuaExtensionRegistry::AddFunction(KWLuaExtensionFunction function,
                                                        const char* name, KWLuaExtensionNode parent,
                                                        Uint32 flags, cIKWUnknown* context)
{
    if (!function)
        return nullptr;
    cNode node;
    node.name = name ? name : "";
    node.flags = flags;
    node.object = context;
    node.function = function;
    return _AddNode(_Handle(parent), std::move(node));
}

KWLuaExtensionNode cKWLuaExtensionRegistry::AddVariable(void* variable, const char* name,
                                                        KWLuaExtensionAccessor accessor,
                                                        KWLuaExtensionNode parent, Uint32 flags,
                                                        cIKWUnknown* context)
{
    if (!accessor)
        return nullptr;
    cNode node;
    node.name = name ? name : "";
    node.flags = flags & ~kKWLuaExtensionCommandFlag;
    node.object = context;
    node.accessor = accessor;
    node.variable = variable;
    return _AddNode(_Handle(parent), std::move(node));
}

void cKWLuaExtensionRegistry::_RemoveSubtree(cHandle handle, std::vector<cNode>& removed)
{
    std::vector<cHandle> nodes;
    _Collect(handle, nodes);
    const auto parent = mNodes.find(mNodes.at(handle).parent);
    if (parent != mNodes.end())
    {
        std::vector<cHandle>& siblings = parent->second.children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    }
    for (cHandle gone : nodes)
    {
        const auto found = mNodes.find(gone);
        if (found->second.container && found->second.object)
            mObjects.erase(found->second.object.get());
        removed.push_back(std::move(found->second));
        mNodes.erase(found);
    }
}

bool cKWLuaExtensionRegistry::RemoveObject(cIKWUnknown* object)
{
    const KWLuaExtensionNode node = FindObject(object);
    if (!node)
        return false;
    _Notify(kKWLuaExtensionNodeRemoving, _Handle(node));
    // A listener may already have removed it.
    if (!_Find(node))
        return true;
    std::vector<cNode> removed;
    _RemoveSubtree(_Handle(node), removed);
    return true;
}

void cKWLuaExtensionRegistry::Clear()
{
    _Notify(kKWLuaExtensionTreeCleared, mRoot);
    std::vector<cNode> removed;
    const std::vector<cHandle> children = mNodes.at(mRoot).children;
    for (cHandle child : children)
    {
        if (mNodes.count(child))
            _RemoveSubtree(child, removed);
    }
}
