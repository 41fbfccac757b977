#pragma once

#include <string>

// Faults of the simulated broker library (bad frames, unreachable fronts,
// unknown messages) go to standard error, one line each, prefixed with the
// library's vendor: the library has no logger of the client to write to.
void libraryLog(const std::string& text);
