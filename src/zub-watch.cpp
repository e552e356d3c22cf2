/* Entry of zub-watch, the companion that keeps the tree file current while it runs. */
#include "driver/watch.h"

int main(int argc, char **argv) { return zubwatch_main(argc, argv); }
