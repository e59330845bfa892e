#include "Output.h"

#include "ExitCode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

int g_printError = 0;

} // namespace

bool Print(const std::string& text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return true;
    g_printError = errno != 0 ? errno : EIO;
    return false;
}

int PrintFailure(int error)
{
    return Fail(kExitIoError,
                std::string("cannot write to standard output: ") + std::strerror(error != 0 ? error : g_printError));
}

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "kivoctl: %s\n", message.c_str());
    return code;
}
