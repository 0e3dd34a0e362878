/*
 * Hands the command line to run_program and exits with its result.
 */
#include "shell/app/startup.hpp"

int main(int argc, char** argv) { return qorvel::shell::run_program(argc, argv); }
