// Small facts the pages ask the back end for: money as text, the machine, a checksum and a
// fresh device id.
#pragma once

#include "support/json.hpp"

#include <string>
#include <string_view>

namespace cvv::application::system {

// "Rp 1.234.568": whole rupiah, ties to even, dots between thousands.
std::string money_text(double amount);
// {os, arch, family} and the host name when the environment gives one in UTF-8.
json::Json machine();
// SipHash-1-3 with zero keys over the text and an end mark, as lower-case hex.
std::string checksum(std::string_view data);
// "device-" and a fresh UUID v4.
std::string new_device_id();

}  // namespace cvv::application::system
