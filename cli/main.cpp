/*
 * Hands the arguments to toolbelt_cli::Main and exits with its result.
 */
#include "command.h"

int main(int argc, char** argv) { return toolbelt_cli::Main(argc, argv); }
