#include "web/window/cKWHTMLWindowDirector.h"

cKWHTMLWindowDirector* KWGetHTMLWindowDirector()
{
    static cKWHTMLWindowDirector director;
    return &director;
}
