/*
 * Converts six Qt strings to UTF-8 and hands them, in the same order, to the desktop entry writer;
 * its result is not passed on.
 */
#include "launcher/IconEditor.h"

#include "launcher/LauncherTexts.h"

void IconEditor::createShortcut(QString linkPath, QString description, QString iconPath,
                                QString workingFolder, QString targetPath, QString arguments)
{
    LauncherWriteDesktopEntry(linkPath.toStdString(), description.toStdString(),
                              iconPath.toStdString(), workingFolder.toStdString(),
                              targetPath.toStdString(), arguments.toStdString());
}
