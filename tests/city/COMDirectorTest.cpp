#include "city/cVYRCOMDirector.h"
#include "city/cVYRZurGrid.h"
#include "framework/cKWWriteStreamBase.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cKWGraphicSystemW32.h"
#include "resdb/cIKWResourceKeyList.h"
#include "tests/city/CityFixture.h"
#include "web/window/cIKWHTMLWindow.h"

namespace
{

// Counts what is written.
class cCountingStream : public cKWWriteStreamBase
{
public:
    bool WriteBytes(const void*, Uint32 size) override
    {
        bytes += size;
        return true;
    }
    bool Flush() override { return true; }
    Uint32 bytes = 0;
};

} // namespace

using GameClassDirector = cCityTest;

TEST_F(GameClassDirector, IsOneInstanceWithItsID)
{
    cVYRCOMDirector& director = VYRGetCOMDirector();
    EXPECT_EQ(&VYRGetCOMDirector(), &director);
    EXPECT_EQ(director.GetDirectorID(), 0x63cc0af8u);
}

TEST_F(GameClassDirector, MakesTheGameClassesAndReachesTheAdoptedModules)
{
    MakeCity(64);
    cKWCOMDirector* root = KWGetCOMDirector();
    root->AddDirector(&VYRGetCOMDirector());

    // The Bool8 id makes an unsigned 8-bit grid that reports the Uint8 id.
    cKWRefPtr<cIVYRZurGrid> grid;
    ASSERT_TRUE(root->GetClassObject(kVYRZurGridBool8CID, kVYRZurGridIID, grid.AsPPVoid()));
    cKWRefPtr<cIKWSerializableObject> stored;
    ASSERT_TRUE(grid->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()));
    EXPECT_EQ(stored->GetClassID(), kVYRZurGridUint8CID);
    grid->SetCellSize(8);
    cCountingStream out;
    stored->Write(out);
    EXPECT_EQ(out.bytes, 43u + 8 * 8) << "one byte per element";

    for (Uint32 id = kVYRZurGridUint8CID; id <= kVYRZurGridFloat64CID; ++id)
    {
        cKWRefPtr<cIKWSerializableObject> made;
        ASSERT_TRUE(root->GetClassObject(id, kKWSerializableObjectIID, made.AsPPVoid())) << id;
        EXPECT_EQ(made->GetClassID(), id);
    }
    cKWRefPtr<cIVYRCity> city;
    EXPECT_TRUE(root->GetClassObject(kVYRCityCID, kVYRCityIID, city.AsPPVoid()));
    city.Reset();

    // A class of the resource database, whose director the game class director adopted.
    cKWRefPtr<cIKWResourceKeyList> keys;
    EXPECT_TRUE(
        root->GetClassObject(kKWResourceKeyListCID, kKWResourceKeyListIID, keys.AsPPVoid()));
    // And one of the 2D graphics module.
    cKWRefPtr<cIKWBitmap> bitmap;
    ASSERT_TRUE(root->GetClassObject(kKWBitmapCID, kKWBitmapIID, bitmap.AsPPVoid()));
    EXPECT_FALSE(bitmap->IsCreated());
    // And the graphics system of the platform director the graphics module adopts.
    cKWRefPtr<cIKWGraphicSystem> graphics;
    EXPECT_TRUE(
        root->GetClassObject(kKWCLSIDGraphicSystemW32, kKWGraphicSystemIID, graphics.AsPPVoid()));
    // And the HTML window of the WWW module, which hosts make by class id.
    cKWRefPtr<cIKWHTMLWindow> html;
    ASSERT_TRUE(root->GetClassObject(kKWHTMLWindowCID, kKWHTMLWindowIID, html.AsPPVoid()));
    EXPECT_NE(html->GetWindow(), nullptr);
    html.Reset();
    // And the graphics drivers the renderer picks from by id.
    for (Uint32 id : {kKWGDriverOpenGLID, kKWGDriverDirectXID, kKWGDriverSoftwareID})
    {
        cKWRefPtr<cIKWGDriver> driver;
        EXPECT_TRUE(root->GetClassObject(id, kKWGDriverIID, driver.AsPPVoid())) << std::hex << id;
    }
}

TEST_F(GameClassDirector, MakesTheOccupantClasses)
{
    cKWCOMDirector* root = KWGetCOMDirector();
    root->AddDirector(&VYRGetCOMDirector());
    const Uint32 classes[] = {0xa9bc9ab6, 0x098f964d, 0xa9c74dc9, 0xe9c75ed1,
                              0xe9c75ee8, 0xaa25cb90, 0xaac3c01d, 0xeac3a3d2,
                              0xc9c75eae, 0x8a7a1c2c, 0x0bceb6c2};
    for (Uint32 id : classes)
    {
        cKWRefPtr<cIKWSerializableObject> made;
        ASSERT_TRUE(root->GetClassObject(id, kKWSerializableObjectIID, made.AsPPVoid())) << id;
        EXPECT_EQ(made->GetClassID(), id);
    }
}
