// Reassembly of link frames from HID reports, on arbitrary reports of any
// size: no crash, no frame over the largest size, and every frame it yields
// splits into reports that assemble to the same bytes. Input: reports, each
// as one length byte and that many bytes.
#include "protocol/FrameCodec.h"
#include "protocol/HidReports.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kivo;
    hid::ReportAssembler assembler;
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        const std::optional<std::vector<uint8_t>> frame = assembler.feed(data + at + 1, length);
        at += 1 + length;
        if (!frame) continue;
        if (frame->empty() || frame->size() > hid::kMaxFrameBytes) std::abort();
        hid::ReportAssembler again;
        std::optional<std::vector<uint8_t>> copy;
        for (const hid::Report& report : hid::split(*frame)) copy = again.feed(report.data(), report.size());
        if (copy != frame) std::abort();
        FrameCodec codec;
        codec.feed(frame->data(), frame->size());
        codec.next();
    }
    return 0;
}
