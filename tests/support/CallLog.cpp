/*
 * Keeps calls as text in arrival order and answers each query by scanning that list again. The
 * queries by key share one matching rule, so a key selects the same calls whether they are copied,
 * counted or located. Turning recording off only stops additions; entries already held stay until
 * clear().
 */
#include "CallLog.h"

#include <algorithm>

namespace kivotest {

namespace {

std::string_view functionName(std::string_view call)
{
    // Without a parenthesis find() gives npos, and substr() then returns the whole text.
    return call.substr(0, call.find('('));
}

bool matches(std::string_view call, std::string_view key)
{
    if (key.find('(') != std::string_view::npos)
        return call == key;
    return functionName(call) == key;
}

} // namespace

void CallLog::add(std::string call)
{
    if (recording_)
        calls_.push_back(std::move(call));
}

void CallLog::setRecording(bool recording)
{
    recording_ = recording;
}

void CallLog::clear()
{
    calls_.clear();
}

const std::vector<std::string>& CallLog::all() const
{
    return calls_;
}

std::vector<std::string> CallLog::matching(std::string_view key) const
{
    std::vector<std::string> result;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(result),
                 [key](const std::string& call) { return matches(call, key); });
    return result;
}

int CallLog::count(std::string_view key) const
{
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                          [key](const std::string& call) { return matches(call, key); }));
}

int CallLog::first(std::string_view key) const
{
    for (std::size_t i = 0; i < calls_.size(); ++i)
        if (matches(calls_[i], key))
            return static_cast<int>(i);
    return -1;
}

int CallLog::last(std::string_view key) const
{
    // Runs one above the real position, because an unsigned index counted down past 0 would wrap
    // round.
    for (std::size_t i = calls_.size(); i > 0; --i)
        if (matches(calls_[i - 1], key))
            return static_cast<int>(i - 1);
    return -1;
}

int CallLog::callsAfterClose() const
{
    int afterClose = 0;
    bool closed = false;
    for (const std::string& call : calls_) {
        const std::string_view name = functionName(call);
        if (name == "kivoOpenDeviceHandler") {
            closed = false;
            continue;
        }
        // Tested before the close below is noted, so the first close is not counted but a second
        // one is.
        if (closed)
            ++afterClose;
        if (name == "kivoCloseDeviceHandler")
            closed = true;
    }
    return afterClose;
}

} // namespace kivotest
