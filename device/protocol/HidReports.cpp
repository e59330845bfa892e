/*
 * Cuts a frame into numbered fixed-size reports and joins them again. The assembler keeps the
 * bytes so far and the place it expects next; a report in place 0 restarts both, and a refused one
 * clears them, so the rest of that frame is refused too until a new place 0 arrives.
 */
#include "protocol/HidReports.h"

#include <algorithm>

namespace kivo::hid {

std::vector<Report> split(const std::vector<uint8_t>& frame) {
    const std::size_t size = std::min(frame.size(), kMaxFrameBytes);
    std::vector<Report> reports;
    for (std::size_t at = 0; at < size; at += kBytesPerReport) {
        const std::size_t count = std::min(kBytesPerReport, size - at);
        Report report{};
        report[0] = kReportId;
        // A 62-byte frame gives 0x80 with 61 bytes, then 0x01 with 1 byte.
        report[1] = static_cast<uint8_t>(reports.size() | (at + count < size ? kMoreFollows : 0));
        report[2] = static_cast<uint8_t>(count);
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(at), count, report.begin() + kReportHeader);
        reports.push_back(report);
    }
    return reports;
}

void ReportAssembler::reset() {
    frame_.clear();
    nextPlace_ = 0;
}

std::optional<std::vector<uint8_t>> ReportAssembler::refuse(const char* why) {
    refused_ = why;
    reset();
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> ReportAssembler::feed(const uint8_t* report, std::size_t size) {
    refused_ = nullptr;
    // Comes first because the checks below read fixed positions.
    if (size != kReportSize) return refuse("wrong size");
    if (report[0] != kReportId) return refuse("wrong report id");
    const std::size_t place = report[1] & ~kMoreFollows;
    const std::size_t count = report[2];
    // An unfinished frame is dropped here without a reason being recorded.
    if (place == 0) reset();
    if (place != nextPlace_) return refuse("out of place");
    if (count == 0 || count > kBytesPerReport) return refuse("wrong byte count");
    if (frame_.size() + count > kMaxFrameBytes) return refuse("frame too long");
    frame_.insert(frame_.end(), report + kReportHeader, report + kReportHeader + count);
    ++nextPlace_;
    if (report[1] & kMoreFollows) return std::nullopt;
    std::vector<uint8_t> whole = std::move(frame_);
    // A moved-from vector has no promised content, so it is cleared for the next frame.
    reset();
    return whole;
}

}  // namespace kivo::hid
