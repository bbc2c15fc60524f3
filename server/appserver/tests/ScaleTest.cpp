// Several daemons on one PostgreSQL database behind haproxy, as
// docs/deployment.md describes it, on loopback: two corvane-appserver
// processes and the balancer in front, sessions saving numbered slips
// through it, one daemon killed part-way. The sessions it served reconnect
// with their token through the balancer and go on; in the end every
// acknowledged save is stored whole and the numbers are unique.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/Automation.h"
#include "platform/core/IniFile.h"
#include "testing/TestSupport.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Delta.h"
#include "platform/data/ProviderConnection.h"
#include "platform/data/ReconcileAnswer.h"
#include "platform/wire/TcpWireConnection.h"
#include "platform/wire/WireErrors.h"
#include "server/company/CompanyCatalogue.h"
#include "server/core/SystemData.h"
#include "server/objects/Credential.h"
#include "server/objects/LoginObject.h"
#include "testing/TestStore.h"

namespace server {
namespace {

using platform::AnsiString;
using platform::OleCall;
using platform::Variant;
using platform::VarArrayOf;
using namespace std::chrono_literals;

constexpr const char* kHost = "127.0.0.1";
constexpr int kSessions = 8;
constexpr int kSavesPerSession = 12;
constexpr const char* kEmployee = "E1";
constexpr const char* kDate = "20261213";

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

// A program this test starts; killed (SIGKILL) and reaped when the test
// ends, however it ends. The child dies with the test process too.
class Child {
 public:
  // Runs program with args; its standard output comes through a pipe when
  // captureOutput, else it is the test's.
  Child(const std::string& program, const std::vector<std::string>& args, bool captureOutput) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (captureOutput && ::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      if (captureOutput) ::dup2(fds[1], STDOUT_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (captureOutput) {
      ::close(fds[1]);
      out_ = fds[0];
    }
  }
  ~Child() {
    Kill(SIGKILL);
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }

  // Sends the signal and waits for the end; the wait status, or -1 when
  // it had ended already.
  int Kill(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  // Asks it to stop (SIGTERM) and waits at most `patience` before killing
  // it; the wait status of its end.
  int Stop(std::chrono::milliseconds patience) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (auto waited = 0ms; waited < patience; waited += 50ms) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(50ms);
    }
    return Kill(SIGKILL);
  }

  // True once it has ended (it is reaped then).
  bool Ended() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return pid_ <= 0;
    pid_ = -1;
    return true;
  }

  // The next line of the captured output, waiting at most `patience`;
  // empty at its end.
  std::string ReadLine(std::chrono::milliseconds patience) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
      std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (out_ < 0 || left.count() <= 0) return {};
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[512];
      ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// A port of the address nobody listens on at the moment.
unsigned short FreePort(const char* address) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, address, &a.sin_addr);
  socklen_t size = sizeof a;
  unsigned short port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), size) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(const char* address, unsigned short port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &a.sin_addr);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

std::string Haproxy() {
  for (const char* candidate : {"/usr/sbin/haproxy", "/usr/bin/haproxy", "/usr/local/sbin/haproxy"})
    if (::access(candidate, X_OK) == 0) return candidate;
  return {};
}

// corvane-appserver beside this test's binary.
std::string Daemon() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  auto daemon = self.parent_path() / "corvane-appserver";
  return !ec && ::access(daemon.c_str(), X_OK) == 0 ? daemon.string() : std::string();
}

// The delta of one save: two slips of the employee and date, numbered by
// the server, both carrying the tag in their remark.
platform::Delta SaveOf(const std::vector<platform::FieldMeta>& fields, const std::string& tag) {
  platform::Delta delta;
  delta.fields = fields;
  for (int copy = 0; copy < 2; ++copy) {
    platform::DeltaRow row;
    row.kind = platform::TUpdateKind::ukInsert;
    row.current.assign(fields.size(), platform::Null());
    row.changed.assign(fields.size(), true);
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].type == platform::ftDataSet) {
        row.current[i] = Variant();
        row.changed[i] = false;
        row.nested.emplace_back();
      } else if (fields[i].type == platform::ftString) {
        row.current[i] = "";
      }
    auto set = [&](const char* name, const std::string& value) {
      row.current[static_cast<std::size_t>(platform::FindFieldMeta(fields, name))] = Variant(AnsiString(value.c_str()));
    };
    set("TE001", kEmployee);
    set("TE002", kDate);
    set("TE003", "0000");
    set("TE006", tag);
    delta.rows.push_back(std::move(row));
  }
  return delta;
}

// What the sessions saw.
struct Outcome {
  std::mutex mutex;
  std::map<std::string, std::string> acknowledged;  // tag -> the number the server gave
  std::set<std::string> inDoubt;                    // tags whose connection ended during the save
  std::vector<std::string> failures;
  std::atomic<int> saves{0};
  std::atomic<int> reconnects{0};
  std::atomic<bool> failed{false};

  void Fail(const std::string& what) {
    std::lock_guard lock(mutex);
    failures.push_back(what);
    failed = true;
  }
};

// One login session of a client working through the balancer.
class ClientSession {
 public:
  ClientSession(unsigned short port, std::string token) : port_(port), token_(std::move(token)) {}

  // Opens a connection with the session's token, a connected
  // "MarnoSrv.Class1" with numbering on. Raises what the wire raises.
  void Attach() {
    platform::WireClientOptions options;
    options.host = kHost;
    options.port = port_;
    options.credential = SessionCredentialText(token_);
    options.connectTimeout = 5s;
    connection_ = platform::ConnectWireTcp(options);
    server_ = Variant(connection_->CreateObject("MarnoSrv.Class1"));
    Variant args = VarArrayOf({"SLIP", "clerk", "C01", "HALDEN", true});
    if (OleCall(server_, "Connect", {platform::ByRef(args)}).AsInteger() != 0)
      throw std::runtime_error("Connect refused");
    OleCall(server_, "SetIsSeq", {-1});
    attached_ = true;
    if (fields_.empty()) {
      platform::ProviderRequest request;
      request.params = VarArrayOf({"1=2", ""});
      fields_ = platform::DataPacketFromVariant(
                    OleCall(server_, "AS_GetRecords", {"pvdMain", platform::ToVariant(request)}))
                    .fields;
    }
  }

  // Saves until `count` saves were acknowledged; a connection that ends is
  // replaced through the balancer with the same token.
  void Work(int index, int count, Outcome& outcome) {
    int done = 0;
    for (int attempt = 0; done < count && attempt < count * 4; ++attempt) {
      std::string tag = "s" + std::to_string(index) + "-" + std::to_string(attempt);
      try {
        if (!attached_) Attach();
        auto answer = platform::ReconcileAnswerFromVariant(
            OleCall(server_, "AS_ApplyUpdates", {"pvdMain", platform::ToVariant(SaveOf(fields_, tag)), 0}));
        if (!answer.errors.empty()) {
          std::ostringstream text;
          text << tag << ": " << answer;
          outcome.Fail(text.str());
          return;
        }
        std::string number = OleCall(server_, "WhatIs", {"SEQNO"}).AsString().ToUtf8();
        std::lock_guard lock(outcome.mutex);
        outcome.acknowledged[tag] = number;
        ++done;
        ++outcome.saves;
      } catch (const platform::EWireRefused& e) {
        outcome.Fail(tag + ": the token was refused: " + e.Message().ToUtf8());
        return;
      } catch (const platform::EWireError&) {
        {
          std::lock_guard lock(outcome.mutex);
          outcome.inDoubt.insert(tag);
        }
        Drop();
        if (!Reconnect()) {
          outcome.Fail(tag + ": no connection through the balancer again");
          return;
        }
        ++outcome.reconnects;
      } catch (const std::exception& e) {
        outcome.Fail(tag + ": " + e.what());
        return;
      }
    }
    if (done < count) outcome.Fail("session " + std::to_string(index) + " acknowledged only " + std::to_string(done));
  }

  void Close() {
    if (connection_) connection_->Close();
    Drop();
  }

 private:
  // The balancer takes the dead daemon out after a failed check; until
  // then a connection may still be refused.
  bool Reconnect() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      try {
        Attach();
        return true;
      } catch (const platform::EWireRefused&) {
        return false;
      } catch (const platform::EWireError&) {
        Drop();
        std::this_thread::sleep_for(100ms);
      }
    }
    return false;
  }

  void Drop() {
    attached_ = false;
    server_ = Variant();
    connection_.reset();
  }

  unsigned short port_;
  std::string token_;
  bool attached_ = false;
  std::shared_ptr<platform::WireConnection> connection_;
  Variant server_;
  std::vector<platform::FieldMeta> fields_;
};

TEST(ScaleOut, SessionsOutliveADaemonBehindTheBalancer) {
  auto store = storage::testing::TestStore::Create(storage::Engine::Postgres);
  if (!store) {
    if (InCi()) FAIL() << "CORVANE_PG_URL is not set: the daemons need a shared PostgreSQL database";
    GTEST_SKIP() << "CORVANE_PG_URL is not set; start a cluster with scripts/pg-test-cluster.sh";
  }
  std::string haproxy = Haproxy();
  if (haproxy.empty()) {
    if (InCi()) FAIL() << "haproxy is not installed (scripts/deps.sh installs it)";
    GTEST_SKIP() << "haproxy is not installed; scripts/deps.sh installs it";
  }
  std::string daemon = Daemon();
  ASSERT_FALSE(daemon.empty()) << "corvane-appserver is not built beside the test";

  // The installation: one company, a clerk, the slip program numbering TE003.
  auto db = store->Open();
  CreateSystemSchema(*db);
  db->CreateCompany("halden");
  db->ApplySchema(company::CompanyCatalogue(), "halden");
  AddCompany(*db, "C01", "halden", "Halden");
  AddUser(*db, "clerk", "pw1", "Clerk", "G01");
  GrantCompany(*db, "clerk", "halden");
  StoreProgram(*db, "SLIP", "Slips", {"M11_TABLE=PALTE", "M11_KEY=TE001,TE002,TE003", "MAX_RECORD=10"});
  StoreRights(*db, "clerk", "SLIP", {"0,0,N,YYYYYYYYYYYY,YYYYYYY,YYYYYYY", "", "'G01'", ""});

  // Two daemons, each with its CorvaneS.ini, on ports of their choosing.
  platform::testing::TempFolder folder;
  std::vector<std::unique_ptr<Child>> daemons;
  std::vector<unsigned short> ports;
  for (int i = 0; i < 2; ++i) {
    std::string ini = folder.File(("CorvaneS" + std::to_string(i) + ".ini").c_str());
    platform::TIniFile file(AnsiString::FromUtf8(ini));
    file.WriteString("DBE Setting", "MainDBType", "POSTGRESQL");
    file.WriteString("DBE Setting", "MainDBName", AnsiString::FromUtf8(store->Config().target));
    file.WriteString("DBPasswordCtrl", "ListenAddress", kHost);
    file.WriteString("DBPasswordCtrl", "ServerPort", "0");
    file.WriteString("DBPasswordCtrl", "Workers", "4");
    // The balancer names each client in a PROXY line (send-proxy below).
    file.WriteString("DBPasswordCtrl", "TrustedProxies", kHost);
    daemons.push_back(std::make_unique<Child>(daemon, std::vector<std::string>{"--config", ini}, true));
    ASSERT_TRUE(daemons.back()->Started());
    std::string line = daemons.back()->ReadLine(60s);
    std::size_t at = line.rfind(std::string(kHost) + ":");
    ASSERT_NE(at, std::string::npos) << "daemon " << i << " did not start: \"" << line << "\"";
    ports.push_back(static_cast<unsigned short>(std::stoi(line.substr(at + std::strlen(kHost) + 1))));
  }

  // The balancer, configured as the deployment document shows. The port
  // was free a moment ago; another program may take it first, so a few tries.
  unsigned short front = 0;
  std::unique_ptr<Child> balancer;
  for (int attempt = 0; attempt < 3 && !balancer; ++attempt) {
    front = FreePort(kHost);
    ASSERT_NE(front, 0);
    std::string cfg = folder.File("haproxy.cfg");
    {
      std::ofstream out(cfg);
      out << "global\n  maxconn 256\n"
          << "defaults\n  mode tcp\n  timeout connect 2s\n  timeout client 35m\n  timeout server 35m\n"
          << "  timeout check 1s\n  retries 3\n  option redispatch 1\n"
          << "frontend corvane\n  bind " << kHost << ":" << front << "\n  default_backend appservers\n"
          << "backend appservers\n  balance leastconn\n"
          << "  default-server inter 200ms fall 1 rise 2\n";
      for (int i = 0; i < 2; ++i)
        out << "  server app" << i << " " << kHost << ":" << ports[i] << " send-proxy check\n";
    }
    balancer = std::make_unique<Child>(haproxy, std::vector<std::string>{"-db", "-f", cfg}, false);
    ASSERT_TRUE(balancer->Started());
    bool up = false;
    for (int i = 0; i < 100 && !up && !balancer->Ended(); ++i) {
      up = Accepts(kHost, front);
      if (!up) std::this_thread::sleep_for(50ms);
    }
    if (!up) balancer.reset();
  }
  ASSERT_TRUE(balancer) << "haproxy does not accept on " << kHost;

  // Each session logs in over the wire through the balancer; the session
  // connections are opened one after another so that both daemons serve some.
  std::vector<std::unique_ptr<ClientSession>> sessions;
  for (int i = 0; i < kSessions; ++i) {
    platform::WireClientOptions options;
    options.host = kHost;
    options.port = front;
    options.credential = LoginCredentialText("clerk");
    auto login = platform::ConnectWireTcp(options);
    std::string token = LogInOverWire(Variant(login->CreateObject("Corvane.Login")), "pw1");
    login->Close();
    sessions.push_back(std::make_unique<ClientSession>(front, token));
  }
  for (auto& s : sessions) ASSERT_NO_THROW(s->Attach());

  Outcome outcome;
  std::vector<std::thread> threads;
  for (int i = 0; i < kSessions; ++i)
    threads.emplace_back([&, i] { sessions[static_cast<std::size_t>(i)]->Work(i, kSavesPerSession, outcome); });
  // Part-way, the first daemon dies without a word.
  for (int i = 0; i < 1200 && outcome.saves < kSessions * kSavesPerSession / 3 && !outcome.failed; ++i)
    std::this_thread::sleep_for(50ms);
  int killedAfter = outcome.saves;
  daemons[0]->Kill(SIGKILL);
  for (auto& t : threads) t.join();
  for (auto& s : sessions) s->Close();

  for (const std::string& f : outcome.failures) ADD_FAILURE() << f;
  EXPECT_LT(killedAfter, kSessions * kSavesPerSession) << "the daemon was killed after the work was done";
  EXPECT_GT(outcome.reconnects, 0) << "no session was served by the killed daemon";
  EXPECT_EQ(outcome.acknowledged.size(), static_cast<std::size_t>(kSessions * kSavesPerSession));

  // What is stored: each save whole or not at all, every acknowledged one.
  db->UseCompany("halden");
  auto rows = db->Execute("SELECT TE006, TE003, CREATOR FROM PALTE WHERE TE001 = ? AND TE002 = ?", {kEmployee, kDate});
  std::map<std::string, std::vector<std::string>> byTag;
  std::vector<int> numbers;
  for (const auto& row : rows.rows) {
    byTag[row[0].AsText()].push_back(row[1].AsText());
    const std::string& number = row[1].AsText();
    EXPECT_TRUE(number.size() == 4 && std::all_of(number.begin(), number.end(), ::isdigit)) << number;
    numbers.push_back(std::atoi(number.c_str()));
    EXPECT_EQ(row[2].AsText(), "clerk");
  }
  for (const auto& [tag, number] : outcome.acknowledged) {
    auto found = byTag.find(tag);
    ASSERT_NE(found, byTag.end()) << "acknowledged save " << tag << " is lost";
    EXPECT_EQ(found->second.size(), 2u) << tag;
    EXPECT_NE(std::find(found->second.begin(), found->second.end(), number), found->second.end())
        << tag << " was told " << number;
  }
  for (const auto& [tag, stored] : byTag) {
    bool known = outcome.acknowledged.count(tag) || outcome.inDoubt.count(tag);
    EXPECT_TRUE(known) << "a save nobody made: " << tag;
    EXPECT_EQ(stored.size(), 2u) << "half of save " << tag;
  }
  // The numbers of both daemons together: each once, none skipped.
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], static_cast<int>(i) + 1);
  std::set<std::string> told;
  for (const auto& [tag, number] : outcome.acknowledged) EXPECT_TRUE(told.insert(number).second) << number;

  // The surviving daemon stops cleanly.
  int status = daemons[1]->Stop(30s);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

}  // namespace
}  // namespace server
