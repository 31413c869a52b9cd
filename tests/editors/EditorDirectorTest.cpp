/*
 * Checks the editor module's COM director: the classes it makes, the service and hook it installs
 * at start, the resource factories it registers, and the colour formatter reached through it. The
 * fixture puts a framework and a COM object in place as globals for one test and clears them
 * afterwards. The director is one shared object, so a test that starts it takes the hook and the
 * service out of the framework again before it ends.
 */
#include "editors/controls/cVYRWinBarValueEditor.h"
#include "editors/controls/cVYRWinColorRampEditor.h"
#include "editors/controls/cVYRWinInputOutputEditor.h"
#include "editors/properties/cIVYRExemplarRegistry.h"
#include "editors/properties/cVYRColorValueFormatter.h"
#include "editors/properties/cVYREditorCOMDirector.h"
#include "editors/properties/cVYRResKeyList.h"
#include "editors/properties/cVYRWinResKeyTableEditor.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "render/models/cIVYRBillboardResources.h"
#include "resdb/cIKWPersistResourceFactory.h"
#include "resdb/cKWCohortFactory.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPersistResourceManager.h"
#include "script/cIKWCommandFileParser.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>

namespace
{

// Builds an array variant for the formatter cases. Type 0x8002 gives a byte array; every other
// type, such as the 0x8006 used below, gives a Uint32 array, so a new case with a third type would
// need its own branch.
cKWVariant _Bytes(Uint16 type, std::initializer_list<Uint32> words)
{
    cKWVariant value;
    if (type == 0x8002)
    {
        // Each word is narrowed to one byte here, so values must stay within 0 to 255; 256 would
        // arrive as 0.
        std::vector<Uint8> bytes(words.begin(), words.end());
        value.SetUint8Array(bytes.data(), static_cast<Uint32>(bytes.size()));
    }
    else
        value.SetUint32Array(std::data(words), static_cast<Uint32>(words.size()));
    return value;
}

// A framework whose object factory knows the editors' classes.
class EditorDirector : public ::testing::Test
{
protected:
    // The framework becomes the global one first, and the COM object last, once the editors'
    // director is in the list it draws on.
    EditorDirector()
    {
        KWSetFrameWork(&frameWork);
        KWGetCOMDirector()->AddDirector(GetEditorCOMDirector());
        KWSetCOM(&com);
    }
    ~EditorDirector() override
    {
        // Both globals are cleared before the members they point to are destroyed.
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
    }

    cKWFrameWork frameWork;
    cKWCOM com;
};

} // namespace

TEST_F(EditorDirector, OneDirectorMakesTheModulesLandedClasses)
{
    cVYREditorCOMDirector* director = GetEditorCOMDirector();
    EXPECT_EQ(GetEditorCOMDirector(), director);
    EXPECT_EQ(director->GetDirectorID(), 0x84FE3294u);
    // Each class is paired with an interface it must answer to. Several share an interface, so the
    // class id is what a failure prints.
    const struct
    {
        Uint32 classId;
        Uint32 iid;
    } classes[] = {
        {kKWExemplarFactoryCID, kKWPersistResourceFactoryIID},
        {kKWCohortFactoryCID, kKWPersistResourceFactoryIID},
        {kVYRExemplarRegistryCID, kVYRExemplarRegistryIID},
        {kVYRColorValueFormatterCID, kVYRPropertyValueTextIID},
        {kVYRBillboardResourceFactoryID, kKWPersistResourceFactoryIID},
        {kKWCommandFileParserCID, kKWUnknownIID},
        {kVYRColorRampEditorCID, kVYRPropertyValueEditorIID},
        {kVYRBarValueEditorCID, kVYRPropertyValueTextIID},
        {kVYRInputOutputEditorCID, kVYRPropertyValueTextIID},
        {kVYRResKeyListCID, kKWSerializableObjectIID},
        {kVYRResKeyTableEditorCID, kVYRResKeyTableEditorIID},
    };
    for (const auto& c : classes)
    {
        cKWRefPtr<cIKWUnknown> object;
        EXPECT_TRUE(director->GetClassObject(c.classId, c.iid, object.AsPPVoid()))
            << std::hex << c.classId;
        EXPECT_TRUE(object) << std::hex << c.classId;
    }
    // Unknown ids and refused interfaces fall through with nothing left behind.
    void* out = &out;
    EXPECT_FALSE(director->GetClassObject(0x12345678, kKWUnknownIID, &out));
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_FALSE(director->GetClassObject(kVYRColorValueFormatterCID, 0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_FALSE(director->GetClassObject(kVYRColorRampEditorCID, 0x12345678, &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(EditorDirector, StartingAddsTheRegistryServiceAndTheHook)
{
    cVYREditorCOMDirector* director = GetEditorCOMDirector();
    EXPECT_TRUE(director->OnStart(nullptr));
    cKWRefPtr<cIVYRExemplarRegistry> registry;
    EXPECT_TRUE(frameWork.GetSystemService(kVYRExemplarRegistryServiceID, kVYRExemplarRegistryIID,
                                           registry.AsPPVoid()));
    EXPECT_TRUE(registry);
    cKWRefPtr<cIKWSystemService> service;
    ASSERT_TRUE(registry->QueryInterface(kKWSystemServiceIID, service.AsPPVoid()));
    EXPECT_EQ(service->GetServicePriority(), 999999);
    // A true answer from RemoveHook is the proof that OnStart had added the hook. It also clears
    // the way for the second start to add it afresh.
    EXPECT_TRUE(frameWork.RemoveHook(director));
    // Started again with the service already there, it still answers true.
    EXPECT_TRUE(director->OnStart(nullptr));
    EXPECT_TRUE(frameWork.RemoveHook(director));
    // Only the hook was removed above; the registry is still a service and has to leave the
    // framework as well.
    frameWork.RemoveSystemService(service);
}

TEST_F(EditorDirector, TheSecondStartUpNoticeRegistersTheExemplarAndCohortFactories)
{
    cVYREditorCOMDirector* director = GetEditorCOMDirector();
    // PreAppInit fails while the framework has no resource manager service, and succeeds below on
    // the same director once one is added.
    EXPECT_FALSE(director->PreAppInit()) << "no resource manager";
    cKWRefPtr<cKWPersistResourceManager> manager(new cKWPersistResourceManager);
    ASSERT_TRUE(frameWork.AddSystemService(manager));
    EXPECT_TRUE(director->PreAppInit());
    for (Uint32 type : {kKWExemplarType, kKWCohortType})
    {
        cKWRefPtr<cIKWPersistResourceFactory> factory;
        EXPECT_TRUE(manager->GetFactoryByType(type, factory.AsOutParam())) << std::hex << type;
    }
    frameWork.RemoveSystemService(manager);
}

TEST_F(EditorDirector, TheColourFormatterTakesThreeBytes)
{
    cKWRefPtr<cIVYRPropertyValueFilter> filter;
    // Made through the COM object instead of the director, so the fixture's AddDirector call is
    // exercised too.
    ASSERT_TRUE(com.GetClassObject(kVYRColorValueFormatterCID, kVYRPropertyValueFilterIID,
                                   filter.AsPPVoid()));
    cKWRefPtr<cIVYRPropertyValueText> text;
    ASSERT_TRUE(filter->QueryInterface(kVYRPropertyValueTextIID, text.AsPPVoid()));
    void* out = &out;
    EXPECT_FALSE(filter->QueryInterface(0x5555, &out));
    EXPECT_EQ(out, nullptr);
    // Only a byte array of exactly three elements is accepted. Two or four bytes, three Uint32
    // values and a single number are all refused.
    const struct
    {
        cKWVariant value;
        bool accepted;
        const char* text;
    } cases[] = {
        {_Bytes(0x8002, {1, 2, 3}), true, "Color: R:1 G:2 B:3"},
        {_Bytes(0x8002, {255, 128, 0}), true, "Color: R:255 G:128 B:0"},
        {_Bytes(0x8002, {1, 2, 3, 4}), false, "untouched"},
        {_Bytes(0x8002, {1, 2}), false, "untouched"},
        {_Bytes(0x8006, {1, 2, 3}), false, "untouched"},
        {cKWVariant(Uint32{7}), false, "untouched"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(filter->AcceptsValue(0, c.value), c.accepted) << c.text;
        // The marker text shows that a refused value leaves the caller's string as it was, not
        // emptied.
        cPXString shown("untouched");
        EXPECT_EQ(text->FormatValue(0, c.value, shown), c.accepted) << c.text;
        EXPECT_STREQ(shown.ToChar(), c.text);
    }
}
