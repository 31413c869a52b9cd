#include "web/www/cKWWWWDirector.h"

cKWWWWDirector::cKWWWWDirector()
{
    // Waits for web/html/: adopt the HTML window module's director and register the HTML window
    // class 0xaa12e5f5 with the window's create function.
}

cKWWWWDirector* KWGetWWWWDirector()
{
    static cKWWWWDirector director;
    return &director;
}
