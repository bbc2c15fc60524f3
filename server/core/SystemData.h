// SystemData: writing the system database (installation and demo data).
//
// All texts are UTF-8, as the storage holds them. Every function writes
// through parameterised statements and replaces an existing record of the
// same key, so an installation can be written again over itself.
// Failures of the storage raise storage::EStorageError; a value that does
// not fit (an identifier too long, an empty user) raises
// server::ESystemDataError.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "server/storage/Connection.h"

namespace server {

class ESystemDataError : public platform::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ESystemDataError"; }
};

// Creates or upgrades the system tables (SystemCatalogue).
void CreateSystemSchema(storage::Connection& db);

// A company: the code the module sends as CompanyID and its database name
// (a plain identifier, see storage::Connection::IsValidCompanyName).
void AddCompany(storage::Connection& db, std::string_view companyId, std::string_view database,
                std::string_view companyName);

// A user with a password (stored as a salted hash) and a group
// (USER_GROUP of the user information).
void AddUser(storage::Connection& db, std::string_view userId, std::string_view password, std::string_view userName,
             std::string_view userGroup);
// Sets a new password.
void SetPassword(storage::Connection& db, std::string_view userId, std::string_view password);

// Lets the user use the company database.
void GrantCompany(storage::Connection& db, std::string_view userId, std::string_view database);

// A user's rights record for a program: the user information lines
// POWER_DATA, EX_POWER, GROUP_LIST and BaseLimited that SvrData sends.
struct ProgramRights {
  std::string powerData;
  std::string exPower;
  std::string groupList;
  std::string baseLimited;
};
void StoreRights(storage::Connection& db, std::string_view userId, std::string_view program,
                 const ProgramRights& rights);

// POWER_DATA is comma-separated fields numbered from 0: field 2 "Y" makes
// edit and delete depend on the stored row's creator, field 3 holds the
// user's own program rights by 1-based character (1 query, 2 edit, 3
// delete, 4 confirm, 5 cancel confirmation, 6 print, 9 add, 10 sending for
// sign-off, 12 void), fields 4 and 5 the same on rows created by members of
// the user's groups and by anyone else. True when character `position` of
// `field` is "Y" or "y"; an absent field or character grants nothing.
bool PowerDataGrants(std::string_view powerData, int field, int position);

// Positions among the user's own program rights: sending for sign-off and
// voiding.
inline constexpr int kSignOffRight = 10;
inline constexpr int kVoidRight = 12;

// The right at a position of the rights fields on a stored row created by
// `creator` of group `group`. Without record-level rights (field 2) the
// user's own rights (field 3) decide; with them, a row without a creator
// or of the user takes field 3, a row whose group the user's GROUP_LIST
// holds as 'group' or "group" field 4, any other row field 5. Fields 4 and
// 5 are shorter: their character 7 is the void right (12 of field 3).
bool GrantsOnRow(const ProgramRights& rights, std::string_view userId, int position, std::string_view creator,
                 std::string_view group);

// A program definition: its code, name and settings text, one
// "NAME=VALUE" line per element (M11_TABLE, M11_KEY, M11_SELECT, D11_TABLE,
// D11_KEY, D11_SELECT, MAX_RECORD, ...), kept in order.
void StoreProgram(storage::Connection& db, std::string_view program, std::string_view programName,
                  const std::vector<std::string>& settingLines);

// Coded message texts: code "E/000001" (kind, "/", number) and its text,
// with placeholders as the caller passes arguments.
void StoreMessage(storage::Connection& db, std::string_view code, std::string_view text);
void StoreMessages(storage::Connection& db, const std::vector<std::pair<std::string, std::string>>& messages);

// A settings document (GetFormat) of a company and program.
void StoreFormat(storage::Connection& db, std::string_view companyId, std::string_view program,
                 std::string_view xml);

}  // namespace server
