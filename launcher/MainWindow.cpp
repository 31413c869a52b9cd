/*
 * Builds the language window from an ini file named after the program and applies the language
 * picked in it. The constructor reads that file, opens the registry store for the game it names,
 * makes one radio button per entry of its Options section and checks the language in force. Saving
 * finds the checked button, applies the section it stands for, records the language and closes the
 * window. Button i and option key i belong together, so the two lists are filled in one loop and
 * must keep the same order.
 */
#include "launcher/MainWindow.h"

#include "launcher/IconEditor.h"
#include "launcher/LauncherApply.h"
#include "platform/cPXRegistryStore.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The context must point to a vector of std::string, because the cast back from void* cannot be
// checked.
void _CollectOptionKey(const cPXString& key, const cPXString&, void* context)
{
    static_cast<std::vector<std::string>*>(context)->emplace_back(key.ToChar(), key.Strlen());
}

// A missing entry and an empty one both come back as an empty string, so callers test only for
// emptiness.
QString _Read(cPXIniFile& settings, const char* section, const std::string& key)
{
    cPXString value;
    if (!settings.GetValue(section, key.c_str(), value))
        return {};
    return QString::fromUtf8(value.ToChar(), static_cast<int>(value.Strlen()));
}

// The choice whose language section sets the registry value that the store holds now (its first
// RegPath, ValueName and Value); without that value the game runs in its own language, which
// the data builder lists first.
int _RunningChoice(cPXIniFile& settings, const std::vector<std::string>& keys,
                   const cLauncherRegistry& registry)
{
    // The index returned picks a radio button, so keys must be the same list, in the same order,
    // that the buttons were built from.
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const std::string section = _Read(settings, "Options", keys[i]).toStdString();
        const std::string path = _Read(settings, section.c_str(), "RegPath").toStdString();
        const std::string name = _Read(settings, section.c_str(), "ValueName").toStdString();
        const QString value = _Read(settings, section.c_str(), "Value");
        // A section that lacks one of the three entries is passed over, so that two empty texts
        // never count as a match.
        if (!path.empty() && !name.empty() && !value.isEmpty() &&
            QString::fromStdString(registry.Read(path, name)) == value)
            return static_cast<int>(i);
    }
    return 0;
}

} // namespace

QString MainWindow::SettingsBaseName(const QString& programFileName)
{
    // The dot stays at the end, so the caller appends only an extension: both "Setup.exe" and
    // "Setup" give "Setup.", from which "Setup.ini" and "Setup.png" are made.
    if (!programFileName.contains('.'))
        return programFileName + ".";
    // A name such as ".a" would give a count of -1, for which QString::left returns the whole
    // name; the clamp makes it empty instead.
    return programFileName.left(std::max(0, static_cast<int>(programFileName.size()) - 3));
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    const QString base =
        SettingsBaseName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // The settings file is looked up in the working folder, not beside the program.
    const QString settingsPath = "./" + base + "ini";
    // Without a settings file there is nothing to offer, so the whole process ends here with
    // status 1 before any window shows.
    if (!QFile::exists(settingsPath))
        std::exit(1);
    mpSettings = std::make_unique<cPXIniFile>(cPXString(settingsPath.toStdString()));
    mGameId = _Read(*mpSettings, "Info", "GameID");
    mpRegistry =
        std::make_unique<cLauncherRegistry>(cPXRegistryStore::GetDefaultPath(), mGameId.toStdString());

    std::vector<std::string> keys;
    mpSettings->ForEachEntry("Options", &_CollectOptionKey, &keys);
    // Keys in plain character-code order, each once, as the settings reader lists them.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // applyLanguage records the name in upper case while labels keep the spelling of the settings
    // file, so both sides are lowered before comparing: "ENGLISH" matches "English".
    const QString recorded =
        QString::fromStdString(mpRegistry->ReadGame("LANGUAGE")).toLower();
    for (const std::string& key : keys)
    {
        mOptionKeys.append(QString::fromStdString(key));
        // The text of an option is both the button's label and the name of the section that
        // applyLanguage applies.
        const QString label = _Read(*mpSettings, "Options", key);
        auto* button = new QRadioButton(label);
        mRadioButtons.append(button);
        if (label.toLower() == recorded)
            button->setChecked(true);
    }
    // Before any language was applied (a first install), the one the game runs in is checked.
    if (!mpRegistry->HasGame("LANGUAGE") && !mRadioButtons.isEmpty())
        mRadioButtons[_RunningChoice(*mpSettings, keys, *mpRegistry)]->setChecked(true);

    auto* picture = new QLabel;
    picture->setPixmap(QPixmap("./" + base + "png"));
    mpSaveButton = new QPushButton("Save and exit");
    mpLaunchButton = new QPushButton("Save and launch");

    auto* layout = new QVBoxLayout;
    layout->addWidget(picture);
    for (QRadioButton* button : mRadioButtons)
        layout->addWidget(button);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mpSaveButton);
    layout->addLayout(buttons);
    // Qt resolves these names at run time, so renaming the slot still compiles but leaves the
    // button dead.
    connect(mpSaveButton, SIGNAL(clicked()), this, SLOT(SaveClicked()));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowTitle("Language Settings");
    // This makes the window the parent of the picture, the radio buttons and the save button,
    // which it then deletes with itself.
    setLayout(layout);
    show();
}

// Defined here because the header only declares the types behind the two unique_ptr members, and
// deleting them needs the full types.
MainWindow::~MainWindow()
{
    // Never given to a layout, so no widget owns it.
    delete mpLaunchButton;
}

QString MainWindow::expandPlaceholders(const QString& text) const
{
    return QString::fromStdString(
        LauncherExpandPlaceholders(text.toStdString(), LauncherLookups(*mpRegistry)));
}

void MainWindow::applyLanguage()
{
    QString section;
    // Once the buttons share the window as parent, Qt keeps at most one of them checked, so the
    // loop can run on without a break.
    for (int i = 0; i < mRadioButtons.size(); ++i)
        if (mRadioButtons[i]->isChecked())
            section = _Read(*mpSettings, "Options", mOptionKeys[i].toStdString());
    auto writeShortcut = [](const std::string& link, const std::string& description,
                            const std::string& icon, const std::string& folder,
                            const std::string& target, const std::string& arguments) {
        IconEditor editor;
        editor.createShortcut(QString::fromStdString(link), QString::fromStdString(description),
                              QString::fromStdString(icon), QString::fromStdString(folder),
                              QString::fromStdString(target), QString::fromStdString(arguments));
    };
    LauncherApplySection(*mpSettings, section.toStdString(), *mpRegistry,
                         LauncherLookups(*mpRegistry), writeShortcut);
    // Written after the section is applied; from then on the constructor goes by this record and
    // no longer by _RunningChoice.
    mpRegistry->WriteGame("LANGUAGE", section.toUpper().toStdString());
}

void MainWindow::SaveClicked()
{
    applyLanguage();
    close();
}

void MainWindow::LaunchClicked() {}
