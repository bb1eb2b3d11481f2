// gencard: writes a synthetic ResMed SD card. See usageText() for options.
#include <string>
#include <vector>

#include "gencard.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return plm::gencard::runGencard(args);
}
