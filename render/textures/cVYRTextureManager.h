#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWSystemService.h"
#include "render/cIVYRTextureManager.h"
#include "util/cKWRefPtr.h"

#include <list>
#include <unordered_map>

class cIKWGraphicDriverHost;
class cIKWMessageServer;
class cIKWPersistResourceManager;

constexpr Uint32 kVYRTextureListenerIID = 0x088ceb67;

// A listener face of the manager whose one operation does nothing.
class cIVYRTextureListener : public cIKWUnknown
{
public:
    virtual void Notify(Uint32 value) = 0;
};

// The texture manager: driver textures made from descriptions or loaded from texture image
// resources by key, shared through counted handles, kept after their last user for reuse up to
// a byte budget, and uploaded again after the device lost them. Main thread only.
class cVYRTextureManager final : public cKWSystemService,
                                 public cIVYRTextureManager,
                                 public cIKWMessageTarget,
                                 public cIVYRTextureListener
{
public:
    cVYRTextureManager();

    // A new manager with a count of 0 in its manager interface; null when memory runs out.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    // Takes the resource manager, the graphics system's current driver and the message server.
    bool Init() override;
    bool Shutdown() override;

    bool SetDriver(cIKWGDriver* driver) override;
    bool CreateTexture(const cVYRTextureDesc* desc, cVYRTexture** out) override;
    bool GetTexture(Uint32 instance, cVYRTexture** out) override;
    bool GetTextureByKey(const cKWPersistResourceKey* key, cVYRTexture** out) override;
    void UploadTexture(cVYRTexture* texture, const cVYRTextureDesc* desc) override;
    void GetTextureInfo(cVYRTexture* texture, cVYRTextureInfo* out) override;
    void SetMipmapSkip(Uint32 levels) override { mMipmapSkip = levels; }
    void SetTextureDepth(Uint32 bits) override { mTextureDepth = bits; }
    Uint32 GetTextureGroup() override { return mTextureGroup; }
    void SetTextureGroup(Uint32 group) override;
    Uint32 GetReuseBudget() override { return mReuseBudget; }
    void SetReuseBudget(Uint32 bytes) override;
    void FlushReuse() override;
    void ReleaseAll() override;
    void WriteStatistics(cIKWString& out) override;
    void ReturnForReuse(cVYRTexture* texture) override;

    // Uploads the keyed textures again on kPGLMessage_RestoreTextures.
    bool DoMessage(cIKWMessage* message) override;
    void Notify(Uint32) override {}

    cIKWGDriver* GetDriver() const { return mpDriver; }

private:
    struct sRecord;
    struct sShape
    {
        Uint32 imageCount = 0;
        Uint32 levels = 0;
        Uint32 width = 0;
        Uint32 height = 0;
        Uint32 internalFormat = 0;
        Uint32 channelBits[4] = {};
    };
    struct sKeyHash
    {
        std::size_t operator()(Uint64 key) const { return static_cast<Uint32>(key); }
    };

    ~cVYRTextureManager() override;

    sShape _ShapeOf(const cVYRTextureDesc& desc) const;
    sRecord* _TakeFromReuse(const sShape& shape);
    sRecord* _NewRecord(const sShape& shape);
    sRecord* _RecordFor(const cVYRTextureDesc& desc);
    sRecord* _Find(cVYRTexture* texture) const;
    void _Forget(sRecord* record);
    void _Destroy(sRecord* record);
    void _Trim(Uint64 budget);
    void _LeaveReuse(sRecord* record);

    std::unordered_map<cVYRTexture*, sRecord*> mByHandle;
    // Keyed by group << 32 | instance; hashed on the instance.
    std::unordered_map<Uint64, sRecord*, sKeyHash> mByKey;
    // Newest first.
    std::list<sRecord*> mReuse;
    Uint64 mBytesInUse = 0;
    Uint32 mCountInUse = 0;
    Uint64 mBytesAwaiting = 0;
    Uint32 mCountAwaiting = 0;
    Uint32 mReuseBudget = 2000000;
    Uint32 mTextureDepth = 32;
    Uint32 mMipmapSkip = 0;
    Uint32 mTextureGroup = kVYRDefaultTextureGroup;
    cKWRefPtr<cIKWGraphicDriverHost> mpGraphicSystem;
    cKWRefPtr<cIKWGDriver> mpDriver;
    cKWRefPtr<cIKWPersistResourceManager> mpResources;
    cKWRefPtr<cIKWMessageServer> mpMessages;
};
