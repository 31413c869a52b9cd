/*
 * Gathers which of the numbered ini resources exist and which feature numbers they leave switched
 * on, and answers queries from that. The result lives in one static record shared by the registry
 * objects, so a second object's Init finds it ready. Init must come before the queries, which load
 * nothing themselves and answer false or 0 from an empty record.
 */
#include "render/features/cVYRFeatureRegistry.h"

#include "app/cIVYRApp.h"
#include "framework/cKWFrameWork.h"
#include "render/VYRRenderApp.h"
#include "resdb/KWResourceText.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/PXNumbers.h"
#include "util/cIPXFile.h"
#include "util/cKWRefPtr.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

namespace
{

struct sFeatureData
{
    bool loaded = false;
    Uint32 packMask = 0;
    std::set<Uint32> enabled;
};

sFeatureData& FeatureData()
{
    static sFeatureData data;
    return data;
}

// Called back for an entry of the section; context must be the set handed to ForEachEntry. Erasing
// on "off" lets a later pack undo an earlier one.
void FeatureEntry(const cPXString& key, const cPXString& value, void* context)
{
    std::set<Uint32>& enabled = *static_cast<std::set<Uint32>*>(context);
    const Uint32 feature = PXStrToUint32(key.c_str());
    cPXString lowered(value);
    lowered.MakeLower();
    if (lowered.str() == "off")
        enabled.erase(feature);
    else
        enabled.insert(feature);
}

} // namespace

void VYRApplyFeaturePack(cPXIniFile& pack, std::set<Uint32>& enabled)
{
    pack.ForEachEntry("Features", &FeatureEntry, &enabled);
}

bool cVYRFeatureRegistry::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRFeatureRegistryIID)
        return false;
    *out = static_cast<cIVYRFeatureRegistry*>(this);
    AddRef();
    return true;
}

Uint32 cVYRFeatureRegistry::Release()
{
    if (mRefCount > 1)
        return static_cast<Uint32>(--mRefCount);
    Shutdown();
    delete this;
    return 0;
}

bool cVYRFeatureRegistry::Init()
{
    if (!mbLoaded)
    {
        mbLoaded = true;
        LoadFeatures();
    }
    return true;
}

bool cVYRFeatureRegistry::Shutdown()
{
    // The shared record stays, so a later Init on this object re-reads nothing unless
    // ClearFeatures ran in between.
    mbLoaded = false;
    return true;
}

bool cVYRFeatureRegistry::IsFeatureEnabled(Uint32 feature) const
{
    return FeatureData().enabled.count(feature) != 0;
}

bool cVYRFeatureRegistry::HasFeaturePack(Uint32 pack) const
{
    // Outside 1 to 32 the shift would pass the mask's width.
    if (pack < 1 || pack > kVYRFeaturePackCount)
        return false;
    // Pack 1 is bit 0: with a mask of 5, pack 3 shifts by 2 and finds its bit set.
    return (FeatureData().packMask >> (pack - 1) & 1) != 0;
}

Uint32 cVYRFeatureRegistry::GetHighestFeaturePack() const
{
    for (Uint32 pack = kVYRFeaturePackCount; pack >= 1; --pack)
        if (HasFeaturePack(pack))
            return pack;
    return 0;
}

void cVYRFeatureRegistry::LoadFeatures()
{
    sFeatureData& data = FeatureData();
    if (data.loaded)
        return;
    data.loaded = true;
    if (cIVYRApp* app = VYRRenderApp())
        app->AddShutdownCallback(&cVYRFeatureRegistry::ClearFeatures, nullptr);
    data.packMask = 0;
    data.enabled.clear();
    // Ascending order decides conflicts: if pack 1 turns feature 7 on and pack 3 says off, it ends
    // off.
    for (Uint32 n = 0; n < kVYRFeaturePackCount; ++n)
    {
        const cKWPersistResourceKey key(0, kVYRFeaturePackGroup, kVYRFeaturePackFirstInstance + n);
        cKWRefPtr<cIPXFile> text;
        if (!ReadResourceAsText(key, text.AsOutParam()))
            continue;
        data.packMask |= 1u << n;
        {
            // The inner block destroys the ini reader before the text under it is closed.
            cPXIniFile pack(text.get());
            VYRApplyFeaturePack(pack, data.enabled);
        }
        text->Close();
    }
}

void cVYRFeatureRegistry::ClearFeatures(void*)
{
    sFeatureData& data = FeatureData();
    if (!data.loaded)
        return;
    data.loaded = false;
    data.packMask = 0;
    data.enabled.clear();
}
