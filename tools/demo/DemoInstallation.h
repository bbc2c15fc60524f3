// The demo installation: a complete client and server installation in one
// folder, with the registry stand-in beside them.
//
//   FOLDER/registry.ini   the registry stand-in (CORVANE_REGISTRY points here)
//   FOLDER/client/        CorvaneC.ini, Language, MultiLanguage/CHS|CHT|ENG,
//                         Log, c_Data, c_temp, C_PKG, Profile
//   FOLDER/server/        CorvaneS.ini, S_PKG, Log, corvane.db (the SQLite
//                         system database; the company database "demo"
//                         beside it, seeded with the demo data)
//
// An existing installation is kept as it is: missing folders and files are
// added, the schema, users, program definitions and message texts are
// brought up to date, and every record of the company (the slips and
// positions people entered) stays. Only `reset` writes the configuration
// files and the demo data again, deleting what was entered in the demo
// company's tables. Raises on any failure.
#pragma once

#include <filesystem>

namespace corvane::tools {

struct DemoInstallationOptions {
  int employees = 300;  // of the demo company
  bool reset = false;   // write the demo data again over what is there
};

// What CreateDemoInstallation did with the demo company's data.
enum class DemoData { Written, Kept };

DemoData CreateDemoInstallation(const std::filesystem::path& folder, const DemoInstallationOptions& options = {});

}  // namespace corvane::tools
