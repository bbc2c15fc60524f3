// IAccountService: what the host asks of the application server for its
// own login: the login itself, the programs the user may run with their
// rights, the server's message texts and the service objects of the
// host's connection.
//
// The host holds one implementation for the process; a login that
// succeeds sets the process-wide session credential, which every
// connection presents afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/AnsiString.h"
#include "platform/core/Variant.h"
#include "platform/data/SocketConnection.h"

namespace host {

struct TLoginResult {
  bool Ok = false;
  platform::AnsiString Message;   // for the user, when refused
  std::string Credential;         // the session credential, when accepted
  platform::AnsiString UserName;  // display name of the user
  platform::AnsiString Database;  // the company's database
  // The company code as the server spells it (what the programs are
  // given); empty from a service that does not say.
  platform::AnsiString CompanyID;
};

// One program of the user's menu: its code, name and rights mask
// (platform/component/ProgramController.h bits).
struct TProgramEntry {
  platform::AnsiString Code;
  platform::AnsiString Name;
  int Rights = 0;
};

class IAccountService {
 public:
  virtual ~IAccountService() = default;
  // Checks the user's password for the company.
  virtual TLoginResult LogIn(const platform::AnsiString& user, const platform::AnsiString& company,
                             const platform::AnsiString& password) = 0;
  virtual void LogOut() = 0;
  // The programs the logged-in user may run, in menu order. Raises when
  // the rights cannot be read.
  virtual std::vector<TProgramEntry> Programs() = 0;
  // The server's text of a coded message (type letter, six-digit code);
  // empty when it has none.
  virtual platform::AnsiString MessageText(const platform::AnsiString& type, const platform::AnsiString& code) = 0;
  // A service object of the host's connection: "Validator" or "Counter";
  // Empty when the server offers none.
  virtual platform::Variant ServiceObject(const platform::AnsiString& name) = 0;
  // The same service on a connection bound to the program, so that the
  // server applies that program's rights to what the program asks of it
  // (a sign-off job is sent for the connection's program only). A service
  // without such connections answers its ServiceObject.
  virtual platform::Variant ProgramServiceObject(const platform::AnsiString& name, const platform::AnsiString& program) {
    (void)program;
    return ServiceObject(name);
  }
  // A connection of the logged-in user bound to the program (its data
  // provider, its settings, the company's queries), as the program's own
  // data module has one; null when the service has no server to ask.
  // Raises when the server refuses the program.
  virtual std::unique_ptr<platform::TSocketConnection> ProgramConnection(const platform::AnsiString& program) {
    (void)program;
    return nullptr;
  }
  // A connection of the logged-in user to one of the server's objects
  // (e.g. "SignOff.Inbox"); null when the service has no server to ask.
  virtual std::unique_ptr<platform::TSocketConnection> ObjectConnection(const platform::AnsiString& serverName) {
    (void)serverName;
    return nullptr;
  }
};

}  // namespace host
