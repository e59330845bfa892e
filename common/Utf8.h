// Text for other programs: our own strings are single-byte (Latin-1, so
// 0xB0 is the degree sign); files and output that other tools read are UTF-8.
#pragma once

#include <string>
#include <string_view>

std::string Latin1ToUtf8(std::string_view latin1);
