/*
 * Opens links and documents with the desktop's opener, finds the player's folders and shows the
 * boxes that report a failed start. The folder functions ask the platform layer, and those for the
 * desktop and the documents fall back to the application's data folder through the service cache.
 * The start-up boxes fold long paths with _BoxPath where they show one, and the box functions
 * return the platform's result unchanged. Their words are constants in the program, so they can be
 * shown without game data.
 */
#include "app/VYRShellHelpers.h"

#include "app/VYRServiceCache.h"
#include "platform/PXPlatformShell.h"
#include "platform/PlatformFile.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cPXString.h"

#include <string>

namespace
{

// Serves as the caption of the start-up boxes and as the name of the player's folder under the
// documents folder, so changing it also moves that folder.
constexpr const char* kGameName = "Varnholt 4";
constexpr const char* kOpener = "xdg-open";
// The longest line of a start-up box: the box takes the width of its longest line, and at
// 640 x 480 a longer one runs off both sides of the screen.
constexpr std::size_t kBoxLineLength = 56;

// A path on lines of its own, broken after a '/' where it must be, and inside a name longer than
// a line (never inside a character).
std::string _BoxPath(const std::string& path)
{
    std::string out;
    // Bytes already on the current line. The limit counts bytes and not characters, so a path with
    // accented letters breaks a little earlier.
    std::size_t line = 0;
    for (std::size_t at = 0; at < path.size();)
    {
        // The next piece: up to and including the next '/'.
        std::size_t end = path.find('/', at);
        end = end == std::string::npos ? path.size() : end + 1;
        // With 50 bytes on the line, a piece of 10 would make 60, over 56, so it moves whole to a
        // new line. The test for line > 0 keeps a long piece at the start from adding an empty
        // line.
        if (line > 0 && line + (end - at) > kBoxLineLength)
        {
            out += '\n';
            line = 0;
        }
        // After the break above this holds at the start of a line alone. A name of 130 bytes comes
        // out as 56, 56 and 18, the rest being taken up by the next rounds.
        if (end - at > kBoxLineLength - line)
        {
            end = at + (kBoxLineLength - line);
            // Bytes whose top bits are 10 continue a UTF-8 character, so the cut steps back to
            // where a character begins. The lower bound keeps at least one byte in the piece;
            // without it, bytes that are not UTF-8 could stall the outer loop.
            while (end > at + 1 && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80)
                --end;
        }
        out.append(path, at, end - at);
        line += end - at;
        at = end;
    }
    return out;
}

int _ShowPathBox(const char* before, const cIKWString& path, const char* after)
{
    const std::string text =
        std::string(before) + "\n\n" + _BoxPath(path.ToChar()) + "\n\n" + after;
    return PXPlatformShowMessageBox(kGameName, text.c_str());
}

struct sLanguageText
{
    Uint32 language;
    const char* text;
};

// Kept in UTF-8, the program's own encoding, whatever code page the language used to need.
constexpr sLanguageText kGameDataNotFound[] = {
    {3, "Données du jeu introuvables. Il s'agit peut-être d'un problème d'installation ou de "
        "système d'exploitation."},
    {4, "Es können keine Spieldateien gefunden werden. Dies ist wahrscheinlich ein des System- "
        "oder Installationsproblem."},
    {5, "Impossibile trovare i dati del gioco. Probabilmente si tratta di un problema di "
        "installazione o del sistema operativo."},
    {6, "No se encuentran los datos del juego. Puede deberse a un problema de la instalación o "
        "del sistema operativo"},
    {7, "Geen spelgegevens gevonden. Dit probleem houdt waarschijnlijk verband met de installatie "
        "of met het besturingssysteem."},
    {8, "Kan ikke finde spil-data. Dette er formentlig et problem med installationen eller "
        "operativ systemet."},
    {9, "Kan inte hitta speldata. Felet orsakades antagligen av ett installationsproblem eller ett "
        "problem med operativsystemet."},
    {10, "Kan ikke finne spilldata. Dette er sannsynligvis et problem med installasjonen eller "
         "operativsystemet."},
    {11, "Pelitiedostoja ei löydy. Kyseessä on todennäköisesti joko asennusongelma tai "
         "käyttöjärjestelmän toimintaan liittyvä ongelma."},
    {14, "Não foi possível encontrar os dados do jogo. Provavelmente ocorreu um erro durante a "
         "instalação, ou com seu sistema operacional."},
    {15, "ゲームデータを発見できません。インストールもしくはＯＳに問題が発生したようです。"},
    {16, "Nie można odnaleźć zainstalowanej gry. Powodem może być niepoprawna instalacja gry bądź "
         "błąd systemu operacyjnego."},
    {17, "无法找到游戏档案夹，似乎发生安装问题或作业系统的问题。"},
    {18, "找不到遊戲檔案夾，似乎發生安裝問題或作業系統的問題。"},
    {19, "ไม่พบข้อมูลเกม ปัญหาอาจเกิดจากการติดตั้งไม่ถูกต้อง หรือระบบปฏิบัติการมีปัญหา"},
    {20, "게임 데이터를 찾을 수 없습니다. 설치가 잘못되었거나 OS와 관련된 문제가 있습니다."},
};
// Used for a language number without a row in the table, such as 12 or 13.
constexpr const char* kGameDataNotFoundEnglish =
    "Unable to find game data. This is likely an installation problem or operating system "
    "problem.";

// Compares the same number of characters as the prefix has; a shorter text is compared whole and
// so does not match.
bool _BeginsWithNoCase(const cPXString& text, const char* prefix)
{
    const cPXString head = text.Left(cPXString(prefix).size());
    return head.IsEqual(prefix, false);
}

} // namespace

// Tells the kinds of address apart by their beginning. The minimize argument has no effect.
bool VYROpenURL(const cIKWString& url, [[maybe_unused]] bool minimize)
{
    cPXString address(url);
    // The mark comes off before the tests below, so both a web address and a file name may carry
    // it.
    if (_BeginsWithNoCase(address, "url:"))
        address.Erase(0, 4);
    // Text with another scheme falls through to the document branch, where it has to name an
    // existing file.
    if (_BeginsWithNoCase(address, "http://") || _BeginsWithNoCase(address, "https://"))
        return PXPlatformStartProgram(kOpener, {address.str()});

    // A document: only a plain file that exists, named by its full path so that no name can
    // pass for one of the opener's options.
    cPXString path;
    if (address.IsEmpty() || !PXMakeFullPath(path, cPXString(PXToSystemPath(address)), cPXString()))
        return false;
    PlatformFileStatus status;
    // Refuses folders and other kinds of entry as well as missing files.
    if (!PlatformGetFileStatus(path.c_str(), true, status) ||
        status.kind != ePlatformEntryKind::File)
        return false;
    return PXPlatformStartProgram(kOpener, {path.str()});
}

// out is overwritten in either case, and is empty when the platform names no folder.
bool VYRGetFontsFolder(cIKWString& out)
{
    const std::string folder = PXPlatformGetFontsFolder();
    out.FromChar(folder.c_str(), static_cast<Uint32>(folder.size()));
    return out.Strlen() != 0;
}

void VYRGetDesktopFolder(cIKWString& out)
{
    // The fallback goes in first and is replaced when the platform knows a desktop folder. With
    // neither, out keeps its old text.
    VYRGetAppDataFolder(out);
    std::string folder;
    if (PXPlatformGetDesktopFolder(folder))
        out.FromChar(folder.c_str(), static_cast<Uint32>(folder.size()));
}

void VYRGetUserDocumentsFolder(cIKWString& out, bool create)
{
    std::string folder;
    bool found = PXPlatformGetDocumentsFolder(folder);
    // The name is appended directly, so the platform's path has to end in '/': "Documents/"
    // becomes "Documents/Varnholt 4/".
    folder += kGameName;
    folder += '/';
    const cPXString path(folder);
    // Without create the path is answered whether or not the folder exists. With it, an existing
    // folder is enough, and one that cannot be created leads to the fallback below.
    found = found && (!create || PXDirectoryExists(path) || PXCreateDirectoryTree(path));
    if (found)
    {
        out.Copy(path);
        return;
    }
    // Emptied first because VYRGetAppDataFolder leaves out alone without an application; the
    // caller then gets an empty text and not its old one.
    out.FromChar("");
    VYRGetAppDataFolder(out);
}

int VYRMessageBox(const cIKWString& text, const cIKWString& caption)
{
    // The platform call takes the caption first, the reverse of this function's order.
    return PXPlatformShowMessageBox(caption.ToChar(), text.ToChar());
}

int VYRShowGameDataNotFound(Uint32 language)
{
    // English stands unless a row matches, so an unknown number still gets a readable box.
    const char* text = kGameDataNotFoundEnglish;
    for (const sLanguageText& entry : kGameDataNotFound)
        if (entry.language == language)
            text = entry.text;
    return PXPlatformShowMessageBox(kGameName, text);
}

int VYRShowGameDataDamaged(const cIKWString& path)
{
    return _ShowPathBox("The game data file", path, "is damaged or cannot be read.");
}

int VYRShowDataFolderNotFound(const cIKWString& folder, const cIKWString& namedBy)
{
    // Two paths are shown, so the text is built here and not by _ShowPathBox, which takes one.
    const std::string text = "The data folder\n\n" + _BoxPath(folder.ToChar()) +
                             "\n\ndoes not exist. It is named in\n\n" + _BoxPath(namedBy.ToChar());
    return PXPlatformShowMessageBox(kGameName, text.c_str());
}

int VYRShowUserFolderUnusable(const cIKWString& folder)
{
    // A blank name shows as its quotes, so that the player sees it was blank.
    std::string quoted(1, '"');
    quoted += folder.ToChar();
    quoted += '"';
    // The quotes become part of the path, so _BoxPath counts them in the line length.
    const cPXString shown(quoted.c_str());
    return _ShowPathBox("The user folder given with -UserDir", shown,
                        "cannot be used: its name is blank, or it cannot be created.");
}
