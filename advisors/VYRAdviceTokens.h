#pragma once

class cIKWString;
class cPXString;

// The advice texts' tokens: named ones (the advice's link, its advisor, the running mission's
// figures, the subject building's costs) and Lua expressions with a format prefix. False, with
// the unknown-token text in out, for a token it cannot produce. The context is the advisor
// system.
bool ExpandAdviceToken(const cIKWString& token, cPXString& out, void* context);
