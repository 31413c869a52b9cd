#pragma once

// The page an HTML window shows: it keeps the source, runs the tokenizer and the parser over it,
// owns the element tree they build, keeps the page's fonts, sizes and link colours, and fetches
// the page's pictures, decoding each once and handing it to every element that asked for it.

#include "framework/cIKWMessageTarget.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "web/html/cKWHTMLElements.h"
#include "web/html/cKWHTMLTokenizer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class cIKWBitmap;
class cIKWFont;
class cIKWGraphicSystem;
class cIKWHTMLImageConsumer;
class cIKWImageIO;
class cIKWMessage;
class cIKWWin;
class cIKWWWWSystem;

constexpr Uint32 kKWHTMLDocumentIID = 0xe0eca23a;
constexpr Uint32 kHTMLFontSizeCount = 7;

// The text style the parser carries from element to element.
struct HTMLTextStyle
{
    // Comma-separated face names; empty chooses by family.
    std::string faces;
    // 1 proportional, 2 fixed pitch, 8 with either from headings and code-like tags.
    Uint32 family = 0;
    Uint32 size = 0;
    // A drawing colour.
    Uint32 colour = 0;
    // 1 bold, 2 italic, 4 underline, 8 strike-through.
    Uint32 style = 0;
    bool preformatted = false;
    bool link = false;
};

class cKWHTMLDocument : public cKWRefCount, public cKWHTMLTokenizer
{
public:
    struct FaceRecord
    {
        std::string face;
        Uint32 size = 0;
    };

    cKWHTMLDocument();
    ~cKWHTMLDocument() override;

    bool QueryInterface(Uint32 iid, void** out) override;

    virtual const std::string& GetSource() const { return GetSourceText(); }
    virtual bool ParseSource(std::string_view text) { return Parse(text); }
    virtual Uint32 GetFontSizes(Uint32* out, Uint32 count) const;
    virtual void SetFontSizes(const Uint32* sizes, Uint32 count);
    virtual bool Parse(std::string_view text);
    virtual bool ParseDoctype();
    virtual bool ParseAfterDoctype();
    virtual bool ParsePlainText();
    virtual cKWHTMLBodyElement* GetRoot() const { return mRoot.get(); }
    // Names compare case-sensitively.
    virtual cKWHTMLAnchorElement* FindAnchor(std::string_view name) const;
    virtual bool IsLaidOut() const { return mbLaidOut; }
    virtual void SetLaidOut(bool laidOut) { mbLaidOut = laidOut; }
    virtual void RequestImage(cIKWHTMLImageConsumer* consumer, const std::string& url);
    virtual void RequestRedraw();
    virtual Uint32 GetDefaultActiveLinkColour() const;
    virtual Uint32 GetDefaultVisitedLinkColour() const;
    virtual bool HasBlink() const { return mbHasBlink; }
    virtual bool GetBaseURL(std::string& out) const;
    virtual Uint32 GetProportionalFace(std::string& face, Uint32& size) const;
    virtual Uint32 GetFixedFace(std::string& face, Uint32& size) const;

    // Called by the window once after construction; the WWW system may be null.
    bool Init(cIKWWin* owner, cIKWWWWSystem* wwwSystem, const std::string& baseURL);
    void SetBaseURL(const std::string& url);
    void Shutdown();
    // A bullet picture in the current style's size and colour (hollow unused by the parser).
    cKWHTMLImageElement* MakeBullet(bool hollow);

    // The WWW system's completion of a picture request. It may come on a transfer's worker
    // thread: the bytes are copied and queued, and TakeImageArrivals decodes them on the
    // window's thread.
    bool DoMessage(cIKWMessage* message);
    void QueueImageArrival(const std::string& url, bool isFile, const std::string& data);
    // Decodes the queued pictures and hands them to their waiting elements; when one changes an
    // element's size the page is marked for a new layout and a repaint is asked. The window
    // calls it at every frame.
    void TakeImageArrivals();

    const std::string& GetTitle() const { return mTitle; }
    const std::vector<std::unique_ptr<cKWHTMLMetaElement>>& GetMetas() const { return mMetas; }
    const std::vector<std::unique_ptr<cKWHTMLLinkElement>>& GetLinks() const { return mLinks; }
    const HTMLTextStyle& GetStyle() const { return mStyle; }
    // The four process-wide colours: text, link, visited link, active link.
    static const Uint32* DefaultColours();

private:
    class cMessageTarget : public cIKWMessageTarget
    {
    public:
        explicit cMessageTarget(cKWHTMLDocument& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool DoMessage(cIKWMessage* message) override { return mOwner.DoMessage(message); }

    private:
        cKWHTMLDocument& mOwner;
    };

    struct ImageRequest
    {
        cKWRefPtr<cIKWBitmap> bitmap;
        std::vector<cIKWHTMLImageConsumer*> waiting;
        Uint32 requestId = 0;
    };
    struct ImageArrival
    {
        std::string url;
        bool isFile;
        std::string data;
    };

    // The parser's productions.
    bool ParseHTML();
    bool ParseHEAD();
    bool ParseBODY();
    bool ParseFlow(cKWHTMLElement* parent);
    bool ParseBlock(cKWHTMLElement* parent);
    bool ParseInline(cKWHTMLElement* parent);
    bool ParseFontStyle(cKWHTMLElement* parent);
    bool ParsePhrase(cKWHTMLElement* parent);
    bool ParseSpecial(cKWHTMLElement* parent);
    bool ParseFormCtrl(cKWHTMLElement* parent);
    bool ParseHeading(cKWHTMLElement* parent);
    bool ParseAlignedBlock(cKWHTMLElement* parent, Uint32 endTag, Uint32 alignment);
    bool ParseBlockContainer(cKWHTMLElement* parent, std::unique_ptr<cKWHTMLContainer> block,
                             Uint32 endTag);
    bool ParseHR(cKWHTMLElement* parent);
    bool ParseList(cKWHTMLElement* parent);
    bool ParseLI(cKWHTMLElement* list, Sint32 number);
    bool ParseDL(cKWHTMLElement* parent);
    bool ParseDefinitionPart(cKWHTMLElement* list, std::unique_ptr<cKWHTMLContainer> part,
                             Uint32 endTag);
    bool ParseTABLE(cKWHTMLElement* parent);
    bool ParseRowGroup(cKWHTMLTableElement* table, Uint32 endTag);
    bool ParseTR(cKWHTMLTableElement* table);
    bool ParseTD(cKWHTMLRowElement* row);
    bool ParseTH(cKWHTMLRowElement* row);
    void ParseMETA();
    void ParseLINK();
    bool ParseA(cKWHTMLElement* parent);
    bool ParseIMG(cKWHTMLElement* parent);
    bool ParseSPAN(cKWHTMLElement* parent);
    bool ParseBLINK(cKWHTMLElement* parent);
    bool ParseMAP(cKWHTMLElement* parent);
    bool ParseSELECT(cKWHTMLElement* parent);
    // A content loop over inline and block tokens into the parent; its last result.
    bool ParseInlineAndBlock(cKWHTMLElement* parent);
    void AddText(const std::string& text, cKWHTMLElement* parent);
    // After a parse: the named anchors of the finished tree, and only its elements left waiting
    // for pictures.
    void TakeStockOfTree();

    void PushStyle() { mStyleStack.push_back(mStyle); }
    void PopStyle();
    void PushAlignment() { mAlignmentStack.push_back(mAlignment); }
    void PopAlignment();
    std::optional<std::string> Attribute(std::string_view name);
    // The colour of an attribute as a drawing colour; none when the attribute is missing.
    std::optional<Uint32> AttributeColour(std::string_view name);
    Uint32 MakeColour(Uint32 value) const;
    std::string Resolve(const std::string& relative) const;
    cIKWFont* ChooseFont(const HTMLTextStyle& style) const;
    std::unique_ptr<cKWHTMLBodyElement> MakeBody() const;
    // Replaces the tree; elements of the old one stop waiting for pictures.
    void SetRoot(std::unique_ptr<cKWHTMLBodyElement> root);
    void DeliverImage(const ImageArrival& arrival);

    cMessageTarget mMessageTarget{*this};
    std::unique_ptr<cKWHTMLBodyElement> mRoot;
    bool mbInitialised = false;
    bool mbLaidOut = false;
    bool mbHasBlink = false;
    cKWRefPtr<cIKWWin> mOwner;
    cKWRefPtr<cIKWWWWSystem> mWWWSystem;
    cPXCriticalSection mLock;
    cKWRefPtr<cIKWGraphicSystem> mGraphics;
    FaceRecord mProportionalFace{"arial", 0};
    FaceRecord mFixedFace{"courier new", 0};
    std::string mTitle;
    std::vector<std::unique_ptr<cKWHTMLMetaElement>> mMetas;
    std::vector<std::unique_ptr<cKWHTMLLinkElement>> mLinks;
    std::optional<std::string> mBaseURL;
    std::vector<cKWHTMLAnchorElement*> mAnchors;
    HTMLTextStyle mStyle;
    std::vector<HTMLTextStyle> mStyleStack;
    Uint32 mAlignment = 0;
    std::vector<Uint32> mAlignmentStack;
    std::map<std::string, ImageRequest> mImages;
    std::vector<ImageArrival> mArrivals;
    cKWRefPtr<cIKWImageIO> mImageIO;
    Uint32 mFontSizes[kHTMLFontSizeCount] = {8, 10, 12, 14, 18, 24, 36};
};
