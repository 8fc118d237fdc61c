#pragma once
#include <cstdint>

// The console's end events (CTRL+BREAK, the console closed, a logoff or a
// shutdown): the Windows counterparts of the POSIX end signals. The handler
// only records the event and wakes the main path, which then ends the run in
// order; for the events after which Windows ends the process, the handler
// holds the process until the main path has ended or the system's grace
// time is nearly up.
namespace sashirok::win32 {

// Installs the handler. CTRL+C never ends the run: during the entry it is a
// key (the console's processed input is off), while a command runs it is the
// command's.
void install_end_handler();
// The event that came (CTRL_BREAK_EVENT, ... plus 1), 0 for none.
int end_event();
// A handle that is signalled once an end event has come, for waits.
void* end_event_handle();
// CTRL+C as a key while `on`: a CTRL+C event that the console sends although
// processed input is off sets break_key_handle() (an auto-reset event, null
// before install_end_handler) instead of passing unnoticed. Off, a CTRL+C
// that came is forgotten.
void take_break_as_key(bool on);
void* break_key_handle();
// The main path has ended in order: a handler holding the process lets it go.
void release_end_handler();
// The exit status of a process ended by a console event.
constexpr std::uint32_t kEndedByConsoleEvent = 0xC000013A;

}  // namespace sashirok::win32
