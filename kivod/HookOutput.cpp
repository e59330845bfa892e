#include "HookOutput.h"

namespace kivo {
namespace {

// The start of the UTF-8 sequence at or before end, so a cut line never ends
// in half a character.
size_t characterStart(const std::string& text, size_t end)
{
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

} // namespace

std::vector<std::string> HookOutput::take(std::string_view bytes)
{
    std::vector<std::string> lines;
    for (const char byte : bytes) {
        if (byte == '\n') {
            endLine(lines);
            continue;
        }
        if (cut_)
            continue;
        if (line_.size() < kMaxLineBytes) {
            line_ += byte;
        } else {
            line_.resize(characterStart(line_ + byte, kMaxLineBytes));
            cut_ = true;
        }
    }
    return lines;
}

std::vector<std::string> HookOutput::finish()
{
    std::vector<std::string> lines;
    if (!line_.empty() || cut_)
        endLine(lines);
    if (dropped_ > 0)
        lines.push_back("(" + std::to_string(dropped_) + (dropped_ == 1 ? " more line" : " more lines") +
                        " not logged)");
    dropped_ = 0;
    logged_ = 0;
    return lines;
}

void HookOutput::endLine(std::vector<std::string>& lines)
{
    if (logged_ < kMaxLines) {
        lines.push_back(cut_ ? line_ + " [...]" : line_);
        ++logged_;
    } else {
        ++dropped_;
    }
    line_.clear();
    cut_ = false;
}

} // namespace kivo
