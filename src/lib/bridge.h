// The page bridge: `window.__KELTO__` (invoke, listen, open), its command table, shell → page events
// and the page's console lines (written to standard output).
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace kelto {

using Json = nlohmann::json;

/// Answers one call; call it exactly once, from any thread: an answer given on another thread is
/// carried to the main loop. Success resolves the page's promise with the value, an error rejects
/// it with the error text. Copies may be kept on other threads: the page's reply behind it is
/// released on the main thread whichever copy goes last.
using Reply = std::function<void(Result<Json>)>;
using Command = std::function<void(const Json& args, Reply reply)>;

/// Wraps `reply` so that the wrapped function runs and is destroyed on the calling thread (the main
/// thread) even when it is called, or its last copy dropped, on another one: it is then handed to
/// the default main context and run or released when that context next runs.
Reply main_thread_reply(Reply reply);

struct BridgeCall {
  std::string cmd;
  Json args;
};

/// Checks one message from the page: a JSON object carrying this run's key, a command name and an
/// optional object of arguments. Anything else is refused.
Result<BridgeCall> parse_bridge_message(std::string_view message_json, std::string_view key);
/// The same check on a message already read as JSON.
Result<BridgeCall> check_bridge_message(Json message, std::string_view key);

/// A fresh random key (hex) for this run.
std::string make_bridge_key();

/// The script injected at document start into the top frame of the page's own origins.
/// `store_json`: the file store's values for the page (store_snapshot_json), or "null" for none.
std::string bridge_script(std::string_view key, const std::vector<std::string>& origins, const Json& config,
                          std::string_view store_json = "null");

/// The script that delivers one event to the page's listeners.
std::string event_script(std::string_view name, std::string_view payload_json);

/// A page console message as the shell prints it: "LEVEL text" (LOG, INFO, WARN, ERROR, DEBUG).
std::string format_console_line(const Json& args);

/// The text a reply carries back to the injected script.
std::string reply_json(const Result<Json>& result);

/// Text of a JSON value; invalid UTF-8 is replaced rather than failing.
std::string dump_json(const Json& value);

class Bridge {
 public:
  static constexpr const char* kHandlerName = "kelto";

  Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;
  ~Bridge();

  const std::string& key() const { return key_; }

  void add_command(std::string name, Command command);
  bool has_command(const std::string& name) const;

  /// Runs a command by name; an unknown name is answered "command NAME not found".
  void dispatch(const std::string& cmd, const Json& args, const Reply& reply) const;

  /// Runs blocking work on a worker thread and answers on the calling thread's main context when
  /// it is done. The worker holds only `work` (destroyed on the worker); `reply` is called and
  /// released on the main context.
  static void run_in_thread(std::function<Result<Json>()> work, Reply reply);

  /// Receives the page's messages through `manager` (its script message handler with reply).
  void attach(WebKitUserContentManager* manager);
  /// The web view events go to (not owned; cleared with nullptr).
  void set_event_target(WebKitWebView* view) { view_ = view; }

  /// Sends an event to the page's `listen` handlers; `payload_json` is the handler's argument as JSON
  /// text. Returns false when there is no page to send to.
  bool emit_event(std::string_view name, std::string_view payload_json) const;

 private:
  std::string key_;
  std::map<std::string, Command, std::less<>> commands_;
  WebKitUserContentManager* manager_ = nullptr;
  unsigned long handler_id_ = 0;
  WebKitWebView* view_ = nullptr;
};

}  // namespace kelto
