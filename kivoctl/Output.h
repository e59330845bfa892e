// Writing kivoctl's results and its one-line error messages.
#pragma once

#include <string>

// Writes the text to stdout and flushes it, so a reader sees each line at
// once; false when it did not get through.
bool Print(const std::string& text);
// The exit status after a failed Print: a reader that went away (a closed
// pipe) ends the program quietly with 0; any other failure is reported.
int PrintFailure();
// "kivoctl: <message>" on stderr; returns code, for `return Fail(...)`.
int Fail(int code, const std::string& message);
