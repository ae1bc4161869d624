// kalvex-db: creates, upgrades and packs the databases of an installation.
#include <iostream>

#include "apps/kalvex-db/schema_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kalvex::schema::RunSchemaTool(args, std::cout, std::cerr);
}
