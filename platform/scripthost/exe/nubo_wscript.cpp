// nubo-wscript <file.vbs>: the stand-in script host. Runs the script file (a host path or a
// Windows path) and exits 0 when it ran to its end, 1 when it stopped at an error, 2 on a wrong
// command line. Further arguments are the script's and are not used.
#include <iostream>

#include "platform/scripthost/script_file.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: nubo-wscript <file.vbs>\n";
    return 2;
  }
  return nubo::scripthost::RunScriptFile(argv[1], std::cerr);
}
