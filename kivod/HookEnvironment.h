// What a hook is told: which kind of hook an event runs, and the environment
// its command gets, kivod's own with the event, its readings and, for a
// trip-end, the trip's figures added. kivod(8) lists every variable.
#ifndef KIVO_HOOKENVIRONMENT_H
#define KIVO_HOOKENVIRONMENT_H

#include "HistoryRecords.h"
#include "HookCall.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

// "ignition-off", ..., "state=RUNNING" for a state event; none for the
// kinds no hook runs for.
std::optional<std::string> hookKind(const Event& event);

// ISO 8601 in UTC with milliseconds: "2026-12-18T07:38:32.125Z".
std::string utcIsoTime(int64_t wallMs);

// "NAME=VALUE" strings: parent (an environ-style list) without the names
// the hook is told itself and those systemd addresses to kivod alone, then
// the call's variables.
std::vector<std::string> hookEnvironment(const HookCall& call, const char* const* parent);

} // namespace kivo

#endif
