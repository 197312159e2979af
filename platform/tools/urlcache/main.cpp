// nubo-urlcache: adds, lists and removes entries of the URL cache that the program reads.
#include <iostream>

#include "platform/tools/urlcache/urlcache_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return nubo::tools::RunUrlCacheTool(args, std::cout, std::cerr);
}
