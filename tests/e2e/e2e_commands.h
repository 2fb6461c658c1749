// The checks of e2e_check, callable in-process: argv as the command line gives it (argv[1] names
// the command). Returns 0 when the check holds, 1 when it does not or cannot be made.
#pragma once

int RunE2eCheck(int argc, char** argv);
