#pragma once
#include <string>
#include <string_view>

// The batch converter's messages in the locale's character set.
namespace sashirok::batch {

// `utf8` in the character set of the environment's locale. The C and POSIX
// locales are taken as UTF-8, as the other programs take them; a character
// the locale's set lacks becomes '?'.
std::string to_locale(std::string_view utf8);

}  // namespace sashirok::batch
