#pragma once
#include <exception>

#include "run/error_number.h"
#include "run/step.h"

namespace sashirok {

// A step that cannot be carried out. Thrown by the step, caught only by the
// supervisor and by the record-name entry.
class RunFailure : public std::exception {
 public:
  RunFailure(ErrorNumber error, Step step) : error_(error), step_(step) {}
  ErrorNumber error() const { return error_; }
  Step step() const { return step_; }
  const char* what() const noexcept override { return "run failure"; }

 private:
  ErrorNumber error_;
  Step step_;
};

// CTRL+C typed into the record-name entry: the run ends with "*Break*".
// Thrown by the line editor, caught only by the supervisor.
class BreakKey : public std::exception {
 public:
  const char* what() const noexcept override { return "break"; }
};

// The old system reported its memory damaged while the run gave memory up or
// took it back around a command. Not a run failure: it has no error number
// and no code location. Caught only by the supervisor.
class MemoryFault : public std::exception {
 public:
  enum class Kind { arena_damaged, block_invalid };
  explicit MemoryFault(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  const char* what() const noexcept override { return "memory fault"; }

 private:
  Kind kind_;
};

[[noreturn]] inline void raise_run_failure(ErrorNumber error, Step step) {
  throw RunFailure(error, step);
}

}  // namespace sashirok
