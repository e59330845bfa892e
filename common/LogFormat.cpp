#include "LogFormat.h"

#include "Utf8.h"

#include <cstdio>

std::string LogFileName(const std::tm& local)
{
    char name[64];
    std::snprintf(name, sizeof name, "kivolog-%04d%02d%02d-%02d%02d%02d.csv", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

namespace {

std::string rowHead(std::int64_t elapsed, const std::tm& local)
{
    char head[64];
    std::snprintf(head, sizeof head, "%lld,%02d:%02d:%02d:%02d,", static_cast<long long>(elapsed), local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return head;
}

} // namespace

std::string LogRow(std::int64_t elapsed, const std::tm& local, const StatusSnapshot& s, unsigned inputFlags,
                   unsigned outputFlags)
{
    std::string row = rowHead(elapsed, local);
    using R = StatusSnapshot;
    for (R::Reading r : {R::VIn, R::IIn, R::VOut, R::IOut, R::VIgn, R::Temp}) {
        row += s.readings[r];
        row += ',';
    }
    char flags[32];
    std::snprintf(flags, sizeof flags, "%02X,%02X,%02X,%02X,\n", (inputFlags >> 8) & 0xFF, inputFlags & 0xFF,
                  (outputFlags >> 8) & 0xFF, outputFlags & 0xFF);
    return Latin1ToUtf8(row) + flags;
}

std::string LogRowWithoutModule(std::int64_t elapsed, const std::tm& local)
{
    return rowHead(elapsed, local) + ",,,,,,,,,,\n";
}
