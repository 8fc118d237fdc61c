#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

// Pieces of the programs' own texts that every host shares.
namespace sashirok::platform {

// `pattern` with its placeholders filled in: "%s" takes the next value,
// "%N$s" the Nth (from 1, as a translation that changes the order writes
// them), "%%" is a percent sign. A placeholder with no value stays as it
// is. The form is C's, so that the catalogue tools check translations.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// What --version prints, as GNU programs give it: "PROGRAM (sashirok)
// VERSION", the copyright, the licence and that there is no warranty.
std::string version_text(std::string_view program, std::string_view version);

}  // namespace sashirok::platform
