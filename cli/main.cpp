// quernlow-check: is a comma-separated file in order by up to ten keys?
#include "command.h"

int main(int argc, char** argv) { return cli::command(argc, argv); }
