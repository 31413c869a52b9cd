#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QPushButton;
class QRadioButton;
class cLauncherRegistry;
class cPXIniFile;

// The launcher's one window: the picture, one radio button per language its settings file
// offers (the recorded one checked) and "Save and exit", which applies the checked language.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The settings file's name: the program's file name less its last three characters and
    // "ini" (Setup.exe reads Setup.ini); a name without extension adds ".ini".
    static QString SettingsBaseName(const QString& programFileName);

    QString expandPlaceholders(const QString& text) const;
    void applyLanguage();

    const QList<QRadioButton*>& GetRadioButtons() const { return mRadioButtons; }

public slots:
    void SaveClicked();
    void LaunchClicked();

private:
    std::unique_ptr<cPXIniFile> mpSettings;
    std::unique_ptr<cLauncherRegistry> mpRegistry;
    QList<QRadioButton*> mRadioButtons;
    QStringList mOptionKeys;
    QPushButton* mpSaveButton = nullptr;
    // Declared but never placed: the window offers "Save and exit" only.
    QPushButton* mpLaunchButton = nullptr;
    QString mGameId;
};
