// The server's call dispatch for a logged-in session on arbitrary input:
// after a real handshake and a connected "MarnoSrv.Class1" on a small demo
// company (SQLite), the first byte of the input picks a member of the
// server object (or, 0xFF, sends the rest as a raw message), the rest is
// decoded as the call's argument array (or taken as one text argument).
// The session answers every call with a result or an error value, or
// closes the connection; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/VarArray.h"
#include "platform/wire/WireCodec.h"
#include "platform/wire/WireServerSession.h"
#include "server/appserver/ServerSetup.h"
#include "server/core/Sessions.h"
#include "server/demo/DemoData.h"
#include "server/objects/Credential.h"
#include "server/storage/OpenStorage.h"

namespace {

using platform::Variant;

constexpr const char* kMembers[] = {
    "Connect",          "SvrData",          "WhatIs",         "GetRecCount",        "SetIsSeq",
    "SetTopRow",        "GetFormat",        "GetBaseLimitedRecs", "LoadTable",      "InsertConTable",
    "DeleteConTable",   "ChangeConName",    "SimpleSql",      "TransactionSQL",     "GetMessageText",
    "CreateService",    "AS_GetRecords",    "AS_GetNextPacket", "AS_ApplyUpdates",  "AS_GetRecordCount",
    "AS_GetProviderNames", "Unknown"};

struct Server {
  Server() {
    folder = std::filesystem::temp_directory_path() / ("corvane-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    server::AppServerOptions options;
    options.storage.engine = storage::Engine::Sqlite;
    options.storage.target = (folder / "corvane.db").string();
    {
      auto db = storage::OpenStorage(options.storage);
      demo::DemoOptions demo;
      demo.employees = 5;
      demo::SeedDemo(*db, demo);
      token = server::LogIn(*db, "clerk", "clerk").token;
    }
    config = server::MakeWireServerConfig(server::MakeServerContext(options));
  }
  ~Server() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  std::string token;
  std::shared_ptr<const platform::WireServerConfig> config;
};

platform::WireCall Call(std::uint64_t request, std::uint64_t object, const char* member, std::vector<Variant> args) {
  platform::WireCall call;
  call.request = request;
  call.object = object;
  call.member = member;
  call.args = std::move(args);
  return call;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Server server;
  static const platform::WireCodec codec(936);
  platform::WireServerSession session(server.config);
  platform::WireHello hello;
  hello.codePage = 936;
  hello.credential = server::SessionCredentialText(server.token);
  if (session.Handle(codec.Encode(hello)).close) std::abort();
  // The first object of the session gets handle 1.
  if (session.Handle(codec.Encode(Call(1, 0, "CreateObject", {Variant("MarnoSrv.Class1")}))).close) std::abort();
  session.Handle(codec.Encode(Call(2, 1, "Connect",
                                   {platform::VarArrayOf({Variant("VORN21"), Variant("clerk"), Variant("DEMO"),
                                                          Variant("demo")})})));
  if (size == 0) return 0;

  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 0xFF) {
    session.Handle(rest);
    return 0;
  }
  std::vector<Variant> args;
  try {
    Variant decoded = codec.DecodeValue(rest);
    if (platform::VarIsArray(decoded) && platform::VarArrayDimCount(decoded) == 1) {
      for (int i = platform::VarArrayLowBound(decoded, 1); i <= platform::VarArrayHighBound(decoded, 1); ++i)
        args.push_back(decoded.GetElement({i}));
    } else {
      args.push_back(decoded);
    }
  } catch (const platform::Exception&) {
    args = {Variant(platform::AnsiString::FromBytes(std::string(rest)))};
  }
  const char* member = kMembers[data[0] % (sizeof kMembers / sizeof kMembers[0])];
  try {
    session.Handle(codec.Encode(Call(3, 1, member, std::move(args))));
  } catch (const platform::Exception&) {
    // An argument the encoder refuses never reaches the server.
  }
  return 0;
}
