#pragma once

class cKWCOMDirector;

// Enters the framework's own creatable classes (the message record, the two message servers and
// the file-system service) into its exported director.
void KWRegisterFrameWorkClasses(cKWCOMDirector& director);
