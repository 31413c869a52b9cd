#pragma once

#include <QString>
#include <QWidget>

// Writes one of the game's shortcuts, a freedesktop desktop entry that starts the game with the
// applied language's arguments. Never shown.
class IconEditor : public QWidget
{
    Q_OBJECT

public:
    explicit IconEditor(QWidget* parent = nullptr) : QWidget(parent) {}

    // Nothing of the old file is kept; a failed write leaves it as it was.
    void createShortcut(QString linkPath, QString description, QString iconPath,
                        QString workingFolder, QString targetPath, QString arguments);
};
