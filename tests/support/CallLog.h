#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivotest {

// Every device call in the order it was made, each as "name(arguments)", for
// example "getKIVODbgByte(30)" or "startKIVOLoadingSettings(1,0)".
//
// Queries take a key: a bare function name ("getKIVODbgByte") matches every
// call of that function; a key with arguments ("getKIVODbgByte(30)") matches
// only that exact call.
class CallLog {
public:
    void add(std::string call);
    void clear();
    // While off, add() keeps nothing: a benchmark's loop would otherwise
    // grow the log without end and time the growing.
    void setRecording(bool recording);

    const std::vector<std::string>& all() const;
    // The matching calls, in order.
    std::vector<std::string> matching(std::string_view key) const;
    int count(std::string_view key) const;
    // Position in all() of the first / last matching call; -1 when none.
    int first(std::string_view key) const;
    int last(std::string_view key) const;

    // Calls made while the device was closed: after a kivoCloseDeviceHandler
    // entry and before the next kivoOpenDeviceHandler (a second close counts).
    int callsAfterClose() const;

private:
    std::vector<std::string> calls_;
    bool recording_ = true;
};

} // namespace kivotest
