#pragma once

#include "render/cIVYRTextureManager.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cTextureManagerDefaults : public cIVYRTextureManager
{
public:
    bool SetDriver(cIKWGDriver*) override { return false; }
    bool CreateTexture(const cVYRTextureDesc*, cVYRTexture**) override { return false; }
    bool GetTexture(Uint32, cVYRTexture**) override { return false; }
    void UploadTexture(cVYRTexture*, const cVYRTextureDesc*) override {}
    void GetTextureInfo(cVYRTexture*, cVYRTextureInfo*) override {}
    void SetMipmapSkip(Uint32) override {}
    void SetTextureDepth(Uint32) override {}
    Uint32 GetTextureGroup() override { return kVYRDefaultTextureGroup; }
    void SetTextureGroup(Uint32) override {}
    Uint32 GetReuseBudget() override { return 0; }
    void SetReuseBudget(Uint32) override {}
    void FlushReuse() override {}
    void ReleaseAll() override {}
    void WriteStatistics(cIKWString&) override {}
    void ReturnForReuse(cVYRTexture*) override {}
};
