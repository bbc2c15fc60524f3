// The personnel change slip as a clerk uses it: the program module
// Vorn21C.so loaded with dlopen and driven through its controller, as the
// host does, against the demo server (a SQLite company of the demo's 300
// employees and their slips) in this process and over TCP:
//
//  - the open: from GetController and Open (with SetAction and
//    SetVisible) to the form shown, its snapshot handed to the renderer and
//    the first packet of slips in the main data set; the counters give the
//    phases (Open, SetAction, SetVisible, the message-loop round after it);
//  - the save: F12 on a department-change slip entered with the keyboard
//    (employee, change date, change item, department, each left with Enter);
//    the time from the key to the form back in insert state for the next
//    slip (the form keeps adding). The entry itself is reported as the
//    counter "entry_ms".
//
// Each both in-process (CorvaneC.ini names 127.0.0.1, the data module's
// connection then reaches the server without a socket) and over TCP (the
// demo server listens on 127.0.0.2; CorvaneC.ini names that address and
// the server's port, which the data module's connection reads as the host
// configured it).
//
// Baselines of the same run, through a bare TSocketConnection to the same
// endpoint:
//  - the same first packet: AS_GetRecords on pvdMain with the request the
//    form sent (its provider parameters, command text and packet size), on
//    an open connection ("packet"), and with the connection, the
//    handshake and the program's Connect in front of it ("bare open");
//  - the same one-row delta: the slip the form stored, read back through
//    the provider and sent again with another change date, as one
//    AS_ApplyUpdates on pvdMain.
//
// The ratios printed at the end are of the medians. Every saved slip is
// checked in the table afterwards and removed, so that every open sees the
// demo's table.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/DemoServer.h"
#include "testing/TestRenderer.h"
#include "platform/core/Automation.h"
#include "platform/core/DispatchTable.h"
#include "platform/core/DynLib.h"
#include "platform/component/ProgramController.h"
#include "testing/TestSupport.h"
#include "platform/core/VarArray.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Delta.h"
#include "platform/data/Field.h"
#include "platform/data/ProviderConnection.h"
#include "platform/data/ReconcileAnswer.h"
#include "platform/data/SocketConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DataModule.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/Render.h"
#include "platform/wire/InProcessServer.h"
#include "platform/wire/SessionCredential.h"
#include "server/storage/OpenStorage.h"

#ifndef SLIP_MODULE
#error "SLIP_MODULE names the built Vorn21C.so"
#endif

namespace {

using platform::AnsiString;
using platform::Variant;
using platform::VarArrayOf;
using platform::Word;
using platform::rendertest::TTestRenderer;
using Clock = std::chrono::steady_clock;

constexpr int kEmployees = 300;  // the demo's default
constexpr const char* kUser = "admin";
constexpr const char* kProgram = "VORN21";
constexpr const char* kTcpAddress = "127.0.0.2";
using platform::VK_F5;
using platform::VK_F12;
// The saved slips are dated from here on, one day each; the demo's are
// all earlier.
constexpr const char* kFirstBenchDate = "20300101";

enum Transport { kInProcess = 0, kTcp = 1 };
const char* const kTransportName[] = {"in-process", "tcp"};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// --- the host's side ------------------------------------------------------------

// The host's look-up service; the open and the save ask nothing of it.
class TLookupService : public platform::Dispatchable<TLookupService> {
 public:
  static const platform::DispatchTable<TLookupService>& AutomationMembers() {
    static const auto table = platform::DispatchTable<TLookupService>("F2Window");
    return table;
  }
};

// The host's manager: interface version, message texts and the company
// services of the host's own server connection, to the endpoint the
// client configuration names (opened once, as the host's login does).
class TManager : public platform::Dispatchable<TManager> {
 public:
  TManager(AnsiString address, int port) : address_(std::move(address)), port_(port) {}
  static const platform::DispatchTable<TManager>& AutomationMembers() {
    static const auto table = platform::DispatchTable<TManager>("HaldenWorkCenter.Manager")
                                  .Method("DependencyVersion", &TManager::DependencyVersion)
                                  .Method("Connect", &TManager::Connect)
                                  .Method("GetMessage", &TManager::GetMessage)
                                  .Method("Com_Validator", &TManager::Com_Validator)
                                  .Method("Com_F2Window", &TManager::Com_F2Window)
                                  .Method("Com_Counter", &TManager::Com_Counter);
    return table;
  }
  int DependencyVersion() { return platform::kControllerInterfaceVersion; }
  bool Connect() { return true; }
  AnsiString GetMessage(const AnsiString& type, const AnsiString& code) {
    if (!messages_) messages_ = Open("Corvane.Messages");
    AnsiString kind = platform::UpperCase(type) == "T" ? AnsiString("E") : platform::UpperCase(type);
    return platform::VarToStr(platform::OleCall(messages_->AppServer(), "Text", {Variant(kind + "/" + code)}));
  }
  Variant Com_Validator() { return Service("Com_Validator"); }
  Variant Com_Counter() { return Service("Com_Counter"); }
  Variant Com_F2Window() { return Variant(std::static_pointer_cast<platform::AutoObject>(lookups_)); }

 private:
  std::unique_ptr<platform::TSocketConnection> Open(const char* serverName) {
    auto c = std::make_unique<platform::TSocketConnection>(nullptr);
    c->SetAddress(address_);
    if (port_) c->SetPort(port_);
    c->SetServerName(serverName);
    c->SetConnected(true);
    return c;
  }
  Variant Service(const char* name) {
    if (!server_) {
      server_ = Open("MarnoSrv.Class1");
      Variant args = VarArrayOf({Variant(kProgram), Variant(kUser), Variant("DEMO"), Variant("demo"), Variant(true)});
      platform::OleCall(server_->AppServer(), "Connect", {platform::ByRef(args)});
    }
    return platform::OleCall(server_->AppServer(), "CreateService", {Variant(AnsiString(name))});
  }
  AnsiString address_;
  int port_ = 0;
  std::shared_ptr<TLookupService> lookups_ = std::make_shared<TLookupService>();
  std::unique_ptr<platform::TSocketConnection> messages_;
  std::unique_ptr<platform::TSocketConnection> server_;
};

// The renderer: what the host hands over is counted, not kept (a browser
// session would encode and send it; that part is not measured here).
// Input goes through TTestRenderer's helpers.
class TBenchRenderer : public TTestRenderer {
 public:
  void OnFormShown(const platform::FormSnapshot& snapshot) override { ++Snapshots; }
  void OnChanges(const platform::ChangeSet& changes) override { ++ChangeSets; }
  long Snapshots = 0, ChangeSets = 0;
};

// --- the server calls, counted -------------------------------------------------------

// The calls the server objects of this process answer, by class and member,
// and the objects the sessions create (one per connection).
struct CallCount {
  std::map<std::string, int> calls;
  int connections = 0;
  int Total() const {
    int n = 0;
    for (const auto& [name, count] : calls) n += count;
    return n;
  }
};
CallCount& Counted() {
  static CallCount count;
  return count;
}

// A server object that counts the calls it answers; the objects it hands
// out count theirs as well.
class TCountedObject : public platform::AutoObject {
 public:
  explicit TCountedObject(platform::AutoObjectPtr inner) : inner_(std::move(inner)) {}
  static Variant Wrap(Variant v) {
    if (platform::VarIsDispatch(v) && !std::dynamic_pointer_cast<TCountedObject>(v.AsDispatch()))
      return Variant(platform::AutoObjectPtr(std::make_shared<TCountedObject>(v.AsDispatch())));
    return v;
  }
  Variant Invoke(std::string_view name, platform::InvokeKind kind, std::span<Variant> args) override {
    ++Counted().calls[inner_->AutoClassName().ToUtf8() + "." + std::string(name)];
    for (Variant& a : args)
      if (platform::VarIsDispatch(a))
        if (auto counted = std::dynamic_pointer_cast<TCountedObject>(a.AsDispatch())) a = Variant(counted->inner_);
    return Wrap(inner_->Invoke(name, kind, args));
  }
  AnsiString AutoClassName() const override { return inner_->AutoClassName(); }

 private:
  platform::AutoObjectPtr inner_;
};

// Counts the calls of the in-process server while it lives.
class TCountingServer {
 public:
  TCountingServer() : original_(platform::InProcessServer()) {
    auto counting = std::make_shared<platform::WireServerConfig>(*original_);
    for (auto& c : counting->classes)
      c.create = [create = c.create](const platform::WireSessionContext& context) {
        ++Counted().connections;
        return platform::AutoObjectPtr(std::make_shared<TCountedObject>(create(context)));
      };
    platform::SetInProcessServer(counting);
  }
  ~TCountingServer() { platform::SetInProcessServer(original_); }

 private:
  std::shared_ptr<const platform::WireServerConfig> original_;
};

std::string Describe(const CallCount& c) {
  std::string text = std::to_string(c.Total()) + " calls on " + std::to_string(c.connections) + " new connection(s):";
  for (const auto& [name, count] : c.calls) text += " " + name + (count > 1 ? " x" + std::to_string(count) : "");
  return text;
}

// What the whole run shares.
struct Bench {
  platform::testing::TempFolder folder;  // registry stand-in, client folder, the company's files
  std::unique_ptr<kv::testing::TDemoServer> server;
  int port = 0;
  platform::TGetControllerProc getController = nullptr;
  std::unique_ptr<storage::Connection> db;  // the bench's own look at the company
  std::shared_ptr<TManager> managers[2];
  TBenchRenderer renderer;
  std::unique_ptr<platform::TRenderHost> host;

  std::vector<std::string> employees;  // in service
  std::string department;
  int demoSlips = 0;
  int nextDay = 0;  // of the saved slips, after kFirstBenchDate

  platform::ProviderRequest firstRequest;  // what the form's open asked pvdMain for
  int firstRows = 0;
  std::vector<platform::FieldMeta> slipFields;  // pvdMain's packet fields
  platform::DataRow storedSlip;                 // a slip the form saved, as the provider reads it
};

std::unique_ptr<Bench>& TheBench() {
  static std::unique_ptr<Bench> bench = std::make_unique<Bench>();
  return bench;
}
Bench& B() { return *TheBench(); }
// Removes the folder; the module stays loaded (it is never unloaded).
void DropBench() { TheBench().reset(); }

// Points the client configuration at the transport.
void UseTransport(Transport t) {
  std::string ini = "[Server Information]\r\n";
  if (t == kInProcess) ini += "ComputerName=127.0.0.1\r\nServerPort=211\r\n";
  else ini += std::string("ComputerName=") + kTcpAddress + "\r\nServerPort=" + std::to_string(B().port) + "\r\n";
  B().folder.Write("client/CorvaneC.ini", ini);
}

TManager& Manager(Transport t) {
  auto& m = B().managers[t];
  if (!m) m = std::make_shared<TManager>(t == kInProcess ? AnsiString(platform::kInProcessAddress) : AnsiString(kTcpAddress),
                                         t == kInProcess ? 0 : B().port);
  return *m;
}

std::string Date(int day) {
  namespace chr = std::chrono;
  chr::year_month_day d{chr::sys_days(chr::year(2030) / 1 / 1) + chr::days(day)};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return text;
}

std::string Text(const storage::Value& v) { return v.IsNull() ? std::string() : v.AsText(); }

long Count(const std::string& sql) {
  auto r = B().db->Execute(sql);
  return r.rows.empty() ? -1 : static_cast<long>(r.rows[0][0].AsDouble());
}

// --- the program, as the host opens it -----------------------------------------

struct Program {
  std::unique_ptr<platform::TDLLBaseController> controller;
  platform::TCustomForm* form = nullptr;
  platform::TClientDataSet* main = nullptr;

  Program() = default;
  Program(Program&&) = default;
  Program& operator=(Program&&) = default;
  ~Program() { Close(); }

  void Close() {
    if (controller && !controller->IsClosed()) controller->CloseForm(1);
    controller.reset();
    form = nullptr;
    main = nullptr;
    TTestRenderer::Round();  // the deferred frees
  }

  platform::TWinControl* Control(const char* name) const {
    auto* c = dynamic_cast<platform::TWinControl*>(form->FindComponent(name));
    if (!c) throw std::runtime_error(std::string("the slip form has no control ") + name);
    return c;
  }
};

// The phases of an open, in seconds.
struct OpenPhases {
  double open = 0;    // GetController and Open: the form and its data module made, connected, started
  double action = 0;  // SetAction
  double show = 0;    // SetVisible: the show handlers
  double render = 0;  // the round of the message loop after it: what was posted, the renderer's snapshot
};

// The part the open benchmark times: what the host does to show a program.
std::unique_ptr<platform::TDLLBaseController> ShowProgram(Transport t, OpenPhases* phases = nullptr) {
  const auto start = Clock::now();
  std::unique_ptr<platform::TDLLBaseController> controller(B().getController());
  controller->Manager = Variant(std::static_pointer_cast<platform::AutoObject>(B().managers[t]));
  if (controller->Open(VarArrayOf({Variant(kUser), Variant("DEMO"), Variant("demo"), Variant(0), Variant(AnsiString())})) != 0)
    throw std::runtime_error("the controller's Open failed");
  const auto opened = Clock::now();
  if (controller->SetAction(0, platform::kAllRights, Variant()) != 0)
    throw std::runtime_error("the controller's SetAction failed");
  const auto acted = Clock::now();
  controller->SetVisible(-1);
  const auto shown = Clock::now();
  TTestRenderer::Round();
  if (phases) {
    phases->open += Seconds(opened - start);
    phases->action += Seconds(acted - opened);
    phases->show += Seconds(shown - acted);
    phases->render += Seconds(Clock::now() - shown);
  }
  return controller;
}

// Finds the form and its main data set and checks the first packet.
Program Found(std::unique_ptr<platform::TDLLBaseController> controller) {
  Program p;
  p.controller = std::move(controller);
  if (p.controller->IsClosed()) throw std::runtime_error("the slip form closed while it was opened");
  const std::uintptr_t handle = p.controller->GetHandle();
  p.form = dynamic_cast<platform::TCustomForm*>(handle ? platform::Application().FindControl(handle) : nullptr);
  if (!p.form || !p.form->Visible()) throw std::runtime_error("the slip form is not shown");
  for (int i = 0; i < p.form->ComponentCount() && !p.main; ++i)
    if (auto* dm = dynamic_cast<platform::TDataModule*>(p.form->Components(i)))
      p.main = dynamic_cast<platform::TClientDataSet*>(dm->FindComponent("cdsMain"));
  if (!p.main) throw std::runtime_error("the slip form has no main data set");
  if (!p.main->Active() || p.main->IsEmpty()) throw std::runtime_error("the main data set holds no slips");
  return p;
}

Program OpenProgram(Transport t) {
  Manager(t);
  UseTransport(t);
  return Found(ShowProgram(t));
}

// --- keyboard input ------------------------------------------------------------------

bool Key(const Program& p, Word key) {
  const bool delivered = B().renderer.Key(*B().host, p.form->InstanceId(), key);
  TTestRenderer::Round();
  return delivered;
}

// Focuses the control, types the text and leaves the field with Enter.
void Enter(const Program& p, const char* control, const std::string& text) {
  platform::TWinControl* c = p.Control(control);
  B().renderer.Focus(*B().host, c->InstanceId());
  TTestRenderer::Round();
  B().renderer.Type(*B().host, c->InstanceId(), text);
  TTestRenderer::Round();
  B().renderer.Char(*B().host, p.form->InstanceId(), '\r');
  TTestRenderer::Round();
}

// The change item chosen from the list, as the browser's adapter hands
// the choice over, then Enter.
void ChooseItem(const Program& p, const char* code) {
  auto* box = dynamic_cast<platform::TDBComboBox*>(p.Control("cboTE003"));
  if (!box) throw std::runtime_error("cboTE003 is not a data-aware combo box");
  for (int i = 0; i < box->Items()->Count(); ++i)
    if (box->StoredItem(i) == AnsiString(code)) {
      B().renderer.Focus(*B().host, box->InstanceId());
      TTestRenderer::Round();
      {
        platform::TFormBusy busy(p.form);
        try {
          box->UserSelect(i);
        } catch (...) {
          platform::Application().HandleException(box);
        }
      }
      TTestRenderer::Round();
      B().renderer.Char(*B().host, p.form->InstanceId(), '\r');
      TTestRenderer::Round();
      return;
    }
  throw std::runtime_error(std::string("no change item ") + code);
}

struct Slip {
  std::string employee, date;
};

Slip NextSlip() {
  Bench& b = B();
  const int n = b.nextDay++;
  return {b.employees[static_cast<std::size_t>(n) % b.employees.size()], Date(n)};
}

// A department change of the employee on the date, entered into the new
// slip the form shows.
void EnterSlip(const Program& p, const Slip& s) {
  Enter(p, "edTE001", s.employee);
  Enter(p, "edTE002", s.date);
  ChooseItem(p, "0002");
  Enter(p, "edTE005", B().department);
}

std::string Failures(const platform::ScopedDialogScript& script, const std::vector<std::string>& failures) {
  if (!failures.empty()) return failures[0];
  if (!script.Shown().empty()) return "a dialog was shown: " + script.Shown()[0].Text.ToUtf8();
  return {};
}

// --- a bare connection to the same endpoint ---------------------------------------

std::unique_ptr<platform::TSocketConnection> BareConnection(Transport t) {
  auto c = std::make_unique<platform::TSocketConnection>(nullptr);
  c->SetAddress(t == kInProcess ? AnsiString(platform::kInProcessAddress) : AnsiString(kTcpAddress));
  if (t == kTcp) c->SetPort(B().port);
  c->SetServerName("MarnoSrv.Class1");
  c->SetConnected(true);
  Variant args = VarArrayOf({Variant(kProgram), Variant(kUser), Variant("DEMO"), Variant("demo"), Variant(true)});
  if (platform::OleCall(c->AppServer(), "Connect", {platform::ByRef(args)}).AsInteger() != 0)
    throw std::runtime_error("the program's Connect was refused");
  return c;
}

// The stored slip again with another change date, as a new row.
platform::Delta SlipDelta(const std::string& date) {
  const Bench& b = B();
  platform::Delta delta;
  delta.fields = b.slipFields;
  platform::DeltaRow row;
  row.kind = platform::TUpdateKind::ukInsert;
  row.current = b.storedSlip.values;
  row.changed.assign(b.slipFields.size(), true);
  for (std::size_t i = 0; i < b.slipFields.size(); ++i)
    if (b.slipFields[i].type == platform::ftDataSet) {
      row.current[i] = Variant();
      row.changed[i] = false;
      row.nested.emplace_back();
    }
  auto put = [&](const char* name, Variant value) {
    const int at = platform::FindFieldMeta(b.slipFields, name);
    if (at < 0) throw std::runtime_error(std::string("no field ") + name + " in the slip packet");
    row.current[static_cast<std::size_t>(at)] = std::move(value);
  };
  put("TE002", Variant(AnsiString(date.c_str())));
  put("FLAG", Variant(-1.0));  // what the data module writes into a new row
  delta.rows.push_back(std::move(row));
  return delta;
}

// --- the benchmarks ------------------------------------------------------------------

void BM_FormOpen(benchmark::State& state, Transport t) {
  Manager(t);
  UseTransport(t);
  std::vector<std::string> failures;
  platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f.ToUtf8()); });
  OpenPhases phases;
  for (auto _ : state) {
    const long snapshots = B().renderer.Snapshots;
    const auto start = Clock::now();
    auto controller = ShowProgram(t, &phases);
    const auto shown = Clock::now();
    state.SetIterationTime(Seconds(shown - start));
    try {
      Program p = Found(std::move(controller));
      if (B().renderer.Snapshots != snapshots + 1) throw std::runtime_error("the renderer was not shown the form");
      if (p.main->RecordCount() != B().firstRows) throw std::runtime_error("another first packet than at the start");
      if (std::string e = Failures(script, failures); !e.empty()) throw std::runtime_error(e);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["open_ms"] = phases.open * 1e3 / n;
  state.counters["action_ms"] = phases.action * 1e3 / n;
  state.counters["show_ms"] = phases.show * 1e3 / n;
  state.counters["render_ms"] = phases.render * 1e3 / n;
}

void BM_BareOpen(benchmark::State& state, Transport t) {
  for (auto _ : state) {
    const auto start = Clock::now();
    auto c = BareConnection(t);
    platform::DataPacket packet = c->OpenProvider("pvdMain", B().firstRequest);
    const auto done = Clock::now();
    c.reset();
    state.SetIterationTime(Seconds(done - start));
    if (static_cast<int>(packet.rows.size()) != B().firstRows) {
      state.SkipWithError("the bare open brought another number of rows");
      break;
    }
  }
}

void BM_BarePacket(benchmark::State& state, Transport t) {
  auto c = BareConnection(t);
  for (auto _ : state) {
    const auto start = Clock::now();
    platform::DataPacket packet = c->OpenProvider("pvdMain", B().firstRequest);
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (static_cast<int>(packet.rows.size()) != B().firstRows) {
      state.SkipWithError("the packet brought another number of rows");
      break;
    }
  }
}

// Checks that the slips dated from kFirstBenchDate are the expected number
// and removes them.
std::string CheckAndRemoveSaved(long expected) {
  const long stored = Count(std::string("SELECT COUNT(*) FROM PALTE WHERE TE002 >= '") + kFirstBenchDate + "'");
  B().db->Execute(std::string("DELETE FROM PALTE WHERE TE002 >= '") + kFirstBenchDate + "'");
  if (stored != expected)
    return std::to_string(expected) + " slips were saved, but " + std::to_string(stored) + " are in the table";
  return {};
}

void BM_FormSave(benchmark::State& state, Transport t) {
  std::vector<std::string> failures;
  long saved = 0;
  double entry = 0, render = 0;
  std::string error;
  {
    platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f.ToUtf8()); });
    Program p;
    try {
      p = OpenProgram(t);
      Key(p, VK_F5);
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (error.empty())
      for (auto _ : state) {
        const auto start = Clock::now();
        EnterSlip(p, NextSlip());
        const auto entered = Clock::now();
        B().renderer.Key(*B().host, p.form->InstanceId(), VK_F12);
        const auto keyed = Clock::now();
        TTestRenderer::Round();
        const auto done = Clock::now();
        state.SetIterationTime(Seconds(done - entered));
        entry += Seconds(entered - start);
        render += Seconds(done - keyed);
        // Saved: the form has started the next slip.
        error = Failures(script, failures);
        if (error.empty() && (p.main->State() != platform::TDataSetState::dsInsert || p.main->ChangeCount() != 0 ||
                              !p.main->FieldByName("TE001").AsString().IsEmpty()))
          error = "the slip was not saved";
        if (!error.empty()) break;
        ++saved;
      }
    if (p.form) {
      if (p.main->State() == platform::TDataSetState::dsInsert) Key(p, platform::VK_ESCAPE);
      p.Close();
    }
    if (error.empty()) error = Failures(script, failures);
  }
  if (error.empty()) error = CheckAndRemoveSaved(saved);
  else CheckAndRemoveSaved(0);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  const double n = static_cast<double>(std::max<long>(saved, 1));
  state.counters["entry_ms"] = entry * 1e3 / n;
  state.counters["render_ms"] = render * 1e3 / n;
}

void BM_BareApply(benchmark::State& state, Transport t) {
  auto c = BareConnection(t);
  long saved = 0;
  std::string error;
  for (auto _ : state) {
    platform::Delta delta = SlipDelta(Date(B().nextDay++));
    const auto start = Clock::now();
    platform::ReconcileAnswer answer = c->ApplyDelta("pvdMain", delta, 0);
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (!answer.errors.empty()) {
      error = "the apply was refused: " + answer.errors[0].message.ToUtf8();
      break;
    }
    ++saved;
  }
  c.reset();
  if (error.empty()) error = CheckAndRemoveSaved(saved);
  else CheckAndRemoveSaved(0);
  if (!error.empty()) state.SkipWithError(error.c_str());
}

// --- the set-up ------------------------------------------------------------------------

void SetUp() {
  Bench& b = B();
  b.folder.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + b.folder.Path() + "/client\n");
  UseTransport(kInProcess);
  // The module where the host finds it: C_PKG of the client folder (a link
  // to the built file, so that profilers find its symbols after the run).
  const std::string module = b.folder.Path() + "/client/C_PKG/Vorn21C.so";
  std::filesystem::create_directories(b.folder.Path() + "/client/C_PKG");
  std::filesystem::create_symlink(SLIP_MODULE, module);
  platform::HMODULE handle = platform::LoadLibrary(AnsiString::FromUtf8(module));
  if (!handle) throw std::runtime_error("Vorn21C.so could not be loaded: " + platform::LastLibraryError().ToUtf8());
  b.getController = reinterpret_cast<platform::TGetControllerProc>(platform::GetProcAddress(handle, platform::kGetControllerName));
  if (!b.getController) throw std::runtime_error("Vorn21C.so has no GetController");

  std::printf("slip_bench: seeding the demo company (%d employees)...\n", kEmployees);
  std::fflush(stdout);
  b.server = std::make_unique<kv::testing::TDemoServer>(b.folder.Path(), kEmployees);
  if (!b.server->LogIn(kUser)) throw std::runtime_error("the demo login was refused");
  b.port = b.server->StartTcp();
  storage::StorageConfig config;
  config.engine = storage::Engine::Sqlite;
  config.target = b.folder.Path() + "/corvane.db";
  b.db = storage::OpenStorage(config);
  b.db->UseCompany("demo");
  for (const auto& row : b.db->Execute("SELECT MV001 FROM CMSMV WHERE MV012 = '' ORDER BY MV001").rows)
    b.employees.push_back(Text(row[0]));
  auto departments = b.db->Execute("SELECT ME001 FROM CMSME ORDER BY ME001");
  if (b.employees.empty() || departments.rows.empty()) throw std::runtime_error("the demo company has no staff");
  b.department = Text(departments.rows.back()[0]);
  b.demoSlips = static_cast<int>(Count("SELECT COUNT(*) FROM PALTE"));
  b.host = std::make_unique<platform::TRenderHost>(b.renderer);

  // One open and one save through the form: the request of its first
  // packet, and the slip it stores, for the baselines.
  {
    std::vector<std::string> failures;
    platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f.ToUtf8()); });
    Program p = OpenProgram(kInProcess);
    b.firstRequest.params = p.main->ProviderParams();
    b.firstRequest.commandText = p.main->CommandText();
    b.firstRequest.packetRecords = p.main->PacketRecords();
    b.firstRows = p.main->RecordCount();
    Key(p, VK_F5);
    const Slip slip = NextSlip();
    EnterSlip(p, slip);
    Key(p, VK_F12);
    if (std::string e = Failures(script, failures); !e.empty()) throw std::runtime_error("the first save: " + e);
    Key(p, platform::VK_ESCAPE);
    p.Close();

    auto c = BareConnection(kInProcess);
    platform::ProviderRequest read;
    read.params = VarArrayOf({Variant(AnsiString(("PALTE.TE001='" + slip.employee + "' AND PALTE.TE002='" + slip.date +
                                                  "' AND PALTE.TE003='0002'").c_str())),
                              Variant(AnsiString())});
    platform::DataPacket stored = c->OpenProvider("pvdMain", read);
    if (stored.rows.size() != 1) throw std::runtime_error("the first save is not in the table");
    b.slipFields = stored.fields;
    b.storedSlip = stored.rows[0];
    if (std::string e = CheckAndRemoveSaved(1); !e.empty()) throw std::runtime_error(e);
  }
  std::printf("slip_bench: %zu employees in service, %d slips; the form's first packet holds %d of them\n",
              b.employees.size(), b.demoSlips, b.firstRows);

  // The same again with the in-process server's calls counted (the socket
  // carries the same calls).
  {
    std::vector<std::string> failures;
    platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f.ToUtf8()); });
    TCountingServer counting;
    auto phase = [](const char* what) {
      std::printf("slip_bench: %s: %s\n", what, Describe(Counted()).c_str());
      Counted() = CallCount();
    };
    // A new manager whose connection is counted; it opens it once, for
    // its first service, as the host's does at the login.
    b.managers[kInProcess].reset();
    Manager(kInProcess).Com_Validator();
    Manager(kInProcess).Com_Counter();
    phase("the host's connection");
    Program p = OpenProgram(kInProcess);
    phase("the open");
    Key(p, VK_F5);
    phase("F5 (a new slip)");
    EnterSlip(p, NextSlip());
    phase("the entry of a slip");
    Key(p, VK_F12);
    phase("F12 (the save)");
    Key(p, platform::VK_ESCAPE);
    p.Close();
    phase("Esc and the close");
    if (std::string e = Failures(script, failures); !e.empty()) throw std::runtime_error("the counted save: " + e);
    if (std::string e = CheckAndRemoveSaved(1); !e.empty()) throw std::runtime_error(e);
    auto c = BareConnection(kInProcess);
    c->OpenProvider("pvdMain", b.firstRequest);
    phase("the bare open");
    c->ApplyDelta("pvdMain", SlipDelta(Date(b.nextDay++)), 0);
    phase("the bare apply");
    if (std::string e = CheckAndRemoveSaved(1); !e.empty()) throw std::runtime_error(e);
  }
  std::fflush(stdout);
}

// Keeps each benchmark's time per iteration (the median of the
// repetitions) to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration && !times_.count(name)) times_[name] = seconds;
      else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") times_[name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    auto ms = [](const double* t) { return t ? *t * 1e3 : 0.0; };
    auto line = [&](const char* label, const char* name) {
      const double* in = Find(std::string(name) + "/in-process");
      const double* tcp = Find(std::string(name) + "/tcp");
      if (!in || !tcp) return;
      std::printf("  %-34s %9.2f ms %9.2f ms %9.2f\n", label, ms(in), ms(tcp), *tcp / *in);
    };
    auto ratio = [&](const char* label, const char* top, const char* bottom) {
      std::printf("  %-34s", label);
      for (const char* t : kTransportName) {
        const double* a = Find(std::string(top) + "/" + t);
        const double* b = Find(std::string(bottom) + "/" + t);
        if (a && b && *b > 0) std::printf(" %12.2f", *a / *b);
        else std::printf(" %12s", "-");
      }
      std::printf("\n");
    };
    std::printf("\nmedians                              in-process       tcp   tcp / in-process\n");
    line("form open (first packet shown)", "FormOpen");
    line("bare open (connect + packet)", "BareOpen");
    line("bare packet (AS_GetRecords)", "BarePacket");
    line("form save (F12)", "FormSave");
    line("bare apply (AS_ApplyUpdates)", "BareApply");
    std::printf("\nratios                                 in-process          tcp\n");
    ratio("form open / bare open", "FormOpen", "BareOpen");
    ratio("form open / bare packet", "FormOpen", "BarePacket");
    ratio("form save / bare apply", "FormSave", "BareApply");
  }

 private:
  const double* Find(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? nullptr : &it->second;
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // Interleaved repetitions, medians (15: the machines these run on are
  // shared); flags given on the command line come later and win.
  std::vector<char*> args{argv[0]};
  std::string repetitions = "--benchmark_repetitions=15";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.push_back(repetitions.data());
  args.push_back(interleave.data());
  args.push_back(aggregates.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  int status = 0;
  try {
    SetUp();
    for (Transport t : {kInProcess, kTcp}) {
      const std::string name = std::string("/") + kTransportName[t];
      benchmark::RegisterBenchmark(("FormOpen" + name).c_str(), BM_FormOpen, t)
          ->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BareOpen" + name).c_str(), BM_BareOpen, t)
          ->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BarePacket" + name).c_str(), BM_BarePacket, t)
          ->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("FormSave" + name).c_str(), BM_FormSave, t)
          ->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BareApply" + name).c_str(), BM_BareApply, t)
          ->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "slip_bench: %s\n", e.what());
    status = 1;
  }
  // The server's connections and the bench's go before the folder.
  Bench& b = B();
  b.host.reset();
  for (auto& m : b.managers) m.reset();
  b.db.reset();
  if (b.server) b.server->StopTcp();
  b.server.reset();
  platform::SetSessionCredential("");
  platform::Application().Reset();
  DropBench();
  benchmark::Shutdown();
  return status;
}
