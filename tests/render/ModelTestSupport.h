/*
 * Turns a model description into file bytes, wraps them in a record and has the factory read that
 * into a new model. The rig makes its own framework the current one for as long as it lives and
 * registers the services there. A test with a framework of its own must therefore switch to the
 * rig's before reading and back afterwards. Textures come from tables the test fills, and the log
 * shows which lookups were made and in what order.
 */
#pragma once

// Model files read through the model factory in a framework of their own, with the material
// service and a texture manager that answers from tables and logs every lookup.

#include "tests/render/ModelFileSupport.h"
#include "tests/render/TextureManagerDefaults.h"
#include "tests/resdb/ResDBTestSupport.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWSystemService.h"
#include "render/cIVYRModelResource.h"
#include "render/cIVYRTextureManager.h"
#include "render/models/cVYRMaterialService.h"
#include "render/models/cVYRModelResource.h"
#include "render/models/cVYRModelResourceFactory.h"

#include <map>
#include <string>
#include <vector>

// Both bases declare AddRef and Release; the overrides send them to the one count in
// cKWSystemService, so a reference taken through either interface keeps the object alive.
class cModelTestTextures : public cKWSystemService, public cTextureManagerDefaults
{
public:
    cModelTestTextures() : cKWSystemService(kVYRTextureManagerServiceID, 0) {}
    ~cModelTestTextures() override
    {
        for (auto& [name, texture] : mTextures)
            texture->Release();
    }

    // The cast comes before the store into the void pointer because the texture interface is a
    // second base and may lie at another address than the object.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRTextureManagerIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIVYRTextureManager*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool GetTexture(Uint32 id, cVYRTexture** out) override
    {
        // Logged before the search, so a miss leaves a line too.
        lookups.push_back("id " + std::to_string(id));
        return Hand(byId, id, out);
    }
    bool GetTextureByKey(const cKWPersistResourceKey* key, cVYRTexture** out) override
    {
        lookups.push_back("key " + std::to_string(key->type) + " " + std::to_string(key->group) +
                          " " + std::to_string(key->instance));
        // The group is logged but not compared; a key of another resource type misses whatever its
        // instance.
        return key->type == kVYRTextureResourceType && Hand(byKey, key->instance, out);
    }

    // A texture of one driver name; the stand-in keeps a reference until it goes.
    cVYRTexture* Texture(Uint32 name)
    {
        // A new name creates a null entry that is filled in through this reference, so one driver
        // name gives the same texture however many ids map to it.
        cVYRTexture*& texture = mTextures[name];
        if (!texture)
        {
            texture = new cVYRTexture;
            mNames[name] = name;
            // Map elements stay where they are when others are added, so this address holds as the
            // table grows.
            texture->names = &mNames[name];
            texture->nameCount = 1;
            texture->refCount = 1;
        }
        return texture;
    }

    // Instance id to driver name, found by id or by key in the model's group.
    std::map<Uint32, Uint32> byId;
    // Searched by the instance part of the key.
    std::map<Uint32, Uint32> byKey;
    // Hits and misses in call order; it grows until the test clears it.
    std::vector<std::string> lookups;

private:
    // On a hit the caller gets a reference of its own to release; on a miss out is left untouched.
    bool Hand(const std::map<Uint32, Uint32>& table, Uint32 id, cVYRTexture** out)
    {
        const auto found = table.find(id);
        if (found == table.end())
            return false;
        *out = Texture(found->second);
        (*out)->AddRef();
        return true;
    }

    std::map<Uint32, cVYRTexture*> mTextures;
    std::map<Uint32, Uint32> mNames;
};

// The framework, its two services and the factory for one test or one fuzz input.
class cModelReadRig
{
public:
    // Part of the key given to each model read here, and so of the texture lookups by key that
    // tests expect in the log.
    static constexpr Uint32 kGroup = 0x5a5a0001;
    static constexpr Uint32 kInstance = 0x1234;

    cModelReadRig()
    {
        KWSetFrameWork(&frameWork);
        void* part = nullptr;
        // Without a material service, materials stays null and the destructor skips its removal.
        cIKWUnknown* made = cVYRMaterialService::Create();
        if (made && made->QueryInterface(kKWSystemServiceIID, &part))
        {
            materials.Attach(static_cast<cIKWSystemService*>(part));
            frameWork.AddSystemService(materials);
        }
        textures = new cModelTestTextures;
        frameWork.AddSystemService(textures);
        factory = static_cast<cIKWPersistResourceFactory*>(cVYRModelResourceFactory::Create());
    }
    ~cModelReadRig()
    {
        // The services leave while the framework is still current. Afterwards the current
        // framework is null, not the one set before the rig.
        frameWork.RemoveSystemService(textures);
        if (materials)
            frameWork.RemoveSystemService(materials);
        KWSetFrameWork(nullptr);
    }

    // A new model read from the bytes; read tells whether the reader accepted them.
    cKWRefPtr<cVYRModelResource> Read(const std::vector<Uint8>& bytes, bool& read)
    {
        void* out = nullptr;
        // Set before the factory is asked, so a failed creation reports false along with an empty
        // pointer. A model whose bytes are refused is still returned.
        read = false;
        if (!factory->CreateInstance(kVYRModelResourceType, kVYRModelResourceIID, &out))
            return {};
        cKWRefPtr<cVYRModelResource> model;
        // The pointer was handed out as the interface, so it is cast back to that first and only
        // then down to the class.
        model.Attach(static_cast<cVYRModelResource*>(static_cast<cIVYRModelResource*>(out)));
        const cKWPersistResourceKey key(kVYRModelResourceType, kGroup, kInstance);
        model->SetKey(key);
        const cKWRefPtr<cTestRecord> record(new cTestRecord(key, nullptr, true, bytes));
        read = factory->ReadResourceData(static_cast<cIKWPersistResource*>(model.get()), record);
        return model;
    }
    cKWRefPtr<cVYRModelResource> Read(const sTestModel& description, bool& read)
    {
        return Read(WriteTestModel(description), read);
    }

    // Declared first and so destroyed last, after the references to the services and the factory
    // below.
    cKWFrameWork frameWork;
    cKWRefPtr<cIKWSystemService> materials;
    cKWRefPtr<cModelTestTextures> textures;
    cKWRefPtr<cIKWPersistResourceFactory> factory;
};
