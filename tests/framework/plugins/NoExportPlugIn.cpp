// A shared object that is no plug-in: it exports no director.

extern "C" int KWTestNothingToSeeHere()
{
    return 1;
}
