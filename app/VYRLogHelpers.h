#pragma once

class cIKWString;

// Adds a log file to the logging service for a list of log groups: up to 16 comma-separated
// entries, each a group name ("all" for every group) with an optional leading decimal level (all
// levels when absent). Without append the file starts empty. False without the logging service or
// when the file cannot be opened.
bool VYRCreateLogBackEnd(const cIKWString& path, const cIKWString& groups, bool append);
