#pragma once

#include "render/settings/cIVYRRenderSettings.h"
#include "util/cKWRefCount.h"

#include <string>
#include <vector>

// One property of a kind: its id is its index in its list.
template <class tValue>
struct cVYRRenderProperty
{
    Uint32 id = 0;
    std::string name;
    std::string abbreviation;
    tValue value{};
    // Registered bounds, 0 and 0 without a range; never enforced.
    tValue lower{};
    tValue upper{};

    bool operator==(const cVYRRenderProperty&) const = default;
};

// The render property set. The application owns one for the whole run (made with New, so that
// its last Release destroys it); the city view embeds a second one as a save slot, and copying
// one set into another copies the three lists with their values.
class cVYRRenderSettings : public cKWRefCountOf<cIVYRRenderSettings>
{
public:
    // Every property at its registered default.
    cVYRRenderSettings();
    cVYRRenderSettings(const cVYRRenderSettings&) = default;
    cVYRRenderSettings& operator=(const cVYRRenderSettings&) = default;
    ~cVYRRenderSettings() override = default;
    // A set on the heap, destroyed by its last Release.
    static cVYRRenderSettings* New();

    // Answers the base id 1 only.
    bool QueryInterface(Uint32 iid, void** out) override;

    Uint32 GetBoolCount() const override;
    Uint32 GetIntCount() const override;
    Uint32 GetFloatCount() const override;
    bool GetBool(Uint32 id) const override;
    Sint32 GetInt(Uint32 id) const override;
    Float32 GetFloat(Uint32 id) const override;
    void SetBool(Uint32 id, bool value) override;
    void SetInt(Uint32 id, Sint32 value) override;
    void SetFloat(Uint32 id, Float32 value) override;
    Sint32 FindBool(const char* name) const override;
    Sint32 FindInt(const char* name) const override;
    Sint32 FindFloat(const char* name) const override;
    const char* GetBoolName(Uint32 id) const override;
    const char* GetIntName(Uint32 id) const override;
    const char* GetFloatName(Uint32 id) const override;

    // The entries, for the configuration log and the tests.
    const std::vector<cVYRRenderProperty<Uint8>>& GetBoolEntries() const { return mBools; }
    const std::vector<cVYRRenderProperty<Sint32>>& GetIntEntries() const { return mInts; }
    const std::vector<cVYRRenderProperty<Float32>>& GetFloatEntries() const { return mFloats; }

private:
    std::vector<cVYRRenderProperty<Uint8>> mBools;
    std::vector<cVYRRenderProperty<Sint32>> mInts;
    std::vector<cVYRRenderProperty<Float32>> mFloats;
};
