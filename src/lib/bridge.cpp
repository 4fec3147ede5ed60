#include "bridge.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "gobject.h"

namespace kelto {

namespace {

// Installed at document start in the top frame. The key lives only in this closure: frames and
// windows of other origins can reach the message handler but cannot produce it, so the shell refuses
// their messages. Replies arrive as {ok, value | error}; a failure rejects with the error text.
constexpr std::string_view kBridgeTemplate = R"JS((() => {
  'use strict';
  const ORIGINS = __ORIGINS__;
  if (window.top !== window || !ORIGINS.includes(location.protocol + '//' + location.host)) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kelto;
  if (!handler || window.__KELTO__) return;
  const KEY = __KEY__;
  // The file store's values as they were when this document started; the page's storage helper
  // takes them once (`store.take`).
  let storeData = __STORE__;
  const post = handler.postMessage.bind(handler);
  const listeners = new Map();
  // Console lines go to the shell, which writes them to its standard output.
  const show = (v) => {
    if (typeof v === 'string') return v;
    if (v instanceof Error) return v.stack ? v.message + '\n' + v.stack : String(v);
    try { const j = JSON.stringify(v); return j === undefined ? String(v) : j; } catch { return String(v); }
  };
  const tell = (level, text) => { try { post({ key: KEY, cmd: 'console', args: { level, text } }).catch(() => {}); } catch {} };
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[level];
    console[level] = function (...args) { tell(level, args.map(show).join(' ')); return original.apply(this, args); };
  }
  addEventListener('error', (e) => tell('error', 'Uncaught ' + (e.error ? show(e.error) : e.message) +
    (e.filename ? ' (' + e.filename + ':' + e.lineno + ')' : '')));
  addEventListener('unhandledrejection', (e) => tell('error', 'Unhandled rejection: ' + show(e.reason)));
  const freeze = (v) => {
    if (v && typeof v === 'object') { Object.values(v).forEach(freeze); Object.freeze(v); }
    return v;
  };
  const send = (message) => post(message).then(
    (r) => { if (r && r.ok) return r.value; throw r && 'error' in r ? r.error : 'no answer from the shell'; },
    (e) => { throw e && e.message ? e.message : String(e); });
  const invoke = (cmd, args) => {
    let message;
    try {
      message = { key: KEY, cmd: String(cmd), args: args === undefined ? {} : JSON.parse(JSON.stringify(args)) };
    } catch (e) {
      return Promise.reject('invalid args for command `' + String(cmd) + '`: ' + e.message);
    }
    return send(message);
  };
  // The file store. A write's text goes to the shell as it is, without the JSON copy `invoke`
  // makes of its arguments: the plan document runs to megabytes. Each write settles once it is on disk.
  const store = storeData && Object.freeze({
    take: () => { const data = storeData; storeData = null; return data; },
    set: (key, value) => send({ key: KEY, cmd: 'store_set', args: { key: String(key), value: String(value) } }),
    remove: (key) => invoke('store_remove', { key: String(key) }),
    import: (entries) => invoke('store_import', { entries }),
  });
  const listen = (event, handler) => {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    const entry = (payload) => handler(payload);
    listeners.get(name).add(entry);
    return Promise.resolve(() => { listeners.get(name).delete(entry); });
  };
  const emit = (name, payload) => {
    for (const entry of [...(listeners.get(name) || [])]) {
      try { entry(payload); } catch (e) { console.error('[Bridge] ' + name + ' handler failed:', e); }
    }
  };
  const bridge = {
    invoke,
    listen,
    open: (url) => invoke('opener_open', { path: String(url) }),
    config: freeze(__CONFIG__),
  };
  if (store) bridge.store = store;
  Object.defineProperty(bridge, '__emit', { value: emit });
  Object.defineProperty(window, '__KELTO__', { value: Object.freeze(bridge), enumerable: false });
})();
)JS";

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size())) {
    text.replace(pos, what.size(), with);
  }
}

// One pending answer to the page. Answers with an error if dropped unanswered, so no promise
// stays pending forever.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (!answered_) answer(fail("the command ended without an answer"));
    webkit_script_message_reply_unref(reply_);
  }

  void answer(const Result<Json>& result) {
    if (answered_) return;
    answered_ = true;
    std::string text = reply_json(result);
    GRef<JSCValue> value(jsc_value_new_from_json(context_.get(), text.c_str()));
    if (value) {
      webkit_script_message_reply_return_value(reply_, value.get());
    } else {
      webkit_script_message_reply_return_error_message(reply_, "the shell's answer could not be read");
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  GRef<JSCContext> context_;
  bool answered_ = false;
};

// The page's message as JSON. Texts are read straight from the script value: the plan the file
// store receives runs to megabytes, and escaping it into JSON text and parsing that back would hold
// this thread for a noticeable time. Plain objects are walked; anything else goes through JSON text.
Json json_from_jsc(JSCValue* value, int depth = 0) {
  if (jsc_value_is_string(value)) {
    g_autofree char* text = jsc_value_to_string(value);
    return Json(std::string(text ? text : ""));
  }
  constexpr int kMaxDepth = 4;
  if (depth < kMaxDepth && jsc_value_is_object(value) && !jsc_value_is_array(value) &&
      !jsc_value_is_function(value)) {
    Json out = Json::object();
    g_auto(GStrv) names = jsc_value_object_enumerate_properties(value);
    for (char** name = names; name && *name; ++name) {
      GRef<JSCValue> member(jsc_value_object_get_property(value, *name));
      // As JSON.stringify does: members that are undefined or functions are left out.
      if (!member || jsc_value_is_undefined(member.get()) || jsc_value_is_function(member.get())) continue;
      out[*name] = json_from_jsc(member.get(), depth + 1);
    }
    return out;
  }
  g_autofree char* text = jsc_value_to_json(value, 0);
  if (!text) return Json();
  Json parsed = Json::parse(text, nullptr, false);
  return parsed.is_discarded() ? Json() : parsed;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  const auto* bridge = static_cast<const Bridge*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  Reply answer = main_thread_reply([pending](Result<Json> result) { pending->answer(result); });
  try {
    auto call = check_bridge_message(json_from_jsc(value), bridge->key());
    if (!call) {
      std::fprintf(stderr, "[Bridge] %s\n", call.error().c_str());
      answer(fail(call.error()));
      return TRUE;
    }
    bridge->dispatch(call->cmd, call->args, answer);
  } catch (const std::exception& e) {
    answer(fail(std::string("the shell failed: ") + e.what()));
  }
  return TRUE;
}

// A reply and the thread it lives on.
struct HomedReply {
  Reply reply;
  std::thread::id home;
};

// Releases a reply on its own thread. A reply holds the page's WebKit reply and JavaScript context,
// which only the main thread may touch: when another thread drops the last copy (a worker that
// ends after the page has its answer), the release waits for the main loop.
struct HomedReplyRelease {
  void operator()(HomedReply* held) const {
    if (std::this_thread::get_id() == held->home) {
      delete held;
      return;
    }
    g_idle_add_full(
        G_PRIORITY_DEFAULT, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, held,
        [](gpointer p) { delete static_cast<HomedReply*>(p); });
  }
};

// The main-context side of a worker's job: the reply, and the result once the worker has one.
struct ThreadAnswer {
  Reply reply;
  std::optional<Result<Json>> result;
};

Result<Json> run_work(const std::function<Result<Json>()>& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("the command failed");
  }
}

}  // namespace

Reply main_thread_reply(Reply reply) {
  std::shared_ptr<HomedReply> held(new HomedReply{std::move(reply), std::this_thread::get_id()},
                                   HomedReplyRelease{});
  return [held](Result<Json> result) {
    if (std::this_thread::get_id() == held->home) return held->reply(std::move(result));
    // Answered on another thread: the answer goes to the main loop, where the page's reply lives.
    using Hop = std::pair<std::shared_ptr<HomedReply>, Result<Json>>;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* hop = static_cast<Hop*>(data);
          hop->first->reply(std::move(hop->second));
          return G_SOURCE_REMOVE;
        },
        new Hop(held, std::move(result)), [](gpointer data) { delete static_cast<Hop*>(data); });
  };
}

Result<BridgeCall> parse_bridge_message(std::string_view message_json, std::string_view key) {
  return check_bridge_message(Json::parse(message_json, nullptr, false), key);
}

Result<BridgeCall> check_bridge_message(Json message, std::string_view key) {
  constexpr const char* kRefused = "refused: the message does not come from the Kelto page";
  if (message.is_discarded() || !message.is_object()) return fail(kRefused);
  auto k = message.find("key");
  if (key.empty() || k == message.end() || !k->is_string() || k->get_ref<const std::string&>() != key) {
    return fail(kRefused);
  }
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return fail("invalid message: no command name");
  BridgeCall call{cmd->get<std::string>(), Json::object()};
  auto args = message.find("args");
  if (args != message.end() && !args->is_null()) {
    if (!args->is_object()) return fail("invalid args for command `" + call.cmd + "`: expected an object");
    call.args = std::move(*args);
  }
  return call;
}

std::string make_bridge_key() {
  std::array<unsigned char, 32> bytes{};
  bool filled = false;
  if (FILE* f = std::fopen("/dev/urandom", "rb")) {
    filled = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
  }
  if (!filled) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key.push_back(kHex[b >> 4]);
    key.push_back(kHex[b & 15]);
  }
  return key;
}

std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string bridge_script(std::string_view key, const std::vector<std::string>& origins, const Json& config,
                          std::string_view store_json) {
  std::string script(kBridgeTemplate);
  replace_all(script, "__ORIGINS__", dump_json(Json(origins)));
  replace_all(script, "__KEY__", dump_json(Json(std::string(key))));
  replace_all(script, "__CONFIG__", dump_json(config));
  // Last and once: the stored values are the user's text, which no other replacement may scan.
  // Only the origins and the key come before the placeholder, so its first occurrence is its own.
  if (auto pos = script.find("__STORE__"); pos != std::string::npos) {
    script.replace(pos, std::string_view("__STORE__").size(), store_json.empty() ? "null" : store_json);
  }
  return script;
}

std::string event_script(std::string_view name, std::string_view payload_json) {
  Json payload = Json::parse(payload_json, nullptr, false);
  if (payload.is_discarded()) payload = Json(std::string(payload_json));
  return "window.__KELTO__ && window.__KELTO__.__emit(" + dump_json(Json(std::string(name))) + ", " +
         dump_json(payload) + ");";
}

std::string format_console_line(const Json& args) {
  std::string level = "LOG";
  std::string text;
  if (auto l = args.find("level"); l != args.end() && l->is_string()) {
    level = l->get<std::string>();
    for (auto& c : level) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (auto t = args.find("text"); t != args.end() && t->is_string()) text = t->get<std::string>();
  return level + " " + text;
}

std::string reply_json(const Result<Json>& result) {
  if (result) return dump_json(Json{{"ok", true}, {"value", result.value()}});
  return dump_json(Json{{"ok", false}, {"error", result.error()}});
}

Bridge::Bridge() : key_(make_bridge_key()) {
  add_command("console", [](const Json& args, const Reply& reply) {
    std::string line = "CONSOLE " + format_console_line(args) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    reply(Json(nullptr));
  });
}

Bridge::~Bridge() {
  // The window may already have released the manager (application shutdown): the weak pointer
  // then reads nullptr and there is nothing left to disconnect.
  if (manager_) {
    if (handler_id_) g_signal_handler_disconnect(manager_, handler_id_);
    g_object_remove_weak_pointer(G_OBJECT(manager_), reinterpret_cast<gpointer*>(&manager_));
  }
}

void Bridge::add_command(std::string name, Command command) {
  commands_[std::move(name)] = std::move(command);
}

bool Bridge::has_command(const std::string& name) const { return commands_.count(name) > 0; }

void Bridge::dispatch(const std::string& cmd, const Json& args, const Reply& reply) const {
  auto it = commands_.find(cmd);
  if (it == commands_.end()) return reply(fail("command " + cmd + " not found"));
  it->second(args, reply);
}

void Bridge::run_in_thread(std::function<Result<Json>()> work, Reply reply) {
  // The answer stays with the main context: the worker fills in its result and hands it back in an
  // idle source, which calls the reply and then releases it there, however long the worker itself
  // takes to end afterwards.
  auto answer = std::make_unique<ThreadAnswer>(ThreadAnswer{std::move(reply), std::nullopt});
  GMainContext* context = g_main_context_ref_thread_default();
  try {
    std::thread([work = std::move(work), answer = answer.get(), context] {
      answer->result.emplace(run_work(work));
      GSource* source = g_idle_source_new();
      g_source_set_callback(
          source,
          [](gpointer data) -> gboolean {
            auto* a = static_cast<ThreadAnswer*>(data);
            a->reply(std::move(*a->result));
            return G_SOURCE_REMOVE;
          },
          answer, [](gpointer data) { delete static_cast<ThreadAnswer*>(data); });
      g_source_attach(source, context);
      g_source_unref(source);
      g_main_context_unref(context);
    }).detach();
    answer.release();  // now the idle source's
  } catch (const std::system_error& e) {
    g_main_context_unref(context);
    answer->reply(fail(std::string("cannot start a worker thread: ") + e.what()));
  }
}

void Bridge::attach(WebKitUserContentManager* manager) {
  manager_ = manager;
  g_object_add_weak_pointer(G_OBJECT(manager), reinterpret_cast<gpointer*>(&manager_));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
  handler_id_ =
      g_signal_connect(manager, "script-message-with-reply-received::kelto", G_CALLBACK(on_message), this);
}

bool Bridge::emit_event(std::string_view name, std::string_view payload_json) const {
  if (!view_) return false;
  std::string script = event_script(name, payload_json);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  return true;
}

}  // namespace kelto
