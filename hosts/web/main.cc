// kettochi in a web page: the program as a WebAssembly module (wasm32-wasi)
// for the page's own small WASI shim (page/kettochi-core.js). The console's
// bytes, translated for UTF-8, go to standard output, which the shim hands
// to the page's terminal; the waits are two of the page's imports below,
// which the build makes resumable with binaryen's asyncify (only these two:
// the key read behind the console's virtual call must unwind through it).
// The others (the keys a screen offers, what it says for readers and of a
// key it refused, the keys read and those kept from an earlier run) return
// at once.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "console/console.h"
#include "course/program.h"
#include "web/web_host.h"

#define KETTOCHI_IMPORT(name) __attribute__((import_module("env"), import_name(#name)))

extern "C" {
// See web::Page::wait_typed.
KETTOCHI_IMPORT(wait_typed) int kettochi_wait_typed(char* bytes, int room, int milliseconds);
// See web::Page::sleep.
KETTOCHI_IMPORT(sleep) void kettochi_sleep(int milliseconds);
// See web::Page::offer; the page answers at once.
KETTOCHI_IMPORT(offer) void kettochi_offer(const char* keys, int size);
// See web::Page::say, refused, took and recorded; the page answers each at
// once.
KETTOCHI_IMPORT(say) void kettochi_say(const char* passages, int size);
KETTOCHI_IMPORT(refused) void kettochi_refused(const char* passages, int size);
KETTOCHI_IMPORT(took) void kettochi_took(int key);
KETTOCHI_IMPORT(recorded) int kettochi_recorded();

// Where a wait's frames are kept while the page waits: the header asyncify
// reads (where the saved data goes on, where its room ends), then the room.
// Exported as a data symbol, by its address (an exported function would run
// the constructors again, as every export of a WASI command does besides
// _start).
struct KettochiAsyncifyData {
  std::uint32_t next;
  std::uint32_t end;
  alignas(16) unsigned char room[16384];
};
KettochiAsyncifyData kettochi_asyncify_data;
}

namespace {

using namespace kettochi;

class ImportedPage final : public web::Page {
 public:
  int wait_typed(char* bytes, int room, int milliseconds) override {
    return kettochi_wait_typed(bytes, room, milliseconds);
  }
  void sleep(int milliseconds) override { kettochi_sleep(milliseconds); }
  // WASI's monotonic clock: the page's performance.now().
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void offer(std::string_view keys) override { kettochi_offer(keys.data(), static_cast<int>(keys.size())); }
  void say(std::string_view passages) override { kettochi_say(passages.data(), static_cast<int>(passages.size())); }
  void refused(std::string_view passages) override {
    kettochi_refused(passages.data(), static_cast<int>(passages.size()));
  }
  void took(int key) override { kettochi_took(key); }
  int recorded() override { return kettochi_recorded(); }
};

class StandardOutput final : public terminal::HostOutput {
 public:
  bool write(std::string_view bytes) override {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
  }
};

}  // namespace

int main() {
  auto& data = kettochi_asyncify_data;
  data.next = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data.room));
  data.end = data.next + sizeof data.room;

  ImportedPage page;
  StandardOutput out;
  web::WebHost host(page, out);
  console::Console con(host.output(), host, host, host);
  Session session(con);
  course::run(session);
  host.output().finish();
  return 0;
}
