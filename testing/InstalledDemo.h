// The demo installation and its application server in this process, for
// the form tests: kept out of the form tests' translation units, whose
// narrow literals are code page 936 (the server's headers hold UTF-8
// literals).
#pragma once

#include <string>

namespace kv::basetest {

// Creates the demo installation in folder (registry stand-in, client and
// server folders, the seeded SQLite company) and installs its server in
// this process. Raises on failure.
void StartDemoServer(const std::string& folder, int employees);
// Removes the server again and clears the session credential.
void StopDemoServer();
// Logs the demo user in (password = user ID) and makes the session the
// process's credential; false with the server's message when refused.
bool LogInDemoUser(const std::string& user, std::string& message);

}  // namespace kv::basetest
