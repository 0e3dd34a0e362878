#pragma once
// The program's start: state records, services, dispatcher, setup step, the application context
// built on a thread of its own, then the event loop. Answers the exit status.
namespace qorvel::shell {

int run_program(int argc, char** argv);

}  // namespace qorvel::shell
