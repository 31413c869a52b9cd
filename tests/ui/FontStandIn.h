/*
 * Supplies doubles for tests that need a font or a glyph renderer but no real drawing. The base
 * class fills in font operations with empty bodies and zero, false or null results, and leaves
 * reference counting to whoever derives from it. The counted variant adds that and ends its own
 * life on the heap. The renderer works the other way round: its count never frees it, so a test
 * can own it, hand it to a font and afterwards read the calls, quads and first colour it gathered.
 */
#pragma once

// A font whose every operation answers as for a closed font without glyphs, for stand-ins that
// only need a few of them.
#include "ui/cIKWGlyphRenderer.h"
#include "ui/fonts/cIKWFont.h"

#include <string>
#include <vector>

// QueryInterface, AddRef and Release are not overridden here, so a derived class decides how the
// object is counted and freed.
class cFontStandIn : public cIKWFont
{
public:
    bool Open() override { return false; }
    bool Close() override { return false; }
    // Output arguments stay untouched throughout this class, so a caller keeps whatever it stored
    // there before. Two floats set to 1 ahead of GetScale are still 1 after it.
    void GetFamilyName(cIKWString&) override {}
    bool HasStyle(Uint32) override { return false; }
    Uint32 GetStyle() override { return 0; }
    void SetStyle(Uint32, bool) override {}
    Uint32 GetPitch() override { return 0; }
    Uint32 GetSize() override { return 0; }
    bool SetSize(Uint32) override { return false; }
    Uint32 GetColor() override { return 0; }
    Uint32 GetBackColor() override { return 0; }
    void SetColor(Uint32, Uint32) override {}
    Uint32 GetRenderMode() override { return 0; }
    void SetRenderMode(Uint32) override {}
    float GetGamma() override { return 0.0f; }
    void SetGamma(float) override {}
    float GetContrast() override { return 0.0f; }
    void SetContrast(float) override {}
    void GetFilePath(cIKWString&) override {}
    void SetFilePath(const cIKWString&) override {}
    bool GetEncoding(Uint32*) override { return false; }
    bool SetEncoding(Uint32) override { return false; }
    bool SupportsCodePage(Uint32) override { return false; }
    bool HasCapability(Uint32) override { return false; }
    bool HasGlyphs(const void*, Uint32) override { return false; }
    bool PreloadGlyphs(const void*, Uint32) override { return false; }
    void GetScale(float*, float*) override {}
    void SetScale(float, float) override {}
    void GetAdvanceScale(float*, float*) override {}
    void SetAdvanceScale(float) override {}
    void GetSpacing(Sint32*, Sint32*) override {}
    void SetSpacing(Sint32, Sint32) override {}
    Sint32 GetLineHeight() override { return 0; }
    Sint32 GetCharWidth(const void*, Uint32) override { return 0; }
    Uint32 GetCellHeight(Uint32, Uint32) override { return 0; }
    Sint32 GetBaseline() override { return 0; }
    Sint32 GetDescent() override { return 0; }
    Sint32 GetCharAdvance(const void*, Uint32) override { return 0; }
    Uint32 FitLine(const void*, Uint32, Uint32, Uint32*, Uint32) override { return 0; }
    Uint32 FitChars(const void*, Uint32, Uint32, Uint32*) override { return 0; }
    Uint32 CountLines(const void*, Uint32, Uint32) override { return 0; }
    Uint32 GetWidthForHeight(const void*, Uint32, Uint32) override { return 0; }
    bool ComputeTextBox(const void*, Uint32, KWRect&, Sint32, Sint32, Sint32) override
    {
        return false;
    }
    void GetTextRect(const void*, Uint32, KWRect&, bool, bool) override {}
    void GetTextExtent(const void*, Uint32, KWRect&) override {}
    Uint32 GetTextWidth(const void*, Uint32) override { return 0; }
    Uint32 GetTrimmedTextWidth(const void*, Uint32, Uint32*) override { return 0; }
    Uint32 EllipsizeText(cIKWString&, const cIKWString&, const KWRect&, bool) override { return 0; }
    bool DrawText(cIKWBitmap*, Sint32, Sint32, const void*, Uint32, Uint32, Uint32, const KWRect*,
                  KWPoint*) override
    {
        return false;
    }
    bool DrawTextInRect(cIKWBitmap*, const KWRect*, const void*, Uint32, Uint32, Uint32, Uint32,
                        const KWRect*, KWPoint*) override
    {
        return false;
    }
    // Stays null even after SetGlyphRenderer, which ignores its argument and takes no reference to
    // it.
    cIKWGlyphRenderer* GetGlyphRenderer() override { return nullptr; }
    void SetGlyphRenderer(cIKWGlyphRenderer*) override {}
    bool BeginDraw(cIKWBitmap*) override { return false; }
    bool EndDraw(cIKWBitmap*) override { return false; }
    Sint32 GetCharBearing(const void*, Uint32) override { return 0; }
    GlyphCache* GetGlyphCache() override { return nullptr; }
    GlyphRecord* GetGlyph(Uint32) override { return nullptr; }
    GlyphRecord* RenderGlyph(Uint32, GlyphCache*) override { return nullptr; }
    bool StoreGlyphBitmap(GlyphCache*, GlyphRecord*, Uint32, Uint32, const Uint8*, Uint32, Uint32,
                          Uint32, Uint32) override
    {
        return false;
    }
    bool ResizeGlyphAtlas(GlyphCache*, Uint32, Uint32) override { return false; }
};

// A font stand-in that answers no interface and deletes itself on its last release.
class cCountedFontStandIn : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override
    {
        // The count must be at least 1 here. With two references the first call returns 1 and the
        // second reaches the delete; at 0 the unsigned count would wrap to 0xffffffff and the
        // object would stay alive.
        if (--refs)
            return refs;
        // The object has to come from new. The literal 0 is returned because refs is gone once the
        // object is deleted.
        delete this;
        return 0;
    }

    // Starts at 0, so the creator holds no reference until it calls AddRef or hands the object to
    // something that does.
    Uint32 refs = 0;
};

// A renderer that counts its references and writes down what fonts ask of it: "attach",
// "detach", "begin <mode>", "draw <count> mode <mode>" and "end". The surface is only a token.
class cRecordingGlyphRenderer : public cIKWGlyphRenderer
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Only counts and deletes nothing, so the recorder may live on the stack or in a fixture and
    // be read after a font has let go of it.
    Uint32 Release() override { return --refs; }
    bool Attach(cIKWFont*) override
    {
        calls.push_back("attach");
        return true;
    }
    bool Detach(cIKWFont*) override
    {
        calls.push_back("detach");
        return true;
    }
    bool BeginDraw(cIKWFont*, cIKWBitmap*, Uint32 mode) override
    {
        // The call is recorded before the answer is given, so a refused begin shows up in the list
        // too. Mode 2 is written as "begin 2".
        calls.push_back("begin " + std::to_string(mode));
        return acceptBegin;
    }
    bool EndDraw(cIKWFont*, cIKWBitmap*, Uint32) override
    {
        calls.push_back("end");
        return true;
    }
    bool DrawGlyphs(cIKWFont*, cIKWBitmap*, const GlyphQuad* given, Uint32 count, Uint32 mode,
                    const Uint32* colors, const KWRect*) override
    {
        calls.push_back("draw " + std::to_string(count) + " mode " + std::to_string(mode));
        // The quads are copied behind those of earlier draws, so they outlive the caller's array.
        // Use the counts in the "draw" entries to tell the draws apart.
        quads.insert(quads.end(), given, given + count);
        // Reads one colour whatever the count, so colors must point to at least one value. A later
        // draw overwrites it.
        firstColor = colors[0];
        return true;
    }

    // The initial 1 stands for the owner's own reference, so a balanced user brings the count back
    // to 1.
    Uint32 refs = 1;
    // Set to false to see how a font behaves when the renderer refuses to begin.
    bool acceptBegin = true;
    std::vector<std::string> calls;
    std::vector<GlyphQuad> quads;
    Uint32 firstColor = 0;
};
