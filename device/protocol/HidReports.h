// How link frames travel in USB HID reports. The module is a HID device with
// one input and one output report of 64 bytes each, report id first:
//
//   byte 0      report id, always 0x01
//   byte 1      bit 7 set: more reports of this frame follow;
//               bits 0-6: the report's place in its frame, counting from 0
//   byte 2      how many frame bytes this report carries, 1 to 61
//   bytes 3-63  those frame bytes, the rest zero
//
// One frame (FrameCodec's bytes, at most 517) takes 1 to 9 reports sent back
// to back; the reply comes back the same way, one exchange at a time. The
// receiver drops a frame whose reports come out of order, a report of the
// wrong size or id, and a frame longer than 517 bytes, and starts again at
// the next report in place 0. The frame's own checksum guards the bytes.
// The module describes the two reports with kReportDescriptor below.
#ifndef KIVO_HIDREPORTS_H
#define KIVO_HIDREPORTS_H

#include "protocol/FrameCodec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kivo::hid {

constexpr std::size_t kReportSize = 64;
constexpr uint8_t kReportId = 0x01;
constexpr uint8_t kMoreFollows = 0x80;
constexpr std::size_t kReportHeader = 3;
constexpr std::size_t kBytesPerReport = kReportSize - kReportHeader;
constexpr std::size_t kMaxFrameBytes = FrameCodec::kHeaderSize + FrameCodec::kMaxPayload + 1;
constexpr std::size_t kMaxReports = (kMaxFrameBytes + kBytesPerReport - 1) / kBytesPerReport;

using Report = std::array<uint8_t, kReportSize>;

// Vendor-defined page; report 1 carries 63 bytes in and 63 bytes out.
// clang-format off
constexpr uint8_t kReportDescriptor[] = {
    0x06, 0x00, 0xff,  // usage page: vendor defined
    0x09, 0x01,        // usage 1
    0xa1, 0x01,        // collection: application
    0x85, kReportId,   //   report id
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xff, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size: 8 bits
    0x95, kReportSize - 1,  // report count
    0x09, 0x02,        //   usage 2
    0x81, 0x02,        //   input: data, variable, absolute
    0x09, 0x03,        //   usage 3
    0x91, 0x02,        //   output: data, variable, absolute
    0xc0,              // end collection
};
// clang-format on

// The reports that carry one encoded frame; longer input is cut to a frame's
// largest size.
std::vector<Report> split(const std::vector<uint8_t>& frame);

// Puts a frame back together from its reports, one report as read at a time.
class ReportAssembler {
public:
    // The whole frame once its last report is in; nothing before that or when
    // the report was dropped (the frame so far goes with it).
    std::optional<std::vector<uint8_t>> feed(const uint8_t* report, std::size_t size);
    void reset();
    // Why the last feed dropped its report ("wrong size", ...); null when it was kept.
    const char* refused() const { return refused_; }

private:
    std::optional<std::vector<uint8_t>> refuse(const char* why);

    std::vector<uint8_t> frame_;
    std::size_t nextPlace_ = 0;
    const char* refused_ = nullptr;
};

}  // namespace kivo::hid

#endif
