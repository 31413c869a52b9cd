#pragma once

class cKWCOMDirector;

// Enters the framework's own creatable classes (the message record and the two message servers)
// into its exported director.
void KWRegisterFrameWorkClasses(cKWCOMDirector& director);
