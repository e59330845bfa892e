/*
 * Matches a HID_ID string against the module's vendor and product ids by splitting it at two
 * colons and parsing each field as hex.
 */
#include "protocol/UsbId.h"

#include <charconv>

namespace kivo::usb {
namespace {

bool hexField(std::string_view text, uint32_t& value) {
    // At most eight digits keep the value within 32 bits; the end check below refuses trailing
    // text, such as a third colon in the product field.
    if (text.empty() || text.size() > 8) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool isModuleHidId(std::string_view hidId) {
    const std::size_t first = hidId.find(':');
    const std::size_t second = first == std::string_view::npos ? first : hidId.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    uint32_t bus = 0, vendor = 0, product = 0;
    return hexField(hidId.substr(0, first), bus) && hexField(hidId.substr(first + 1, second - first - 1), vendor) &&
           hexField(hidId.substr(second + 1), product) && vendor == kVendorId && product == kProductId;
}

}  // namespace kivo::usb
