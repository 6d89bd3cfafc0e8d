#pragma once
// Small text helpers of the network layer (not for game code).
#include <string>
#include <string_view>

namespace racer::net {

/// The scheme of an address in lower case ("https"), or "" if it has none.
std::string SchemeOf(std::string_view address);

/// The address as it may appear in the log: without user name, password, query or fragment
/// (which can carry secrets), bytes outside printable ASCII as "?", at most 200 characters.
std::string LoggableUrl(std::string_view address);

/// Outside text as it may appear in the log: bytes outside printable ASCII as "?", at most
/// 200 characters (then "...").
std::string PrintableText(std::string_view text);

}  // namespace racer::net
