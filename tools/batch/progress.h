#pragma once
#include <string>
#include <string_view>

// The progress line of a batch on a terminal.
namespace sashirok::batch {

// "123/1000 records, 45.6/s, 0:19 left": records done of all, the rate so
// far and the time the rest takes at that rate (nothing before a rate is
// known), in the user's language.
std::string progress_line(std::size_t done, std::size_t total, double elapsed_s);

// The start of `utf8` that a terminal shows in at most `columns` columns,
// cut at a character's start; an East Asian wide character takes two.
std::string within_columns(std::string_view utf8, std::size_t columns);

}  // namespace sashirok::batch
