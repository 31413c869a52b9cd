#pragma once

// Generated model files filed with the test framework's resource manager under the buried
// layers' model keys, and what a recording driver shows of the model parts drawn.

#include "networks/underground/VYRUndergroundResources.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RecordingDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class cUndergroundModels
{
public:
    explicit cUndergroundModels(cKWFrameWork& frameWork)
        : mFrameWork(frameWork), mRig(std::make_unique<cModelReadRig>())
    {
        KWSetFrameWork(&mFrameWork);
        EXPECT_TRUE(mFrameWork.AddSystemService(mResources));
    }
    ~cUndergroundModels()
    {
        mFrameWork.RemoveSystemService(mResources);
        mResources.Reset();
        mModels.clear();
        mRig.reset();
        KWSetFrameWork(&mFrameWork);
    }
    cUndergroundModels(const cUndergroundModels&) = delete;
    cUndergroundModels& operator=(const cUndergroundModels&) = delete;

    // An untextured square of one part under the instance, opaque and unblended as its file
    // gives it.
    void Add(Uint32 instance)
    {
        sTestModel square = TestSquareModel();
        square.materials[0].flags = 0x182;
        square.materials[0].blendSource = 1;
        square.materials[0].blendDestination = 0;
        square.materials[0].textures.clear();
        KWSetFrameWork(&mRig->frameWork);
        bool read = false;
        cKWRefPtr<cVYRModelResource> model = mRig->Read(square, read);
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(read);
        const cKWPersistResourceKey key(kVYRUndergroundModelType, kVYRUndergroundModelGroup,
                                        instance);
        model->SetKey(key);
        ASSERT_TRUE(
            mResources->AddResourceWithKey(key, static_cast<cIKWPersistResource*>(model.get())));
        mModels.push_back(model);
    }

private:
    cKWFrameWork& mFrameWork;
    std::unique_ptr<cModelReadRig> mRig;
    cKWRefPtr<cKWPersistResourceManager> mResources{new cKWPersistResourceManager()};
    std::vector<cKWRefPtr<cVYRModelResource>> mModels;
};

// One indexed draw, which only model parts make among the buried layers' drawing, with its
// placement and how it was blended (not blended until the calls say so).
struct sUndergroundPartDraw
{
    Float32 translation[3];
    // Column-major, as the driver takes it.
    std::vector<float> matrix;
    bool blended;
    std::string blendFunction;
};

// The indexed draws of the calls, in order; the matrices are those the driver was given over the
// same calls.
inline std::vector<sUndergroundPartDraw>
UndergroundPartDraws(const std::vector<std::string>& calls,
                     const std::vector<std::vector<float>>& matrices)
{
    std::vector<sUndergroundPartDraw> draws;
    size_t loaded = 0;
    bool blended = false;
    std::string blendFunction;
    for (const std::string& call : calls)
    {
        if (call == "LoadMatrixf()")
            ++loaded;
        else if (call == "Enable(4)" || call == "Disable(4)")
            blended = call[0] == 'E';
        else if (call.rfind("BlendFunc(", 0) == 0)
            blendFunction = call;
        else if (call.rfind("DrawElements(", 0) == 0 && loaded > 0)
        {
            const std::vector<float>& m = matrices[loaded - 1];
            draws.push_back({{m[12], m[13], m[14]}, m, blended, blendFunction});
        }
    }
    return draws;
}
