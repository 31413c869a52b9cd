#pragma once

#include "framework/cIKWLuaExtensionRegistry.h"
#include "framework/cKWSystemService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

// The Lua extension registry service. Node handles are serial numbers, so a stale handle is
// recognised as such and never reaches another node.
class cKWLuaExtensionRegistry : public cKWSystemService, public cIKWLuaExtensionRegistry
{
public:
    cKWLuaExtensionRegistry();
    ~cKWLuaExtensionRegistry() override;

    // Answers the registry's id and the system service's ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    // Clears the tree and lets go of the listeners.
    bool Shutdown() override;

    bool AddListener(cIKWLuaExtensionListener* listener) override;
    bool RemoveListener(cIKWLuaExtensionListener* listener) override;
    KWLuaExtensionNode GetRoot() const override;
    KWLuaExtensionNode GetParent(KWLuaExtensionNode node) const override;
    bool GetName(KWLuaExtensionNode node, cIKWString& name) const override;
    bool IsValidNode(KWLuaExtensionNode node) const override;
    bool IsContainer(KWLuaExtensionNode node) const override;
    bool HasFlags(KWLuaExtensionNode node, Uint32 mask) const override;
    cIKWUnknown* GetContainerObject(KWLuaExtensionNode node) const override;
    cIKWUnknown* GetLeafObject(KWLuaExtensionNode node) const override;
    bool AccessLeafValue(KWLuaExtensionNode node, cKWVariant& value, bool write) override;
    bool RunLeafCommand(KWLuaExtensionNode node, cKWCommandParameters* input,
                        cKWCommandParameters* output) override;
    KWLuaExtensionNode FindObject(cIKWUnknown* object) const override;
    KWLuaExtensionNode AddObject(cIKWUnknown* object, const char* name,
                                 KWLuaExtensionNode parent) override;
    KWLuaExtensionNode AddFunction(KWLuaExtensionFunction function, const char* name,
                                   KWLuaExtensionNode parent, Uint32 flags,
                                   cIKWUnknown* context) override;
    KWLuaExtensionNode AddVariable(void* variable, const char* name,
                                   KWLuaExtensionAccessor accessor, KWLuaExtensionNode parent,
                                   Uint32 flags, cIKWUnknown* context) override;
    bool RemoveObject(cIKWUnknown* object) override;
    void Clear() override;
    bool Walk(KWLuaExtensionNode node, KWLuaExtensionWalkCallback callback,
              void* context) const override;

private:
    using cHandle = std::uintptr_t;
    struct cNode
    {
        cHandle parent = 0;
        cPXString name;
        bool container = false;
        Uint32 flags = 0;
        // A container's object, or a leaf's context.
        cKWRefPtr<cIKWUnknown> object;
        KWLuaExtensionFunction function = nullptr;
        KWLuaExtensionAccessor accessor = nullptr;
        void* variable = nullptr;
        std::vector<cHandle> children;
    };

    static cHandle _Handle(KWLuaExtensionNode node);
    static KWLuaExtensionNode _Node(cHandle handle);
    const cNode* _Find(KWLuaExtensionNode node) const;
    KWLuaExtensionNode _AddNode(cHandle parent, cNode node);
    // Pre-order: the node, then its subtrees.
    void _Collect(cHandle handle, std::vector<cHandle>& out) const;
    void _Notify(Sint32 event, cHandle handle);
    // What leaves the tree is let go of after it has been taken out.
    void _RemoveSubtree(cHandle handle, std::vector<cNode>& removed);

    std::unordered_map<cHandle, cNode> mNodes;
    std::map<cIKWUnknown*, cHandle> mObjects;
    std::vector<cKWRefPtr<cIKWLuaExtensionListener>> mListeners;
    cHandle mRoot;
    cHandle mNextHandle;
};
