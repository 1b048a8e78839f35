/*
 * Runs the program on a POSIX host with the arguments after the program name and returns its
 * status.
 */
#include <string>
#include <vector>

#include "host/host.h"
#include "startup/run_zop.h"

int main(int argc, char** argv) {
  std::unique_ptr<zop::host::Host> host = zop::host::make_posix_host();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return zop::startup::run_zop(*host, arguments);
}
