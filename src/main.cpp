/* Program entry: everything else lives in the library. */
#include "driver/zub.h"

int main(int argc, char **argv) { return zub_main(argc, argv); }
