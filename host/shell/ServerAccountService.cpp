/*
 * Connects the host to its application server and keeps the user's session there. The constructor
 * takes the address and port from the client configuration. LogIn proves the password under a
 * login credential, then opens a session connection under the credential made from the answered
 * token, checks the company against the ones granted, and keeps user, company and database.
 * Session, Server, ProgramConnection and ObjectConnection build on that state and throw while
 * nobody is logged in; Server also needs a program code, which Programs records. LogOut drops
 * every connection and forgets all that state, and LogIn calls it first.
 */
#include "host/shell/ServerAccountService.h"

#include "host/shell/HostTexts.h"
#include "platform/core/Automation.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/Installation.h"
#include "platform/data/SocketConnection.h"
#include "platform/wire/SessionCredential.h"
#include "platform/wire/WireErrors.h"
#include "server/objects/Credential.h"
#include "server/objects/LoginObject.h"

namespace host {

using platform::AnsiString;
using platform::Variant;

namespace {

// Element index of a one-dimensional array, or an empty Variant when the value is no array or the
// index lies outside its bounds, so a short or missing row reads as empty instead of raising.
Variant ElementOr(const Variant& array, int index) {
  if (!platform::VarIsArray(array)) return Variant();
  if (index < platform::VarArrayLowBound(array, 1) || index > platform::VarArrayHighBound(array, 1)) return Variant();
  return array[index];
}

// Address, port and object name are all set before SetConnected(true), which comes last.
std::unique_ptr<platform::TSocketConnection> Connect(const AnsiString& address, int port, const char* serverName) {
  auto connection = std::make_unique<platform::TSocketConnection>(nullptr);
  connection->SetAddress(address);
  connection->SetPort(port);
  connection->SetServerName(serverName);
  connection->SetConnected(true);
  return connection;
}

// Sets the process's credential for the life of a scope, then restores
// the one before.
class TCredentialScope {
 public:
  // Reads the current credential before replacing it, so the destructor can put it back even when
  // the scope is left by an exception.
  explicit TCredentialScope(const std::string& credential) : before_(platform::SessionCredential()) {
    platform::SetSessionCredential(credential);
  }
  ~TCredentialScope() { platform::SetSessionCredential(before_); }
  TCredentialScope(const TCredentialScope&) = delete;
  TCredentialScope& operator=(const TCredentialScope&) = delete;

 private:
  std::string before_;
};

}  // namespace

TServerAccountService::TServerAccountService() : address_(platform::kInProcessAddress) {
  const AnsiString file = platform::ClientIniFileName();
  // Without a client configuration file the in-process address and the member's default port stay.
  if (file.IsEmpty()) return;
  platform::TIniFile ini(file);
  // The key may hold several hosts separated by semicolons; a missing key gives the in-process
  // address.
  AnsiString hosts = platform::Trim(ini.ReadString("Server Information", "ComputerName", platform::kInProcessAddress));
  // The first host of the list.
  std::size_t semicolon = hosts.Pos(";");
  // Pos is 1-based and 0 when absent: for "hostA; hostB" it is 6, and SubString(1, 5) keeps
  // "hostA".
  if (semicolon > 0) hosts = platform::Trim(hosts.SubString(1, semicolon - 1));
  // A list that begins with a semicolon leaves an empty first host, and the in-process address
  // from the initializer then stays.
  if (!hosts.IsEmpty()) address_ = hosts;
  port_ = ini.ReadInteger("Server Information", "ServerPort", 211);
}

TServerAccountService::~TServerAccountService() = default;

TLoginResult TServerAccountService::LogIn(const AnsiString& user, const AnsiString& company,
                                          const AnsiString& password) {
  // Ends any earlier session first, so a failed login leaves nobody logged in and no connection
  // from before.
  LogOut();
  TLoginResult result;
  std::string token;
  {
    // The login connection lives only inside this block: it is freed and the earlier credential
    // restored before the session credential is set.
    TCredentialScope scope(server::LoginCredentialText(user.Bytes()));
    // A connection that cannot be made raises: the server cannot be reached.
    auto login = Connect(address_, port_, "Corvane.Login");
    try {
      // The token answered here is what the session credential is made from.
      token = server::LogInOverWire(login->AppServer(), password.Bytes());
    } catch (const platform::EWireFault& refused) {
      // The server's one refusal of a user code or password is told in
      // the user's language; anything else as the server says it.
      result.Message = refused.Message() == AnsiString(server::kLoginRefused)
                           ? HostText("The user code or the password is not correct.")
                           : refused.Message();
      // Nothing is kept on a refusal: LogOut already cleared the state, and the login connection
      // ends with the block.
      return result;
    }
  }
  const std::string credential = server::SessionCredentialText(token);
  TCredentialScope scope(credential);
  // This connection presents the session credential; its object answers the company list here and
  // the programs later.
  session_ = Connect(address_, port_, "Corvane.Session");
  Variant me = session_->AppServer();
  Variant companies = platform::OleCall(me, "Companies");
  // The server knows a company by its code as stored: the code typed is
  // taken in that spelling (an exact match first, else the one granted
  // code that differs only in ASCII case), so the programs are given the
  // code the server matches.
  const AnsiString typed = platform::Trim(company);
  const AnsiString wanted = platform::UpperCase(typed);
  // exact is the index of a code equal to the trimmed input; folded is the last index equal only
  // after upper-casing, and foldedCount counts those.
  int exact = -1, folded = -1, foldedCount = 0;
  if (platform::VarIsArray(companies)) {
    for (int i = platform::VarArrayLowBound(companies, 1); i <= platform::VarArrayHighBound(companies, 1); ++i) {
      const AnsiString code = platform::Trim(platform::VarToStr(ElementOr(companies[i], 0)));
      if (code == typed) exact = i;
      else if (platform::UpperCase(code) == wanted) folded = i, ++foldedCount;
    }
  }
  // An exact match wins; a case-only match is taken only when it is the sole one: typed "ab" with
  // "AB" granted picks AB, but with both "AB" and "Ab" granted nothing is chosen and the login is
  // refused.
  const int chosen = exact >= 0 ? exact : (foldedCount == 1 ? folded : -1);
  if (chosen >= 0) {
    Variant row = companies[chosen];
    result.Ok = true;
    // The company code is kept as the server spells it, not as typed.
    company_ = platform::Trim(platform::VarToStr(ElementOr(row, 0)));
    database_ = platform::VarToStr(ElementOr(row, 1));
  }
  // No granted company matched: the server session is ended and dropped, so the refused login
  // leaves no open session.
  if (!result.Ok) {
    try {
      platform::OleCall(me, "LogOut");
    } catch (const std::exception&) {
      // The session ends with the server anyway.
    }
    session_.reset();
    result.Message = HostText("The user %s may not use the company %s (or there is no such company).",
                              {user, platform::Trim(company)});
    return result;
  }
  result.Credential = credential;
  result.Database = database_;
  result.CompanyID = company_;
  // The display name is element 1 of the server's user record; when it is empty the typed user
  // code is used.
  result.UserName = platform::VarToStr(ElementOr(platform::OleCall(me, "User"), 1));
  if (result.UserName.IsEmpty()) result.UserName = user;
  // user_ is set only on success, and it is what Session, ProgramConnection and ObjectConnection
  // test.
  user_ = user;
  return result;
}

void TServerAccountService::LogOut() {
  // Program and service connections go first; the server is told of the logout only while the
  // session is still connected.
  server_.reset();
  programServers_.clear();
  if (session_) {
    try {
      if (session_->Connected()) platform::OleCall(session_->AppServer(), "LogOut");
    } catch (const std::exception&) {
      // The server may be gone already; the session is forgotten anyway.
    }
  }
  session_.reset();
  user_ = AnsiString();
  company_ = AnsiString();
  database_ = AnsiString();
  program_ = AnsiString();
}

// Returns the session's server object, reconnecting when the connection was dropped; reconnecting
// needs a logged-in user.
Variant TServerAccountService::Session() {
  if (!session_ || !session_->Connected()) {
    if (user_.IsEmpty()) throw platform::Exception("Nobody is logged in.");
    session_ = Connect(address_, port_, "Corvane.Session");
  }
  return session_->AppServer();
}

Variant TServerAccountService::Server() {
  if (server_ && server_->Connected()) return server_->AppServer();
  // program_ stays empty until Programs has found a program; calling it here fills it from the
  // first menu entry.
  if (program_.IsEmpty()) Programs();
  if (program_.IsEmpty()) throw platform::Exception("The user has no program to bind the services to.");
  auto connection = Connect(address_, port_, "MarnoSrv.Class1");
  // The bind array is [program, user, company, database, true], handed to Connect by reference.
  Variant args = platform::VarArrayOf({Variant(program_), Variant(user_), Variant(company_), Variant(database_), Variant(true)});
  platform::OleCall(connection->AppServer(), "Connect", {platform::ByRef(args)});
  // Stored only after Connect returned, so a bind that raises leaves server_ as it was.
  server_ = std::move(connection);
  return server_->AppServer();
}

// Gives the caller its own connection, bound like the services' one but to the given program; the
// caller owns it.
std::unique_ptr<platform::TSocketConnection> TServerAccountService::ProgramConnection(const AnsiString& program) {
  if (user_.IsEmpty()) throw platform::Exception("Nobody is logged in.");
  auto connection = Connect(address_, port_, "MarnoSrv.Class1");
  Variant args = platform::VarArrayOf({Variant(program), Variant(user_), Variant(company_), Variant(database_), Variant(true)});
  platform::OleCall(connection->AppServer(), "Connect", {platform::ByRef(args)});
  return connection;
}

// Any server object by name, without a bind; only the logged-in check guards it.
std::unique_ptr<platform::TSocketConnection> TServerAccountService::ObjectConnection(const AnsiString& serverName) {
  if (user_.IsEmpty()) throw platform::Exception("Nobody is logged in.");
  return Connect(address_, port_, serverName.c_str());
}

std::vector<TProgramEntry> TServerAccountService::Programs() {
  // [[code, name, rights mask], ...]
  Variant list = platform::OleCall(Session(), "Programs");
  std::vector<TProgramEntry> programs;
  if (!platform::VarIsArray(list)) return programs;
  // Each row is read by position: missing columns come back empty through ElementOr, and rows with
  // an empty code are dropped.
  for (int i = platform::VarArrayLowBound(list, 1); i <= platform::VarArrayHighBound(list, 1); ++i) {
    Variant row = list[i];
    TProgramEntry entry;
    entry.Code = platform::VarToStr(ElementOr(row, 0));
    entry.Name = platform::VarToStr(ElementOr(row, 1));
    entry.Rights = ElementOr(row, 2).AsInteger();
    if (!entry.Code.IsEmpty()) programs.push_back(entry);
  }
  // Remembers the first program for the services' connection that Server binds.
  if (!programs.empty()) program_ = programs.front().Code;
  return programs;
}

// Opens a fresh connection for each text and asks for "type/code"; any failure gives an empty
// text.
AnsiString TServerAccountService::MessageText(const AnsiString& type, const AnsiString& code) {
  try {
    auto messages = Connect(address_, port_, "Corvane.Messages");
    return platform::VarToStr(platform::OleCall(messages->AppServer(), "Text", {Variant(type + "/" + code)}));
  } catch (const std::exception&) {
    return AnsiString();
  }
}

Variant TServerAccountService::ProgramServiceObject(const AnsiString& name, const AnsiString& program) {
  try {
    // One cached connection per program, keyed by the upper-cased code so "ab" and "AB" share it;
    // operator[] makes an empty slot on first use.
    std::unique_ptr<platform::TSocketConnection>& connection = programServers_[platform::UpperCase(program).Bytes()];
    // An empty or dropped slot is reconnected; if that raises, the slot stays empty and the next
    // call tries again.
    if (!connection || !connection->Connected()) connection = ProgramConnection(program);
    // Service names are asked for with the "Com_" prefix; any failure gives an empty Variant.
    return platform::OleCall(connection->AppServer(), "CreateService", {Variant("Com_" + name)});
  } catch (const std::exception&) {
    return Variant();
  }
}

Variant TServerAccountService::ServiceObject(const AnsiString& name) {
  try {
    // Server may connect and bind first; any failure, nobody logged in included, gives an empty
    // Variant.
    return platform::OleCall(Server(), "CreateService", {Variant("Com_" + name)});
  } catch (const std::exception&) {
    return Variant();
  }
}

}  // namespace host
