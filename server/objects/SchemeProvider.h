// SchemeProvider: "pvdConSave", the saved query schemes of the session's
// user and program once LoadTable has asked for them (fields NCONDITION,
// CREATOR, PROGRAMME, VCONDITION, ActivePage, CREATE_DATE), and the calls
// that change them (InsertConTable, DeleteConTable, ChangeConName). It has
// no apply.
//
// Schemes live in the company database (company::SchemeTable). A call
// reaches only the session's own user and connected program: a user or a
// program in the arguments that is not the session's raises EServerRefusal,
// as does a session without a rights record for its program. Names are
// trimmed, must not be empty, hold no control character and take at most
// 20 bytes of the code page (never cut); a user keeps at most kMaxSchemes
// per program. Those refusals, a taken name and a missing scheme are the
// error text the calls answer ("" on success), in UTF-8.
#pragma once

#include <string>

#include "platform/core/Variant.h"
#include "platform/data/ProviderConnection.h"
#include "server/objects/ServerSession.h"

namespace server {

class SchemeProvider : public platform::IProviderConnection {
 public:
  static constexpr int kMaxSchemes = 200;

  explicit SchemeProvider(ServerSession& session) : session_(session) {}

  // The scheme as InsertConTable receives it (texts in UTF-8).
  struct Scheme {
    std::string name, user, program, text;
    platform::Variant page, replace;  // 0..2; a boolean, "True"/"False" or a number
  };

  // LoadTable: the provider shows the user's schemes of the program from now on.
  std::string Load(const std::string& user, const std::string& program);
  // InsertConTable: a new name is added; a taken one is overwritten (text,
  // page, day) when `replace` holds and refused otherwise. The day of
  // saving is the server's.
  std::string Insert(const Scheme& scheme);
  std::string Delete(const std::string& name, const std::string& user, const std::string& program);
  // ChangeConName: both triples must name the same user and program; a
  // new name that another scheme has is refused; the same name is no change.
  std::string Rename(const std::string& oldName, const std::string& oldUser, const std::string& oldProgram,
                     const std::string& newName, const std::string& newUser, const std::string& newProgram);

  platform::DataPacket OpenProvider(const platform::AnsiString& provider,
                                    const platform::ProviderRequest& request) override;
  platform::DataPacket NextPacket(const platform::AnsiString& provider,
                                  const platform::ProviderRequest& request) override;
  platform::ReconcileAnswer ApplyDelta(const platform::AnsiString& provider, const platform::Delta& delta,
                                       int maxErrors) override;
  int RecordCount(const platform::AnsiString& provider) override { return count_; }

 private:
  // Raises EServerRefusal unless user and program are the session's and
  // the session has a rights record for its program.
  void RequireOwner(const std::string& user, const std::string& program) const;

  ServerSession& session_;
  bool loaded_ = false;
  int count_ = 0;
};

}  // namespace server
