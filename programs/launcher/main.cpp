/*
 * Shows the launcher's window and returns the exit code of Qt's event loop.
 */
#include "launcher/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int result = 0;
    {
        // The block destroys the window before the application object.
        MainWindow window;
        window.show();
        result = application.exec();
    }
    return result;
}
