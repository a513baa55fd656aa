// Windows of other processes: a top-level window with a class and a title holds an flock()
// on a lock file named after them and listens on a local socket beside it. FindWindow in
// another process sees the lock held and hands back a handle that SetForegroundWindow
// turns into a request on the socket: the running copy brings its window to the front.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <string>

#include "platform/win32/ui/internal.h"
#include "platform/win32/ui/user.h"

namespace corvane::win32::detail {
namespace {

struct Published {
  int fd = -1;
  QLocalServer* server = nullptr;
};
std::map<HWND, Published>& PublishedWindows() {
  static std::map<HWND, Published> m;
  return m;
}
std::map<HWND, std::string>& RemoteWindows() {
  static std::map<HWND, std::string> m;
  return m;
}
std::uintptr_t g_next_remote = 0x7F000000;

std::string Folder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = (run && *run) ? std::string(run) + "/corvane-windows"
                                  : "/tmp/corvane-windows-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

// One file name per class and title (FNV-1a of both), so no title reaches outside the folder.
std::string KeyOf(const std::wstring& class_name, const std::wstring& title) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const std::wstring& s) {
    for (wchar_t c : s) {
      h ^= static_cast<std::uint64_t>(std::towupper(c) & 0xFFFFFFFF);
      h *= 1099511628211ull;
    }
    h ^= 0x0A;
    h *= 1099511628211ull;
  };
  mix(class_name);
  for (wchar_t c : title) {
    h ^= static_cast<std::uint64_t>(c);
    h *= 1099511628211ull;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "w%016llx", static_cast<unsigned long long>(h));
  return buf;
}

bool g_unpublish_at_end = false;

// A program may end with its windows still there (a close message ends the loop without
// destroying them): what is still published goes when the application object goes, before
// main returns, so its server and lock file are not left to the exit handlers.
void UnpublishAll() {
  g_unpublish_at_end = false;
  while (!PublishedWindows().empty()) UnpublishWindow(PublishedWindows().begin()->first);
}

}  // namespace

void PublishWindow(Window* w) {
  if (w->text.empty() || !QCoreApplication::instance()) return;
  if (!g_unpublish_at_end) {
    qAddPostRoutine(UnpublishAll);
    g_unpublish_at_end = true;
  }
  std::string base = Folder() + "/" + KeyOf(w->class_name, w->text);
  int fd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);  // another copy holds the name
    return;
  }
  auto* server = new QLocalServer;
  QString name = QString::fromStdString(base + ".sock");
  QLocalServer::removeServer(name);
  server->listen(name);
  HWND h = w->handle;
  QObject::connect(server, &QLocalServer::newConnection, server, [server, h]() {
    while (QLocalSocket* s = server->nextPendingConnection()) {
      QObject::connect(s, &QLocalSocket::readyRead, s, [s, h]() {
        if (s->readAll().contains("front") && IsWindow(h)) {
          ShowWindow(h, SW_SHOW);
          SetForegroundWindow(h);
        }
        s->disconnectFromServer();
      });
      QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  PublishedWindows()[h] = Published{fd, server};
}

void UnpublishWindow(HWND h) {
  auto it = PublishedWindows().find(h);
  if (it == PublishedWindows().end()) return;
  if (it->second.server) {
    it->second.server->close();
    delete it->second.server;
  }
  ::close(it->second.fd);
  PublishedWindows().erase(it);
}

HWND FindRemoteWindow(const std::wstring& class_name, const std::wstring& title) {
  std::string base = Folder() + "/" + KeyOf(class_name, title);
  int fd = ::open((base + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  if (!held) return nullptr;
  HWND h = reinterpret_cast<HWND>(g_next_remote);
  g_next_remote += 4;
  RemoteWindows()[h] = base + ".sock";
  return h;
}

BOOL ForegroundRemote(HWND h) {
  auto it = RemoteWindows().find(h);
  if (it == RemoteWindows().end()) return FALSE;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(it->second));
  if (!socket.waitForConnected(2000)) return FALSE;
  socket.write("front\n");
  bool ok = socket.waitForBytesWritten(2000);
  socket.waitForDisconnected(2000);
  return ok ? TRUE : FALSE;
}

}  // namespace corvane::win32::detail
