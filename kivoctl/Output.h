// Writing kivoctl's results and its one-line error messages.
#pragma once

#include <string>

// Writes the text to stdout and flushes it, so a reader sees each line at
// once; false when it did not get through.
bool Print(const std::string& text);
// The exit status after a failed Print, with the reason on stderr: a reader
// that went away (a closed pipe) is a failed write like any other, so a
// script never takes a cut-off output for a whole one. A follower that saw
// its reader go before writing gives the error number itself.
int PrintFailure(int error = 0);
// "kivoctl: <message>" on stderr; returns code, for `return Fail(...)`.
int Fail(int code, const std::string& message);
