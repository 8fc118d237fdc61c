#pragma once
#include <string>

#include "run/run.h"

// The console steps of the conversion run: the screen clear and the entry of
// the record name.
namespace sashirok {

// The text area blank, the function-key line drawn anew, the cursor at 1,1.
void clear_the_screen(Run& run);

// Shows the prompt at the cursor and takes a line from the line editor until
// item shaping finds exactly one item in it; each other line is refused and
// asked for again. A run failure while the line is taken apart shows its
// message and refuses the line. Gives the item, which may be empty.
std::string ask_for_record_name(Run& run);

}  // namespace sashirok
