#include "run/step.h"

#include <cstdio>

namespace sashirok {

namespace {
// The first group is the same for every step of a run.
constexpr unsigned kCodeSegment = 0x1A37;
}  // namespace

std::string code_location(Step step) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", kCodeSegment, static_cast<unsigned>(step));
  return text;
}

}  // namespace sashirok
