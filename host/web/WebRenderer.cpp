#include "host/web/WebRenderer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/ui/Application.h"
#include "platform/component/ClassInfo.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ToolBar.h"

namespace hostweb {

using namespace platform;

namespace {

void CollectTree(TComponent& c, std::map<std::uint64_t, TComponent*>& out) {
  out[c.InstanceId()] = &c;
  for (int i = 0; i < c.ComponentCount(); ++i) CollectTree(*c.Components(i), out);
}

TCustomForm* FormById(std::uint64_t id) {
  return dynamic_cast<TCustomForm*>(Application().FindControlById(id));
}

// The pictures a component shows, added to the store.
std::map<std::string, PictureRef> PicturesOf(TComponent& c, PictureStore& store) {
  std::map<std::string, PictureRef> out;
  if (auto* list = dynamic_cast<TImageList*>(&c)) {
    if (list->Count() == 0) return out;
    const int w = list->Width(), h = list->Height();
    TBitmap strip(w * list->Count(), h);
    const TBitmap first = list->Image(0);
    strip.SetTransparentColor(first.TransparentColor());
    for (int i = 0; i < list->Count(); ++i) strip.Draw(i * w, 0, list->Image(i));
    out["Images"] = PictureRef{store.Add(strip), w, h, list->Count()};
  } else if (auto* button = dynamic_cast<TSpeedButton*>(&c)) {
    const TBitmap& glyph = button->Glyph();
    if (glyph.Empty()) return out;
    const int n = button->NumGlyphs();
    out["Glyph"] = PictureRef{store.Add(glyph), glyph.Width() / n, glyph.Height(), n};
  } else if (auto* image = dynamic_cast<TImage*>(&c)) {
    const TBitmap& picture = image->Picture();
    if (picture.Empty()) return out;
    out["Picture"] = PictureRef{store.Add(picture), picture.Width(), picture.Height(), 1};
  }
  return out;
}

std::string CursorName(TCursor cursor) {
  AnsiString name;
  if (CursorToIdent(cursor, name)) return name.ToUtf8();
  return std::to_string(cursor);
}

}  // namespace

// A long piece of work started by the user's input (an export stepping
// its status window) lets the application handle its messages now and then,
// where a desktop would paint. Once the input has kept the loop busy for a
// while, a round is queued: it runs in the work's next message handling
// and sends what changed meanwhile; then the next one is queued. An idle
// loop sends its rounds itself and queues none.
class WebRenderer::BusyRounds {
 public:
  explicit BusyRounds(WebRenderer& renderer) : renderer_(renderer), thread_([this] { Watch(); }) {}
  ~BusyRounds() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    alive_.reset();
  }
  // The loop took the user's input, or went idle.
  void Busy() {
    {
      std::lock_guard lock(mutex_);
      if (busySince_) return;
      busySince_ = Clock::now();
    }
    wake_.notify_all();
  }
  void Idle() {
    std::lock_guard lock(mutex_);
    busySince_.reset();
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kAfter = std::chrono::milliseconds(100);

  void Watch() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      // An idle loop sends its own rounds: nothing to watch until input comes.
      if (!busySince_) {
        wake_.wait(lock, [this] { return stop_ || busySince_; });
        continue;
      }
      wake_.wait_for(lock, kAfter / 2);
      if (stop_ || !busySince_ || Clock::now() - *busySince_ < kAfter || queued_) continue;
      queued_ = true;
      Application().QueueCall([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired()) return;
        {
          std::lock_guard relock(mutex_);
          queued_ = false;
        }
        renderer_.Round();
      });
    }
  }

  WebRenderer& renderer_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Clock::time_point> busySince_;
  bool queued_ = false;
  bool stop_ = false;
  std::thread thread_;
};

WebRenderer::WebRenderer(PictureStore& pictures, SendFunction send)
    : pictures_(pictures), send_(std::move(send)), host_(std::make_unique<TRenderHost>(*this)),
      busy_(std::make_unique<BusyRounds>(*this)) {
  Application().SetIdleHandler([this] {
    busy_->Idle();
    Round();
  });
  Application().SetBeepHandler([this] { send_(SimpleMessage("beep")); });
}

WebRenderer::~WebRenderer() {
  Application().SetBeepHandler(nullptr);
  busy_.reset();
  host_.reset();  // removes the idle handler
}

void WebRenderer::Restart() {
  send_(SimpleMessage("reset"));
  lastScreen_.clear();
  sentPictures_.clear();
  // The forms the render host already shows get a fresh snapshot now; later
  // change sets stay relative to what it sent before, which the snapshot
  // already holds. Forms not shown yet come with the next round.
  TScreen& screen = Screen();
  for (int i = 0; i < screen.FormCount(); ++i) {
    TCustomForm* form = screen.Forms(i);
    if (form && !form->Destroying() && host_->Shows(form->InstanceId())) OnFormShown(SnapshotOf(*form));
  }
  SendScreen();
}

void WebRenderer::Round() {
  host_->SendChanges();
  SendPictureChanges();
  SendScreen();
}

PictureRefs WebRenderer::PicturesOf(std::uint64_t formId, const std::vector<std::uint64_t>& ids) {
  PictureRefs refs;
  TCustomForm* form = FormById(formId);
  if (!form) return refs;
  std::map<std::uint64_t, TComponent*> tree;
  CollectTree(*form, tree);
  for (std::uint64_t id : ids) {
    auto it = tree.find(id);
    if (it == tree.end()) continue;
    auto pics = hostweb::PicturesOf(*it->second, pictures_);
    // Their pictures change while the form shows (a speed button's glyph,
    // a document's status stamp): kept to be compared each round.
    if (dynamic_cast<TImageList*>(it->second) || dynamic_cast<TSpeedButton*>(it->second) ||
        dynamic_cast<TImage*>(it->second)) {
      auto& sent = sentPictures_[id];
      sent.first = formId;
      sent.second.clear();
      for (const auto& [name, ref] : pics) sent.second[name] = ref.Hash;
    }
    if (!pics.empty()) refs[id] = std::move(pics);
  }
  return refs;
}

namespace {

// Owners and class chains of the form's components.
void AddTreeExtras(std::uint64_t formId, NodeExtras& extras) {
  TCustomForm* form = FormById(formId);
  if (!form) return;
  std::map<std::uint64_t, TComponent*> tree;
  CollectTree(*form, tree);
  for (const auto& [id, c] : tree) {
    if (c->Owner()) extras.Owners[id] = c->Owner()->InstanceId();
    auto& chain = extras.Classes[id];
    for (const TClassInfo* cls = &c->ClassType(); cls; cls = cls->Parent()) {
      chain.push_back(cls->Name().ToUtf8());
      if (cls->Name() == "TComponent") break;
    }
  }
}

bool HasGridView(const RenderProperties& properties) {
  auto it = properties.lower_bound("View.");
  return it != properties.end() && it->first.starts_with("View.");
}

// The render state of the data grids among ids, as structured data.
void AddGridViews(const std::vector<std::uint64_t>& ids, NodeExtras& extras) {
  for (std::uint64_t id : ids)
    if (auto* grid = dynamic_cast<TDBGrid*>(Application().FindControlById(id)); grid && grid->View())
      extras.Grids[id] = grid->View()->Get();
}

}  // namespace

void WebRenderer::OnFormShown(const FormSnapshot& snapshot) {
  std::vector<std::uint64_t> ids, grids;
  for (const RenderNode& node : snapshot.Nodes) {
    ids.push_back(node.InstanceId);
    if (HasGridView(node.Properties)) grids.push_back(node.InstanceId);
  }
  NodeExtras extras;
  AddTreeExtras(snapshot.FormId, extras);
  extras.Pictures = PicturesOf(snapshot.FormId, ids);
  AddGridViews(grids, extras);
  send_(SnapshotMessage(snapshot, extras));
}

void WebRenderer::OnChanges(const ChangeSet& changes) {
  NodeExtras extras;
  std::vector<std::uint64_t> grids;
  for (const RenderChange& change : changes.Changed)
    if (HasGridView(change.Properties)) grids.push_back(change.InstanceId);
  for (const RenderNode& node : changes.Created)
    if (HasGridView(node.Properties)) grids.push_back(node.InstanceId);
  AddGridViews(grids, extras);
  if (!changes.Created.empty()) {
    std::vector<std::uint64_t> ids;
    for (const RenderNode& node : changes.Created) ids.push_back(node.InstanceId);
    AddTreeExtras(changes.FormId, extras);
    extras.Pictures = PicturesOf(changes.FormId, ids);
  }
  for (std::uint64_t id : changes.Destroyed) sentPictures_.erase(id);
  send_(ChangesMessage(changes, extras));
}

void WebRenderer::OnFormHidden(std::uint64_t formId) { send_(FormMessage("hidden", formId)); }

void WebRenderer::OnFormClosed(std::uint64_t formId) {
  for (auto it = sentPictures_.begin(); it != sentPictures_.end();)
    it = it->second.first == formId ? sentPictures_.erase(it) : std::next(it);
  send_(FormMessage("closed", formId));
}

void WebRenderer::SendPictureChanges() {
  // Pictures are not published properties, so their changes are found here.
  std::map<std::uint64_t, std::map<std::uint64_t, TComponent*>> trees;
  std::map<std::uint64_t, ChangeSet> sets;
  NodeExtras extras;
  for (auto& [id, sent] : sentPictures_) {
    auto [treeIt, fresh] = trees.try_emplace(sent.first);
    if (fresh)
      if (TCustomForm* form = FormById(sent.first)) CollectTree(*form, treeIt->second);
    auto c = treeIt->second.find(id);
    if (c == treeIt->second.end()) continue;
    auto pics = hostweb::PicturesOf(*c->second, pictures_);
    std::map<std::string, std::uint64_t> hashes;
    for (const auto& [name, ref] : pics) hashes[name] = ref.Hash;
    if (hashes == sent.second) continue;
    sent.second = hashes;
    ChangeSet& set = sets[sent.first];
    set.FormId = sent.first;
    set.Changed.push_back(RenderChange{id, {}});
    extras.Pictures[id] = std::move(pics);
  }
  for (const auto& [formId, set] : sets) send_(ChangesMessage(set, extras));
}

void WebRenderer::SendScreen() {
  TApplication& app = Application();
  TCustomForm* modal = app.ModalForm();
  TCustomForm* active = Screen().ActiveForm();
  std::string message = ScreenMessage(modal ? modal->InstanceId() : 0, active ? active->InstanceId() : 0,
                                      CursorName(Screen().Cursor()));
  if (message == lastScreen_) return;
  lastScreen_ = message;
  send_(std::move(message));
}

bool WebRenderer::ApplyMessage(const std::string& message) {
  std::string error;
  auto input = ParseBrowserInput(message, error);
  if (!input) {
    std::fprintf(stderr, "Browser message dropped: %s\n", error.c_str());
    return false;
  }
  return Apply(*input);
}

namespace {

// Keys and characters go to the form that has the focus when they are
// dispatched, not to the one the browser showed as active when it sent
// them: a key typed ahead while a handler opens a dialog reaches the
// dialog.
std::uint64_t KeyTarget(std::uint64_t sentTo) {
  if (TCustomForm* modal = Application().ModalForm()) return modal->InstanceId();
  if (TCustomForm* active = Screen().ActiveForm())
    if (active->Visible() && !active->Destroying()) return active->InstanceId();
  return sentTo;
}

}  // namespace

bool WebRenderer::Apply(const BrowserInput& in) {
  busy_->Busy();
  if (in.Kind != BrowserInputKind::Key && in.Kind != BrowserInputKind::Char) keyForm_ = 0;
  RenderInput r;
  r.TargetId = in.Target;
  if (in.Shift) r.Shift.Include(ssShift);
  if (in.Ctrl) r.Shift.Include(ssCtrl);
  if (in.Alt) r.Shift.Include(ssAlt);
  // A double click's second press (a data grid's OnDblClick) or a string
  // grid's double-clicked cell.
  if (in.Double) r.Shift.Include(ssDouble);
  switch (in.Kind) {
    case BrowserInputKind::Hello:
      Screen().SetSize(in.Width, in.Height);
      return true;
    case BrowserInputKind::Key:
    case BrowserInputKind::KeyUp:
      r.Kind = in.Kind == BrowserInputKind::Key ? TRenderInputKind::Key : TRenderInputKind::KeyUp;
      r.TargetId = KeyTarget(in.Target);
      r.Key = static_cast<Word>(in.Key);
      keyForm_ = in.Kind == BrowserInputKind::Key ? r.TargetId : 0;
      return host_->Apply(r);
    case BrowserInputKind::Char: {
      // The character a key types belongs to the form that got the key: when
      // the key closed that form or opened a dialog over it, the character is
      // dropped, not handed to the next form (an Enter that picks in a
      // dialog must not also move the focus in the form below).
      const std::uint64_t keyForm = std::exchange(keyForm_, 0);
      if (keyForm) {
        TCustomForm* form = nullptr;
        if (!Application().FindInputTarget(keyForm, &form) || !form || form->InstanceId() != keyForm ||
            KeyTarget(keyForm) != keyForm)
          return false;
        return ApplyChars(keyForm, in.Text);
      }
      return ApplyChars(KeyTarget(in.Target), in.Text);
    }
    case BrowserInputKind::Click:
      r.Kind = TRenderInputKind::Click;
      break;
    case BrowserInputKind::Focus:
      r.Kind = TRenderInputKind::Focus;
      break;
    case BrowserInputKind::Close:
      r.Kind = TRenderInputKind::Close;
      break;
    case BrowserInputKind::Text:
      r.Kind = TRenderInputKind::Text;
      r.Utf8Text = in.Text;
      break;
    case BrowserInputKind::Page:
      r.Kind = TRenderInputKind::Page;
      r.Index = in.Index;
      break;
    case BrowserInputKind::Menu:
      r.Kind = TRenderInputKind::Menu;
      break;
    case BrowserInputKind::GridClick:
      r.Kind = TRenderInputKind::GridClick;
      r.X = in.X;
      r.Y = in.Y;
      break;
    case BrowserInputKind::Scroll:
      r.Kind = TRenderInputKind::Scroll;
      r.Index = in.Index;
      break;
    case BrowserInputKind::ScrollCols:
      r.Kind = TRenderInputKind::ScrollCols;
      r.Index = in.Index;
      break;
    case BrowserInputKind::Select:
      r.Kind = TRenderInputKind::Select;
      r.Index = in.Index;
      break;
    case BrowserInputKind::Cell:
      r.Kind = TRenderInputKind::Cell;
      r.X = in.X;
      r.Y = in.Y;
      break;
    case BrowserInputKind::Bounds:
      r.Kind = TRenderInputKind::Bounds;
      r.X = in.X;
      r.Y = in.Y;
      r.Width = in.Width;
      r.Height = in.Height;
      break;
    case BrowserInputKind::Hover:
      r.Kind = TRenderInputKind::Hover;
      break;
    case BrowserInputKind::CellText:
      r.Kind = TRenderInputKind::CellText;
      r.Utf8Text = in.Text;
      r.X = in.X;
      r.Y = in.Y;
      break;
    case BrowserInputKind::ItemText:
      r.Kind = TRenderInputKind::ItemText;
      r.Utf8Text = in.Text;
      r.Index = in.Index;
      break;
    case BrowserInputKind::Check:
      r.Kind = TRenderInputKind::Check;
      r.Index = in.Index;
      break;
  }
  return host_->Apply(r);
}

bool WebRenderer::ApplyChars(std::uint64_t formId, const std::string& utf8) {
  // Text arrives as UTF-8 and reaches the controls as bytes of the process
  // code page, a double-byte character as its two bytes in order.
  const AnsiString bytes = AnsiString::FromUtf8(utf8);
  bool delivered = false;
  for (char ch : bytes.Bytes()) {
    RenderInput r;
    r.Kind = TRenderInputKind::Char;
    r.TargetId = formId;
    r.Char = ch;
    delivered = host_->Apply(r) || delivered;
  }
  return delivered;
}

}  // namespace hostweb
