// HookOutput: what a hook writes on stdout and stderr, cut into the lines
// kivod puts in its journal. A run gets at most kMaxLines lines of at most
// kMaxLineBytes bytes each, so a chatty hook cannot flood the journal; the
// rest is read and counted, never left to block the hook on a full pipe.
#ifndef KIVO_HOOKOUTPUT_H
#define KIVO_HOOKOUTPUT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class HookOutput {
public:
    static constexpr size_t kMaxLineBytes = 500;
    static constexpr int kMaxLines = 50;

    // Bytes as they come from the pipe: the whole lines among them to log.
    std::vector<std::string> take(std::string_view bytes);
    // The run ended: its unfinished last line, and a note of the lines not
    // logged, if any.
    std::vector<std::string> finish();

private:
    void endLine(std::vector<std::string>& lines);

    std::string line_;
    bool cut_ = false; // line_ reached kMaxLineBytes; the rest of it is dropped
    int logged_ = 0;
    int64_t dropped_ = 0;
};

} // namespace kivo

#endif
