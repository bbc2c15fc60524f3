/*
 * Serves the browser client, rendered pictures, one web font and one-time documents, all under a
 * per-start secret path, and only to requests whose Host (and Origin, when one is sent) match the
 * listening address. Start installs transport handlers. HTTP and socket acceptance are answered
 * directly in those handlers. Socket opens, messages and closes are posted to the UI thread
 * through OnUiThread, where the connection id, the renderer and the pending opens are kept. The
 * renderer sends through Impl::Send, which drops messages while no view is connected. Open
 * requests instead wait in pendingOpens until the next Opened handler flushes them.
 */
#include "host/web/WebServer.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "host/web/FontFile.h"
#include "host/web/PictureStore.h"
#include "host/web/RenderJson.h"
#include "host/web/WebRenderer.h"
#include "host/web/WebTransport.h"
#include "platform/ui/Application.h"

namespace hostweb {

namespace {

// Builds 32 hex digits, each from the low four bits of one random_device draw. It serves both as
// the path secret and as each offered document's id.
std::string RandomSecret() {
  std::random_device device;
  std::string out;
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) out += kHex[device() & 0xF];
  return out;
}

// Has no early exit on the first differing byte: each pair's XOR is ORed into diff, so the loop's
// time depends only on the length. A size mismatch still returns at once.
bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Matches by suffix. The check uses ">" rather than ">=", so a bare ".js" is never a whole path.
// An unlisted extension gives nullptr, which Http turns into 404, so only these kinds are served
// from the static root.
const char* ContentType(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".png", "image/png"}, {".svg", "image/svg+xml"}, {".ico", "image/x-icon"},
  };
  for (const auto& [ext, type] : kTypes) {
    const std::string e = ext;
    if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) return type;
  }
  return nullptr;
}

// A relative path inside the static root: letters, digits, "-", "_", "."
// and "/" between segments that do not start with "." (no "..", no hidden
// files), and none of the folders the client does not need served.
bool SafeStaticPath(const std::string& path) {
  if (path.empty() || path.size() > 200 || path.front() == '/' || path.back() == '/') return false;
  bool segmentStart = true;
  for (char ch : path) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                    ch == '_' || ch == '.' || ch == '/';
    if (!ok) return false;
    // segmentStart is true at the start and after each "/". A "." there rules out ".." and hidden
    // names, and a "/" there rules out empty segments. Example: "a/../b" fails at the "." after
    // the first slash.
    if (segmentStart && (ch == '.' || ch == '/')) return false;
    segmentStart = ch == '/';
  }
  // rfind at position 0 tests only a prefix, so only the top-level node_modules and tests folders
  // are excluded; "lib/tests/x.js" still passes.
  return path.rfind("node_modules/", 0) != 0 && path.rfind("tests/", 0) != 0;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // nullopt when the file cannot be opened; the read is in binary mode, so bytes reach the body
  // unchanged.
  if (!in) return std::nullopt;
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

// How a document is shown: its content type, and whether the browser
// views it in a tab (PDF and pictures) or saves it.
struct DocumentType {
  const char* ContentType;
  bool View;
};

// Lowercases only ASCII letters of the extension, taken from the last dot, so "Report.PDF" matches
// ".pdf". A name without a dot, or with an unlisted extension, becomes octet-stream saved as a
// download.
DocumentType DocumentTypeOf(const std::string& name) {
  std::string ext;
  if (auto dot = name.rfind('.'); dot != std::string::npos)
    for (char ch : name.substr(dot)) ext += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  static const std::pair<const char*, DocumentType> kViewed[] = {
      {".pdf", {"application/pdf", true}}, {".png", {"image/png", true}},  {".jpg", {"image/jpeg", true}},
      {".jpeg", {"image/jpeg", true}},     {".gif", {"image/gif", true}},
      // Workbooks are saved, not shown: the browser hands them to the
      // user's spreadsheet program.
      {".xls", {"application/vnd.ms-excel", false}},
  };
  for (const auto& [e, type] : kViewed)
    if (ext == e) return type;
  return {"application/octet-stream", false};
}

// A Content-Disposition value: the name as plain ASCII (other bytes as
// "_") and, for the browsers that read it, the exact UTF-8 name.
std::string Disposition(bool view, const std::string& name) {
  // Example: "Plan 2.pdf" gives ascii "Plan 2.pdf" (a space is kept there) and encoded
  // "Plan%202.pdf". A double quote becomes "_" in ascii, so it cannot end the quoted name. Each
  // byte of a multibyte UTF-8 character becomes its own "_" and its own %XX.
  std::string ascii, encoded;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char ch : name) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                       ch == '.' || ch == '-' || ch == '_';
    ascii += plain || ch == ' ' ? static_cast<char>(ch) : '_';
    if (plain) encoded += static_cast<char>(ch);
    else encoded += std::string("%") + kHex[ch >> 4] + kHex[ch & 0xF];
  }
  return std::string(view ? "inline" : "attachment") + "; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

// A text body with a trailing newline. It sets no ContentType.
HttpResponse Plain(int status, const char* text) {
  HttpResponse r;
  r.Status = status;
  r.Body = std::string(text) + "\n";
  return r;
}

}  // namespace

struct WebServer::Impl {
  WebServerOptions options;
  std::string secret;
  std::string fontFile;
  std::string origin;  // "http://127.0.0.1:PORT"
  std::string host;    // "127.0.0.1:PORT"
  PictureStore pictures;
  WebTransport transport;
  std::unique_ptr<WebRenderer> renderer;
  std::uint64_t connection = 0;  // the browser view the UI thread talks to
  // Mirrors whether connection is nonzero, as an atomic so Connected() can read it. Only the
  // queued UI calls and Stop write it.
  std::atomic<bool> connected{false};
  // Queued calls hold the server weakly: it may be stopped before they run.
  std::shared_ptr<Impl*> alive = std::make_shared<Impl*>(this);

  // Documents offered once, by their address's id.
  struct OfferedFile {
    std::string Path;
    std::string Name;
  };
  // Guards files: OpenDocument and Stop add and clear entries, while Document, reached from the
  // transport's Http handler, takes them out.
  std::mutex filesMutex;
  std::map<std::string, OfferedFile> files;
  // Open requests made while no browser was connected.
  std::vector<std::string> pendingOpens;

  // Serializes the lazy font load. fontLoaded is set before the read, so a failed load is tried
  // once and later requests just get 404.
  std::mutex fontMutex;
  std::optional<std::string> font;  // loaded on the first request
  bool fontLoaded = false;

  template <typename F>
  void OnUiThread(F call) {
    // The lambda holds only a weak_ptr to alive. Once the Impl is destroyed, lock fails and the
    // queued call is dropped instead of touching freed state.
    platform::Application().QueueCall([weak = std::weak_ptr<Impl*>(alive), call = std::move(call)]() mutable {
      if (auto self = weak.lock()) call(**self);
    });
  }

  bool Trusted(const HttpRequest& req) const {
    return req.Host == host && (!req.HasOrigin || req.Origin == origin);
  }

  // The path after "/SECRET/", or nullopt when the request does not name
  // the secret.
  std::optional<std::string> LocalPath(const std::string& target) const {
    // Example with secret "abc". "/abc/pic/x?y" gives "pic/x". "/abc" gives the "\x01" marker,
    // which Http redirects to "/abc/". "/abc/" gives "", which serves index.html. "/abcd/x" leaves
    // "d/x", which does not start with "/" and so gives nullopt.
    std::string path = target.substr(0, target.find_first_of("?#"));
    const std::string prefix = "/" + secret;
    if (path.size() < prefix.size() || !SameSecret(std::string_view(path).substr(0, prefix.size()), prefix))
      return std::nullopt;
    path.erase(0, prefix.size());
    if (path.empty()) return std::string("\x01");  // the folder without its slash
    if (path.front() != '/') return std::nullopt;
    return path.substr(1);
  }

  HttpResponse Http(const HttpRequest& req) {
    if (!Trusted(req)) return Plain(403, "Forbidden");
    if (req.Method != "GET" && req.Method != "HEAD") return Plain(405, "Method not allowed");
    const auto local = LocalPath(req.Target);
    if (!local) return Plain(404, "Not found");
    if (*local == "\x01") {
      HttpResponse r = Plain(302, "Found");
      r.Headers.emplace_back("Location", "/" + secret + "/");
      return r;
    }
    HttpResponse r;
    // no-referrer keeps pages and documents from sending their secret-bearing address in a Referer
    // header.
    r.Headers.emplace_back("Referrer-Policy", "no-referrer");
    const std::string& path = *local;
    if (path.rfind("pic/", 0) == 0) {
      const std::string name = path.substr(4);
      // Accepts exactly 16 lowercase hex digits followed by ".png"; uppercase digits are refused.
      // Example: "00000000000000ff.png" parses to hash 255.
      if (name.size() != 20 || name.compare(16, 4, ".png") != 0) return Plain(404, "Not found");
      std::uint64_t hash = 0;
      for (int i = 0; i < 16; ++i) {
        const char ch = name[i];
        const int digit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
        if (digit < 0) return Plain(404, "Not found");
        hash = hash << 4 | static_cast<std::uint64_t>(digit);
      }
      auto png = pictures.Png(hash);
      if (!png) return Plain(404, "Not found");
      r.ContentType = "image/png";
      r.Body = std::move(*png);
      // The address names the picture by its hash, so the response can be cached as immutable for
      // a day.
      r.Headers.emplace_back("Cache-Control", "private, max-age=86400, immutable");
      return r;
    }
    // Passes r along so the Referrer-Policy header already added stays on the document's response.
    if (path.rfind("file/", 0) == 0) return Document(path.substr(5), std::move(r));
    if (path == "font/cjk.ttf") {
      std::lock_guard lock(fontMutex);
      if (!fontLoaded) {
        fontLoaded = true;
        // A font file that cannot be read or converted leaves font empty. The message is printed
        // only when a file was named or found.
        if (!fontFile.empty())
          if (auto data = ReadFile(fontFile)) font = WebFontData(*data);
        if (!fontFile.empty() && !font)
          std::fprintf(stderr, "The font %s cannot be served; the browser uses its own fonts\n", fontFile.c_str());
      }
      if (!font) return Plain(404, "Not found");
      r.ContentType = "font/ttf";
      // Copies the bytes because font is kept for every later request.
      r.Body = *font;
      r.Headers.emplace_back("Cache-Control", "private, max-age=86400");
      return r;
    }
    const std::string file = path.empty() ? "index.html" : path;
    const char* type = ContentType(file);
    // Both tests must pass: a listed extension, and a path free of "..", hidden names and excluded
    // folders.
    if (!type || !SafeStaticPath(file)) return Plain(404, "Not found");
    auto data = ReadFile(std::filesystem::path(options.StaticRoot) / file);
    if (!data) return Plain(404, "Not found");
    r.ContentType = type;
    r.Body = std::move(*data);
    // Limits the client to its own origin plus the socket on the same host and port, and forbids
    // framing.
    r.Headers.emplace_back("Content-Security-Policy",
                           "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; "
                           "font-src 'self'; connect-src 'self' ws://" + host +
                               "; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    return r;
  }

  // A document offered once: the first request takes it.
  HttpResponse Document(const std::string& id, HttpResponse r) {
    OfferedFile file;
    {
      // The entry is erased under the lock before the read, so two concurrent requests for one id
      // cannot both get it. The read happens outside the lock. If the file has vanished, the offer
      // is still used up.
      std::lock_guard lock(filesMutex);
      auto found = files.find(id);
      if (found == files.end()) return Plain(404, "Not found");
      file = std::move(found->second);
      files.erase(found);
    }
    auto data = ReadFile(file.Path);
    if (!data) return Plain(404, "The document is no longer there.");
    const DocumentType type = DocumentTypeOf(file.Name);
    r.ContentType = type.ContentType;
    r.Body = std::move(*data);
    r.Headers.emplace_back("Content-Disposition", Disposition(type.View, file.Name));
    r.Headers.emplace_back("Cache-Control", "no-store");
    // nosniff keeps the browser from overriding the declared type, such as octet-stream for a
    // download.
    r.Headers.emplace_back("X-Content-Type-Options", "nosniff");
    return r;
  }

  // Sends an open request now, or to the next view.
  void SendOpen(std::string message) {
    // connection is 0 while no view is attached. Waiting opens keep their order and are flushed by
    // the Opened handler.
    if (connection) Send(std::move(message));
    else pendingOpens.push_back(std::move(message));
  }

  bool AcceptSocket(const HttpRequest& req) const {
    // A browser always sends Origin with a socket request; without it the
    // request did not come from the page.
    return req.Host == host && req.HasOrigin && req.Origin == origin && req.Method == "GET" &&
           LocalPath(req.Target) == std::optional<std::string>("ws");
  }

  // Drops the message silently while no view is connected, so rounds rendered then are lost rather
  // than queued.
  void Send(std::string message) {
    if (connection) transport.Send(connection, std::move(message));
  }
};

WebServer::WebServer() : impl_(std::make_unique<Impl>()) {}

WebServer::~WebServer() { Stop(); }

void WebServer::Start(const WebServerOptions& options) {
  Impl& impl = *impl_;
  // renderer doubles as the started flag. index.html is checked before anything is created, so a
  // bad root leaves the server untouched.
  if (impl.renderer) throw std::runtime_error("The web server is already started");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(options.StaticRoot) / "index.html", ec))
    throw std::runtime_error("The browser client is missing: no index.html in " + options.StaticRoot);
  impl.options = options;
  impl.secret = options.Secret.empty() ? RandomSecret() : options.Secret;
  impl.fontFile = options.FontFile.empty() ? FindCjkFont() : options.FontFile;

  TransportHandlers handlers;
  handlers.Http = [&impl](const HttpRequest& req) { return impl.Http(req); };
  handlers.AcceptSocket = [&impl](const HttpRequest& req) { return impl.AcceptSocket(req); };
  // A new socket id replaces the old one. Restart goes before the pending opens, so the browser
  // clears its old screen first. The old socket's later Closed finds a different id and is
  // ignored.
  handlers.Opened = [&impl](std::uint64_t id) {
    impl.OnUiThread([id](Impl& self) {
      self.connection = id;
      self.connected = true;
      if (self.renderer) self.renderer->Restart();
      for (std::string& open : self.pendingOpens) self.Send(std::move(open));
      self.pendingOpens.clear();
      if (self.options.OnConnection) self.options.OnConnection(true);
    });
  };
  handlers.Message = [&impl](std::uint64_t id, std::string message) {
    impl.OnUiThread([id, message = std::move(message)](Impl& self) {
      // Messages from a socket that has been taken over no longer match connection and are
      // dropped.
      if (id == self.connection && self.renderer) self.renderer->ApplyMessage(message);
    });
  };
  handlers.Closed = [&impl](std::uint64_t id) {
    impl.OnUiThread([id](Impl& self) {
      if (id != self.connection) return;
      self.connection = 0;
      self.connected = false;
      if (self.options.OnConnection) self.options.OnConnection(false);
    });
  };
  // The renderer sends through Impl::Send, so its output goes to whichever view is current, or
  // nowhere.
  impl.renderer = std::make_unique<WebRenderer>(impl.pictures, [&impl](std::string m) { impl.Send(std::move(m)); });
  TransportOptions transport;
  transport.Port = options.Port;
  transport.MaxMessageBytes = options.MaxMessageBytes;
  try {
    impl.host = "127.0.0.1:" + std::to_string(impl.transport.Listen(transport));
  } catch (...) {
    // Resetting the renderer detaches from the forms and clears the started flag, so Start can be
    // called again.
    impl.renderer.reset();
    throw;
  }
  // origin and host are set before Run installs the handlers, so Trusted never sees them empty.
  impl.origin = "http://" + impl.host;
  impl.transport.Run(std::move(handlers));
}

void WebServer::Stop() {
  Impl& impl = *impl_;
  impl.transport.Stop();
  // Detaches from the forms. Clearing files afterwards makes any unfetched document address answer
  // 404.
  impl.renderer.reset();
  impl.connection = 0;
  impl.connected = false;
  impl.pendingOpens.clear();
  std::lock_guard lock(impl.filesMutex);
  impl.files.clear();
}

std::string WebServer::Url() const {
  // Empty until Listen has succeeded and set host.
  if (impl_->host.empty()) return {};
  return "http://" + impl_->host + "/" + impl_->secret + "/";
}

unsigned short WebServer::Port() const { return impl_->transport.Port(); }
const std::string& WebServer::Secret() const { return impl_->secret; }
const std::string& WebServer::FontFile() const { return impl_->fontFile; }
bool WebServer::Connected() const { return impl_->connected; }

bool WebServer::OpenDocument(const std::string& path, std::string& error, bool print) {
  Impl& impl = *impl_;
  const std::string name = std::filesystem::path(path).filename().string();
  std::error_code ec;
  // Only checks now that the file can be opened. Document reads it when the browser asks, so the
  // file can still vanish in between.
  if (name.empty() || !std::filesystem::is_regular_file(path, ec) || !std::ifstream(path, std::ios::binary)) {
    error = "The document " + (name.empty() ? path : name) + " cannot be read.";
    return false;
  }
  if (impl.host.empty()) {
    error = "No browser view is running to show the document " + name + ".";
    return false;
  }
  const std::string id = RandomSecret();
  {
    std::lock_guard lock(impl.filesMutex);
    impl.files[id] = Impl::OfferedFile{path, name};
  }
  const std::string url = "/" + impl.secret + "/file/" + id;
  const DocumentType type = DocumentTypeOf(name);
  // Printing applies only to documents typed as PDF; any other document falls back to a tab or a
  // download.
  const bool printable = print && type.ContentType == std::string("application/pdf");
  impl.SendOpen(OpenMessage(url, printable ? "print" : type.View ? "tab" : "download", name));
  return true;
}

bool WebServer::OpenAddress(const std::string& url) {
  auto starts = [&url](const char* scheme) {
    const std::size_t n = std::char_traits<char>::length(scheme);
    if (url.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      char ch = url[i];
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      if (ch != scheme[i]) return false;
    }
    return true;
  };
  if (!starts("http://") && !starts("https://")) return false;
  // Any space, control byte or DEL refuses the url, so the address reaches the browser as a single
  // unbroken token.
  for (unsigned char ch : url)
    if (ch <= 0x20 || ch == 0x7F) return false;
  impl_->SendOpen(OpenMessage(url, "tab", ""));
  return true;
}

}  // namespace hostweb
