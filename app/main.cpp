/*
 * Passes the command line to RunRacer, whose result becomes the exit code.
 */
#include "app/Racer.h"

int main(int argc, char** argv) { return racer::RunRacer(argc, argv); }
