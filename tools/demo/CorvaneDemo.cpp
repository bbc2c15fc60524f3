// corvane-demo [--reset] FOLDER: creates a complete demo installation in
// FOLDER, with the demo company in the server's SQLite system database. An
// installation already there keeps its data; --reset writes the demo data
// again and deletes what people entered in the demo company.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "DemoInstallation.h"
#include "server/demo/DemoData.h"

int main(int argc, char** argv) {
  corvane::tools::DemoInstallationOptions options;
  const char* folder = nullptr;
  bool usable = true;
  // Arguments may come in any order: "--reset" sets the option wherever it stands, the first
  // argument not starting with '-' becomes the folder, and anything else (a second folder, an
  // unknown option) makes the call unusable.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--reset") == 0) options.reset = true;
    else if (!folder && argv[i][0] != '-') folder = argv[i];
    else usable = false;
  }
  // A missing folder or an unusable argument prints the usage and exits with 2, which keeps it
  // apart from exit code 1 for failures below.
  if (!folder || !usable) {
    std::fprintf(stderr, "usage: %s [--reset] FOLDER\n", argv[0]);
    return 2;
  }
  // Any std::exception from path handling, writing the files or the database ends the program with
  // its message and exit code 1.
  try {
    std::filesystem::path root = std::filesystem::absolute(folder).lexically_normal();
    if (options.reset)
      std::printf("Resetting the demo installation in %s: every record of the demo company DEMO (slips, positions,\n"
                  "employees and the other demo tables) is deleted and the demo data written again; the\n"
                  "configuration files are written again.\n",
                  root.string().c_str());
    const auto data = corvane::tools::CreateDemoInstallation(root, options);
    // The registry path is printed with the export line so the user can point CORVANE_REGISTRY at
    // this installation.
    std::string registry = (root / "registry.ini").string();
    std::printf("Demo installation ready in %s\n", root.string().c_str());
    std::printf("  registry stand-in: %s (export CORVANE_REGISTRY=%s)\n", registry.c_str(), registry.c_str());
    std::printf("  client folder:     %s\n", (root / "client").string().c_str());
    std::printf("  server folder:     %s\n", (root / "server").string().c_str());
    std::printf("  database:          %s (company DEMO)\n", (root / "server" / "corvane.db").string().c_str());
    // Kept means the demo company's data was left as entered; the message tells how to write it
    // again.
    if (data == corvane::tools::DemoData::Kept)
      std::printf("  demo company data: kept as it was (corvane-demo --reset writes the demo data again)\n");
    else
      std::printf("  demo company data: written\n");
    std::printf("  users (password = user ID):");
    // The demo users log in with their user ID as password, so only the IDs are listed.
    for (const auto& u : demo::DemoUsers()) std::printf(" %s", u.userId.c_str());
    std::printf("\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvane-demo: %s\n", e.what());
    return 1;
  }
  return 0;
}
