#include "web/www/cKWWWWDirector.h"

#include "web/window/cKWHTMLWindow.h"
#include "web/window/cKWHTMLWindowDirector.h"

cKWWWWDirector::cKWWWWDirector()
{
    AddDirector(KWGetHTMLWindowDirector());
    RegisterClass(kKWHTMLWindowCID, cKWHTMLWindow::Create);
}

cKWWWWDirector* KWGetWWWWDirector()
{
    static cKWWWWDirector director;
    return &director;
}
