#pragma once
#include <string_view>

#include "record/record.h"

// Reads a record in the CSA standard format (V2.2 and the older V2 forms;
// V3.0 records read alike): player names (N+, N-), the starting position
// (PI with pieces taken off, rows P1 to P9, pieces added by P+ and P-, 00 for
// the hand and 00AL for all pieces left, the side to move), the moves, and a
// special move (%TORYO and the others) that ends the game. Times (T),
// comments (') and other information ($, V) are passed over; several
// statements may share a line, split by commas, except a name, information
// or comment line, which is one statement whole, and a comment after a comma,
// which runs to the line's end. Only the first game of a file that holds
// several (split by "/") is read.
namespace sashirok::record {

// `text` is the record's text in UTF-8 (record_text).
Record read_csa(std::string_view text);

}  // namespace sashirok::record
