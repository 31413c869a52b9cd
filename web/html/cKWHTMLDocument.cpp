/*
 * Holds one HTML document: it chooses how to parse the source, keeps the current text style and
 * alignment, makes fonts and text elements, and fetches the pictures. A picture is asked for once
 * per address; its answer arrives as a message, is queued, and is decoded in a later turn that
 * hands the bitmap to the elements waiting for it. The picture table and the queue of arrivals are
 * shared with the transfers and are touched only under mLock. Init supplies the window and the WWW
 * system, and Shutdown cancels what is still unanswered before letting go of them.
 */
#include "web/html/cKWHTMLDocument.h"

#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "image/cIKWImageIO.h"
#include "image/cIKWImageReader.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWPixelFormat.h"
#include "ui/cIKWFontManager.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/services/KWDrawPrimitives.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "util/PXFileSystem.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"
#include "web/html/cIKWHTMLImageConsumer.h"
#include "web/window/cIKWHTMLWindow.h"
#include "web/www/cIKWWWWSystem.h"
#include "web/www/cKWWWWRequest.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace
{
// The names of the temporary files that pictures held in memory are decoded from.
constexpr const char* kHTMLPictureTempPrefix = "KWHTMLPicture";

// Diameter, hollow and colour together are the key under which a finished bitmap is found again.
struct HTMLBullet
{
    Uint32 diameter;
    bool hollow;
    Uint32 colour;
    cKWRefPtr<cIKWBitmap> bitmap;
};

// Bullets are shared by every document of the process.
std::mutex& BulletLock()
{
    static std::mutex lock;
    return lock;
}

// The caller must hold BulletLock for as long as it uses the returned list.
std::vector<HTMLBullet>& BulletCache()
{
    static std::vector<HTMLBullet> cache;
    return cache;
}

// The whole file; false when it cannot be read to its end.
bool HTMLReadWholeFile(const std::string& path, std::string& out)
{
    cPXFile file(cPXString(path.c_str()));
    if (!file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return false;
    const Uint32 size = file.GetSize();
    out.resize(size);
    // An empty file is a success with empty text. After a failed read the buffer already has its
    // full size, so callers must go by the result and not by the length.
    return size == 0 || file.ReadExact(out.data(), size);
}

// The returned reference can be empty, so callers test it before use.
cKWRefPtr<cIKWGraphicSystem> FindGraphicSystem()
{
    cKWRefPtr<cIKWGraphicSystem> graphics;
    KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemIID, graphics);
    return graphics;
}

// The graphics service's drawing colour of the bytes; the packed value itself while there is
// no display to make it for.
Uint32 HTMLDrawingColour(cIKWGraphicSystem* graphics, Uint8 red, Uint8 green, Uint8 blue)
{
    Uint32 colour = 0;
    if (graphics && graphics->MakeDisplayColorTo(&colour, red, green, blue))
        return colour;
    // Packed as 0xFFRRGGBB: 0, 0, 255 gives 0xFF0000FF.
    return 0xFF000000u | Uint32(red) << 16 | Uint32(green) << 8 | blue;
}

// The reverse of HTMLDrawingColour, with the same packed form as the fallback: 0xFF6420A4 splits
// into 100, 32 and 164.
void HTMLSplitColour(cIKWGraphicSystem* graphics, Uint32 colour, Uint8& red, Uint8& green,
                     Uint8& blue)
{
    if (graphics && graphics->SplitDisplayColor(colour, red, green, blue))
        return;
    red = Uint8(colour >> 16);
    green = Uint8(colour >> 8);
    blue = Uint8(colour);
}

// The extension of the address's last path segment, a dot and one to seven letters or digits;
// empty for anything else. It lets the codec be chosen as for a file of that name.
std::string HTMLPictureExtension(const std::string& url)
{
    // The query goes first so that its dots do not count: "a/b.png?v=1.2" gives ".png".
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder, so "v1.0/logo" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    const std::string extension = path.substr(dot);
    // The sizes include the dot. Admitting only letters and digits keeps separators and other
    // special characters out of the temporary file's name.
    if (extension.size() < 2 || extension.size() > 8 ||
        !std::all_of(extension.begin() + 1, extension.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; }))
        return std::string();
    return extension;
}

// The picture of the file chosen by its content alone: the codec its name points to did not
// read it, as when a server misnames a picture.
cKWRefPtr<cIKWBitmap> HTMLDecodeByContent(cIKWImageIO* io, const cPXString& path)
{
    cKWRefPtr<cPXFile> file(cPXFile::Create());
    cKWRefPtr<cIKWBitmap> bitmap = KWNewBitmap();
    if (!file || !bitmap)
        return nullptr;
    file->SetPath(path);
    if (!file->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return nullptr;
    // The caller must pass a codec service that is not null. When decoding fails the bitmap is
    // dropped, whatever was already read into it.
    const bool read = io->ReadFromStream(file.get(), kKWImageSelectByContent, bitmap.get(), 1);
    file->Close();
    return read ? bitmap : nullptr;
}

// Writes the bytes of a picture held in memory to a new file of the temporary folder, named
// with the program's own prefix and the address's extension: nothing of the bytes or of the
// address but that extension goes into the name. False, with nothing left behind, on failure.
bool HTMLWriteTemporaryPicture(const std::string& url, const std::string& bytes, cPXString& path)
{
    const std::string extension = HTMLPictureExtension(url);
    path = kHTMLPictureTempPrefix;
    // The path carries the prefix into the call and the complete file name out of it.
    if (!PXMakeTempFileName(cPXString(), path, extension.empty() ? nullptr : extension.c_str()))
    {
        KWLogError("Error: cKWHTMLDocument::DeliverImage : No temporary file for the picture of "
                   "\"%s\"\n",
                   url.c_str());
        return false;
    }
    cPXFile file(path);
    // Without bytes the write is skipped, but the file is still created.
    bool written =
        file.Open(kPXFileAccessWrite, kPXFileCreateAlways, 0) &&
        (bytes.empty() || file.WriteExact(bytes.data(), static_cast<Uint32>(bytes.size())));
    // Closing can fail as well and then counts as a failed write. Close stands first in the
    // expression so that it runs even when the write went wrong.
    if (file.IsOpen())
        written = file.Close() && written;
    if (written)
        return true;
    KWLogError("Error: cKWHTMLDocument::DeliverImage : The picture of \"%s\" cannot be written to "
               "\"%s\"\n",
               url.c_str(), path.c_str());
    PXDeleteFile(path);
    return false;
}

} // namespace

// Entry 0 is the text colour, 2 the visited link and 3 the active link; MakeBody hands 1, 2 and 3
// to the body in that order. The colours are made at the first call and stay the same for every
// later document.
const Uint32* cKWHTMLDocument::DefaultColours()
{
    static const Uint32* colours = []
    {
        // Static, because the pointer to it outlives the lambda.
        static Uint32 made[4];
        const cKWRefPtr<cIKWGraphicSystem> graphics = FindGraphicSystem();
        made[0] = HTMLDrawingColour(graphics.get(), 0, 0, 0);
        made[1] = HTMLDrawingColour(graphics.get(), 0, 0, 255);
        made[2] = HTMLDrawingColour(graphics.get(), 100, 32, 164);
        made[3] = HTMLDrawingColour(graphics.get(), 192, 0, 255);
        return made;
    }();
    return colours;
}

cKWHTMLDocument::cKWHTMLDocument()
{
    // The tag table and the colours are made by the first document of the process.
    LookupTag("HTML");
    DefaultColours();
    mGraphics = FindGraphicSystem();
    mProportionalFace.size = mFontSizes[3];
    mFixedFace.size = mFontSizes[3];
}

cKWHTMLDocument::~cKWHTMLDocument()
{
    // A document that was never initialised, or was already shut down, has nothing to cancel here.
    if (mbInitialised)
        Shutdown();
}

// The message target is a member and not a base class, so its interface has an address of its own
// while the reference is counted on the document. For an unknown id neither the output nor the
// count changes.
bool cKWHTMLDocument::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWHTMLDocumentIID)
        *out = static_cast<cIKWUnknown*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(&mMessageTarget);
    else
        return false;
    AddRef();
    return true;
}

// Fills all count entries, with zeros after the known sizes, and returns how many are real.
Uint32 cKWHTMLDocument::GetFontSizes(Uint32* out, Uint32 count) const
{
    const Uint32 copied = std::min(count, kHTMLFontSizeCount);
    for (Uint32 i = 0; i < count; ++i)
        out[i] = i < copied ? mFontSizes[i] : 0;
    return copied;
}

void cKWHTMLDocument::SetFontSizes(const Uint32* sizes, Uint32 count)
{
    const Uint32 copied = std::min(count, kHTMLFontSizeCount);
    for (Uint32 i = 0; i < copied; ++i)
        mFontSizes[i] = sizes[i];
    // Entry 3 is the normal text size. Init copies it into the current style, so sizes set after
    // Init do not reach mStyle from here.
    mProportionalFace.size = mFontSizes[3];
    mFixedFace.size = mFontSizes[3];
}

// The comparison is case-sensitive and the first anchor in the list wins. The pointer is owned by
// the element tree and must not be kept across SetRoot.
cKWHTMLAnchorElement* cKWHTMLDocument::FindAnchor(std::string_view name) const
{
    for (cKWHTMLAnchorElement* anchor : mAnchors)
        if (anchor->name && *anchor->name == name)
            return anchor;
    return nullptr;
}

void cKWHTMLDocument::RequestRedraw()
{
    // There is no owner before Init or after Shutdown, and the request is then ignored.
    if (mOwner)
        mOwner->Invalidate();
}

Uint32 cKWHTMLDocument::GetDefaultActiveLinkColour() const
{
    return DefaultColours()[3];
}

Uint32 cKWHTMLDocument::GetDefaultVisitedLinkColour() const
{
    return DefaultColours()[2];
}

// The result tells a missing base from an empty one, as the text is empty in both cases.
bool cKWHTMLDocument::GetBaseURL(std::string& out) const
{
    out = mBaseURL.value_or(std::string());
    return mBaseURL.has_value();
}

Uint32 cKWHTMLDocument::GetProportionalFace(std::string& face, Uint32& size) const
{
    face = mProportionalFace.face;
    size = mProportionalFace.size;
    return size;
}

Uint32 cKWHTMLDocument::GetFixedFace(std::string& face, Uint32& size) const
{
    face = mFixedFace.face;
    size = mFixedFace.size;
    return size;
}

// A second call before Shutdown succeeds but ignores its arguments. Without a WWW system the
// document still works, but RequestImage starts no transfer.
bool cKWHTMLDocument::Init(cIKWWin* owner, cIKWWWWSystem* wwwSystem, const std::string& baseURL)
{
    if (mbInitialised)
        return true;
    mbInitialised = true;
    // Must be set before SetBaseURL, which looks for the HTML window through the owner.
    mOwner = owner;
    if (wwwSystem)
        mWWWSystem = wwwSystem;
    if (!baseURL.empty())
        SetBaseURL(baseURL);
    mStyle = HTMLTextStyle{};
    // Bit 1 makes ChooseFont take the proportional face; bit 2 would select the fixed one.
    mStyle.family = 1;
    mStyle.size = mFontSizes[3];
    mStyle.colour = DefaultColours()[0];
    return true;
}

void cKWHTMLDocument::SetBaseURL(const std::string& url)
{
    mBaseURL = url;
    // The window resolves the addresses it is asked to open against the same base.
    cKWRefPtr<cIKWHTMLWindow> window;
    if (mOwner && mOwner->QueryInterface(kKWHTMLWindowIID, window.AsPPVoid()) && window)
        window->SetBaseURL(cPXString(url));
}

void cKWHTMLDocument::Shutdown()
{
    if (!mbInitialised)
        return;
    // Cleared first, so that a second call or the destructor finds nothing to do.
    mbInitialised = false;
    SetRoot(nullptr);
    mBaseURL.reset();
    mMetas.clear();
    mLinks.clear();
    std::vector<Uint32> unanswered;
    {
        cPXCriticalSectionLock lock(mLock);
        for (const auto& entry : mImages)
            if (!entry.second.bitmap && entry.second.requestId != 0)
                unanswered.push_back(entry.second.requestId);
        mImages.clear();
        mArrivals.clear();
    }
    // Outside the lock: a transfer's worker may hold the WWW system's lock while it reports to
    // this document.
    if (mWWWSystem)
        for (const Uint32 id : unanswered)
            mWWWSystem->Cancel(id);
    mImageIO.Reset();
    // Released only after the loop above, which still needs it to cancel the transfers.
    mWWWSystem.Reset();
    mOwner.Reset();
}

void cKWHTMLDocument::SetRoot(std::unique_ptr<cKWHTMLBodyElement> root)
{
    {
        // The old tree's elements go with it: none may be served a picture afterwards.
        cPXCriticalSectionLock lock(mLock);
        for (auto& [url, request] : mImages)
            request.waiting.clear();
    }
    // The anchors are plain pointers into the old tree, so they are dropped before the assignment
    // below destroys it. Bitmaps already fetched stay in mImages and can serve the new tree.
    mAnchors.clear();
    mRoot = std::move(root);
}

std::unique_ptr<cKWHTMLBodyElement> cKWHTMLDocument::MakeBody() const
{
    const Uint32* colours = DefaultColours();
    return std::make_unique<cKWHTMLBodyElement>(colours[1], colours[2], colours[3]);
}

// The first token decides: a DOCTYPE or an HTML tag leads to the HTML parser, and anything else
// shows the whole source as plain text. False means a DOCTYPE was there but no HTML document
// followed it.
bool cKWHTMLDocument::Parse(std::string_view text)
{
    SetSource(text);
    mbHasBlink = false;
    CollectText();
    NextToken(false);
    if (GetToken() == kHTMLTag_DOCTYPE)
        return ParseDoctype();
    if (GetToken() == kHTMLTag_HTML)
        return ParseHTML();
    // The first token was only a look ahead, so the text collected on the way is dropped and
    // reading goes back to the start.
    ClearText();
    SetPosition(0);
    return ParsePlainText();
}

bool cKWHTMLDocument::ParseDoctype()
{
    // Only the first four characters count, in either case, so "html PUBLIC" is accepted. A
    // shorter text is compared as it is and fails.
    std::string kind = GetAttributeText().substr(0, 4);
    for (char& c : kind)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (kind != "HTML")
        return false;
    return ParseAfterDoctype();
}

bool cKWHTMLDocument::ParseAfterDoctype()
{
    // White space between the DOCTYPE and the HTML tag must be passed over before the next token
    // is read. There is no fallback to plain text from here.
    SkipWhiteSpace();
    CollectText();
    NextToken(false);
    if (GetToken() == kHTMLTag_HTML)
        return ParseHTML();
    return false;
}

bool cKWHTMLDocument::ParsePlainText()
{
    SetRoot(MakeBody());
    // The style is saved and restored around the text, so that "preformatted" does not remain set
    // for what comes later.
    PushStyle();
    mStyle.preformatted = true;
    AddText(GetSourceText(), mRoot.get());
    // The scanner did not read this text itself; moving it to the end marks the source as used up.
    SetPosition(static_cast<Uint32>(GetSourceText().size()));
    PopStyle();
    return true;
}

// Tries the faces the style names, or the configured face when it names none, and then an unnamed
// font of the style's family. The caller takes over the returned reference, and the result is null
// when there is no font manager.
cIKWFont* cKWHTMLDocument::ChooseFont(const HTMLTextStyle& style) const
{
    cKWRefPtr<cIKWFontManager> fonts;
    if (!KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
        return nullptr;
    cIKWFont* font = nullptr;
    if (style.faces.empty())
    {
        std::string face;
        Uint32 size = 0;
        if (style.family & 1)
            GetProportionalFace(face, size);
        else if (style.family & 2)
            GetFixedFace(face, size);
        if (!face.empty())
            font = fonts->CreateFont(cPXString(face), 0, style.size, style.style, true);
    }
    else
    {
        // Names are tried as written, spaces and all.
        std::size_t start = 0;
        // For "A,B" the first round takes "A" and moves start to 2, the second takes "B" and moves
        // it to 4, which is past the size of 3 and ends the loop.
        while (!font && start <= style.faces.size())
        {
            std::size_t comma = style.faces.find(',', start);
            if (comma == std::string::npos)
                comma = style.faces.size();
            font = fonts->CreateFont(cPXString(style.faces.substr(start, comma - start)), 0,
                                     style.size, style.style, true);
            start = comma + 1;
        }
    }
    if (!font)
        font = fonts->CreateFont(cPXString(), style.family, style.size, style.style, true);
    if (font)
    {
        // All four low style bits are cleared first, so the font ends up with exactly those the
        // style asks for.
        font->SetStyle(0xF, false);
        font->SetStyle(style.style & 0xF, true);
    }
    return font;
}

void cKWHTMLDocument::AddText(const std::string& text, cKWHTMLElement* parent)
{
    cKWRefPtr<cIKWFont> font;
    // Attach takes over the reference that ChooseFont returned. The font may be null here.
    font.Attach(ChooseFont(mStyle));
    parent->AddChild(new cKWHTMLTextElement(MakeDisplayText(text, mStyle.preformatted), font.get(),
                                            mStyle.colour, mStyle.preformatted, mStyle.link,
                                            mAlignment));
}

// A picture already decoded is handed over at once, one still on its way gains another waiting
// consumer, and only a new address starts a transfer. The consumer is kept as a plain pointer
// until it is served or SetRoot clears the list.
void cKWHTMLDocument::RequestImage(cIKWHTMLImageConsumer* consumer, const std::string& url)
{
    {
        cPXCriticalSectionLock lock(mLock);
        const auto found = mImages.find(url);
        if (found != mImages.end())
        {
            if (found->second.bitmap)
            {
                if (consumer->SetImage(found->second.bitmap.get()))
                    mbLaidOut = false;
            }
            else
                found->second.waiting.push_back(consumer);
            return;
        }
        // Entered before the load starts, because an answer without an entry is thrown away.
        mImages[url].waiting.push_back(consumer);
    }
    if (!mWWWSystem)
        return;
    // Called unlocked: a local file is answered during the call.
    const Uint32 id = mWWWSystem->Load(cPXString(url), &mMessageTarget, kKWWWWModeFile, 0, true);
    cPXCriticalSectionLock lock(mLock);
    // Searched again, as the table may have changed while the lock was not held.
    const auto entry = mImages.find(url);
    if (entry != mImages.end())
        entry->second.requestId = id;
}

// False means the message is of another kind. A finished request with zero in slot 2 or without
// its data is taken as handled, but nothing is queued.
bool cKWHTMLDocument::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kKWWWWMessageRequestDone)
        return false;
    const auto* request = static_cast<const cKWWWWRequest*>(message->GetDataPointer(3));
    if (message->GetData(2) == 0 || !request)
        return true;
    // A fetched file is the WWW system's and lives only during this call: its bytes are taken
    // now. A local file stays where it is.
    if (request->isFile && request->kind != kKWWWWRequestLocal)
    {
        // From here on the picture counts as bytes in memory, which is why it is queued with
        // isFile false. A file that cannot be read is not queued.
        std::string bytes;
        if (HTMLReadWholeFile(request->data.str(), bytes))
            QueueImageArrival(request->url.str(), false, bytes);
    }
    else
        QueueImageArrival(request->url.str(), request->isFile, request->data.str());
    return true;
}

// With isFile set the data is a path, otherwise it is the picture's bytes. Both strings are
// copied, so the request may end after this call.
void cKWHTMLDocument::QueueImageArrival(const std::string& url, bool isFile,
                                        const std::string& data)
{
    {
        cPXCriticalSectionLock lock(mLock);
        mArrivals.push_back(ImageArrival{url, isFile, data});
    }
    // Nothing else may draw the window again: the arrival asks for the turn that decodes it.
    if (mOwner)
        mOwner->PostWinMsg(mOwner.get(), KWWinMsg{kKWHTMLWindowArrivalMsg, 0, 0, 0});
}

void cKWHTMLDocument::TakeImageArrivals()
{
    std::vector<ImageArrival> arrivals;
    {
        cPXCriticalSectionLock lock(mLock);
        // The swap takes the whole batch and frees the lock before any decoding. DeliverImage
        // locks for itself, and what arrives meanwhile waits for the next turn.
        arrivals.swap(mArrivals);
    }
    for (const ImageArrival& arrival : arrivals)
        DeliverImage(arrival);
}

void cKWHTMLDocument::DeliverImage(const ImageArrival& arrival)
{
    // Held through decoding and serving, so SetRoot cannot empty the waiting list and destroy its
    // elements halfway through the loop below.
    cPXCriticalSectionLock lock(mLock);
    const auto found = mImages.find(arrival.url);
    // The entry is gone after Shutdown, and a late answer is then dropped.
    if (found == mImages.end())
        return;
    cPXString path(arrival.data);
    const bool temporary = !arrival.isFile;
    if (temporary && !HTMLWriteTemporaryPicture(arrival.url, arrival.data, path))
        return;
    // The codec service is fetched for the first picture and kept until Shutdown. If it cannot be
    // had, the bitmap stays empty and the picture is treated as undecodable.
    if (!mImageIO)
        if (cIKWCOM* com = KWGetCOM())
            com->GetClassObject(kKWImageIOCID, kKWImageIOIID, mImageIO.AsPPVoid());
    cKWRefPtr<cIKWBitmap> bitmap;
    if (mImageIO && !mImageIO->ReadFromPathNew(path, bitmap.AsOutParam(), 1))
        bitmap = HTMLDecodeByContent(mImageIO.get(), path);
    // The file is removed whether or not decoding worked; a local file is left alone.
    if (temporary)
        PXDeleteFile(path);
    if (!bitmap)
    {
        KWLogWarning("Warning: cKWHTMLDocument::DeliverImage : The picture of \"%s\" cannot be "
                     "decoded\n",
                     arrival.url.c_str());
        // Kept, it would be shown from the cache as undecodable until it expired.
        if (mWWWSystem)
            mWWWSystem->RemoveFromCache(cPXString(arrival.url.c_str()));
        return;
    }
    ImageRequest& request = found->second;
    request.bitmap = bitmap;
    bool resized = false;
    for (cIKWHTMLImageConsumer* consumer : request.waiting)
        resized = consumer->SetImage(bitmap.get()) || resized;
    if (resized)
        mbLaidOut = false;
    // A picture of an element whose size was given changes no layout, but it must be drawn.
    if (!request.waiting.empty())
        RequestRedraw();
    // Each consumer is served once; later requests for this address find the bitmap in the entry.
    request.waiting.clear();
}

// Half the text size gives the diameter, at least 1: size 12 makes a bullet of 6 in a bitmap of 10
// by 8. The caller owns the new element, and gets null when no bitmap can be made.
cKWHTMLImageElement* cKWHTMLDocument::MakeBullet(bool hollow)
{
    const Uint32 diameter = std::max<Uint32>(mStyle.size / 2, 1);
    const Uint32 colour = mStyle.colour;
    cKWRefPtr<cIKWBitmap> bitmap;
    {
        // Held from the search to the insertion, so two documents cannot both draw and add the
        // same bullet.
        std::lock_guard<std::mutex> lock(BulletLock());
        for (const HTMLBullet& bullet : BulletCache())
            if (bullet.diameter == diameter && bullet.hollow == hollow && bullet.colour == colour &&
                bullet.bitmap)
                bitmap = bullet.bitmap;
        if (!bitmap)
        {
            if (!mGraphics || !mGraphics->CreateBitmap(bitmap.AsOutParam()) || !bitmap)
                return nullptr;
            // 16 bits, the depth the ellipse routine draws.
            if (!bitmap->Create(diameter + 4, diameter + 2, cKWPixelFormat(kKWPixelFormat_R5G6B5)))
                return nullptr;
            // This grey is the ground when there is no body or the body has no background colour.
            Uint8 red = 192, green = 192, blue = 192;
            if (mRoot && mRoot->backgroundColour)
            {
                red = Uint8(*mRoot->backgroundColour >> 16);
                green = Uint8(*mRoot->backgroundColour >> 8);
                blue = Uint8(*mRoot->backgroundColour);
            }
            bitmap->Clear(bitmap->MakeColor(red, green, blue), nullptr);
            if (!hollow)
            {
                HTMLSplitColour(mGraphics.get(), colour, red, green, blue);
                // The corners are inclusive: a diameter of 6 covers the pixels 0 to 5.
                KWDrawEllipse(bitmap.get(), 0, 0, Sint32(diameter) - 1, Sint32(diameter) - 1,
                              Uint16(bitmap->MakeColor(red, green, blue)), diameter);
            }
            BulletCache().push_back(HTMLBullet{diameter, hollow, colour, bitmap});
        }
    }
    cKWHTMLImageElement* image = new cKWHTMLImageElement(mAlignment);
    image->SetImage(bitmap.get());
    return image;
}

// With an empty stack the current style stays, so a pop without a matching push does no harm.
void cKWHTMLDocument::PopStyle()
{
    if (mStyleStack.empty())
        return;
    mStyle = mStyleStack.back();
    mStyleStack.pop_back();
}

// Alignment has a stack of its own, so it can be pushed and popped independently of the text
// style.
void cKWHTMLDocument::PopAlignment()
{
    if (mAlignmentStack.empty())
        return;
    mAlignment = mAlignmentStack.back();
    mAlignmentStack.pop_back();
}

// Takes 0xAARRGGBB and ignores the top byte: 0xFFFF0000 is made from 255, 0 and 0.
Uint32 cKWHTMLDocument::MakeColour(Uint32 value) const
{
    return HTMLDrawingColour(mGraphics.get(), Uint8(value >> 16), Uint8(value >> 8), Uint8(value));
}
