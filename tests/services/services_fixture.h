// The console and the file services over the in-memory host (or a kind of
// it), optionally through the fault-injecting host.
#pragma once

#include <string>

#include "services/checksum.h"
#include "services/console.h"
#include "services/file_services.h"
#include "services/program_exit.h"
#include "support/faulty_host.h"
#include "support/memory_host.h"

namespace zop::testing {

// The options the console and the file services read, in one record.
struct ServiceSettings : services::ConsoleSettings, services::ArchiveSettings {};

template <typename MemoryHostKind = fixtures::MemoryHost>
class BasicServicesTest : public ::testing::Test {
 protected:
  // A record in the root or in a path of a shared buffer.
  services::FileRecord record(const std::string& dos_name, const std::string& path = "") {
    services::FileRecord file;
    paths_.push_back(std::make_unique<host::PathBuffer>());
    paths_.back()->assign(path);
    file.name.path = paths_.back().get();
    file.name.set_name(dos_name);
    return file;
  }
  std::string output() const { return memory.output(); }

  MemoryHostKind memory;
  fixtures::FaultyHost host{memory};
  ServiceSettings settings;
  bool failure = false;
  services::Console console{host, settings, failure};
  services::EntryChecksum checksum;
  services::FileServices files{host, console, settings, checksum, failure};
  std::vector<std::unique_ptr<host::PathBuffer>> paths_;
};

using ServicesTest = BasicServicesTest<>;

}  // namespace zop::testing
