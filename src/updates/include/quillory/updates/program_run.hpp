#pragma once

#include <string>
#include <vector>

#include "quillory/result.hpp"

namespace quillory::updates {

// How a program that was started ended. `errors` is what it wrote on standard error (trailing
// newlines removed), so that a failure can say why; `ending` is the system's description of an
// unsuccessful end (an exit status or a signal).
struct ProgramRun {
  bool succeeded = false;
  std::string errors;
  std::string ending;
};

// Runs `command` (the program is looked up on PATH) and waits for it. Fails only when the
// program cannot be started. With `discard_output` its standard output goes nowhere; otherwise
// it shares ours.
Result<ProgramRun> run_program(std::vector<std::string> command, bool discard_output);

}  // namespace quillory::updates
