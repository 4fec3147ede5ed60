/*
 * Gives the page commands to read, store and delete its tokens in the desktop's secret service
 * through libsecret. Each command checks its arguments, moves its reply into a heap-allocated Call
 * and starts an asynchronous request with that Call as user data; the finish callback takes it
 * back, answers and frees it. A time-out cancels the request rather than answering by itself, so
 * the callback remains the one place where a started request is answered.
 */
#include "credentials.h"

#include <libsecret/secret.h>

#include <array>
#include <memory>
#include <string>

#include "bridge.h"
#include "gobject.h"

namespace kelto {

namespace {

constexpr std::array<std::string_view, 3> kKeys = {"kelt_gcal_token", "kelt_notion_token",
                                                   "kelt_slack_token"};

// Items are matched on this schema and its single `key` attribute; the null entry ends the
// attribute list. The object is static, so the pointer stays valid while requests are running.
const SecretSchema* token_schema() {
  static const SecretSchema schema = {
      "com.keltoplan.desktop.Token",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// One credential-store call in flight: its reply, a cancellable and the time-out (if any) that
// cancels it.
struct Call {
  Reply reply;
  GRef<GCancellable> cancellable{g_cancellable_new()};
  guint timeout = 0;
  bool timed_out = false;

  // The timer holds a raw `this`, so a Call must stay at one address until it is destroyed. A wait
  // of 0 means no timer, as for credential_set.
  Call(Reply r, std::string_view command) : reply(std::move(r)) {
    const unsigned seconds = credential_wait_seconds(command);
    if (!seconds) return;
    timeout = g_timeout_add_seconds(
        seconds,
        [](gpointer data) -> gboolean {
          auto* call = static_cast<Call*>(data);
          // Returning G_SOURCE_REMOVE drops the source, so the id is cleared here; otherwise the
          // destructor would try to remove a source that is already gone.
          call->timeout = 0;
          call->timed_out = true;
          g_cancellable_cancel(call->cancellable.get());
          return G_SOURCE_REMOVE;
        },
        this);
  }
  // A request that finishes before its time-out must take the timer with it, or the timer would
  // fire on a freed Call.
  ~Call() {
    if (timeout) g_source_remove(timeout);
  }
  // After a time-out the error would only say that the request was cancelled, so the real cause is
  // named instead.
  std::string why(const GError* error) const {
    if (timed_out) return "the credential store did not answer";
    return error ? error->message : "unknown error";
  }
};

Result<std::string> key_arg(const Json& args, const char* command) {
  auto it = args.find("key");
  if (it == args.end() || !it->is_string()) {
    return fail(std::string("invalid args `key` for command `") + command + "`: expected a text");
  }
  auto key = it->get<std::string>();
  if (!is_credential_key(key)) return fail("credential key not allowed: " + key);
  return key;
}

GHashTable* attributes_for(const std::string& key) {
  GHashTable* attrs = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(attrs, g_strdup("key"), g_strdup(key.c_str()));
  return attrs;
}

void credential_get(const Json& args, Reply reply) {
  auto key = key_arg(args, "credential_get");
  if (!key) return reply(fail(key.error()));
  // The reply moves into the Call here, so a refusal has to be answered before this line.
  auto* call = new Call(std::move(reply), "credential_get");
  g_autoptr(GHashTable) attrs = attributes_for(key.value());
  // No SECRET_SEARCH_UNLOCK: a locked store is never prompted for and reads as "no stored token".
  secret_service_search(
      nullptr, token_schema(), attrs, static_cast<SecretSearchFlags>(SECRET_SEARCH_LOAD_SECRETS),
      call->cancellable.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        g_autoptr(GError) error = nullptr;
        GList* items = secret_service_search_finish(nullptr, result, &error);
        Json value = nullptr;
        // Takes the first item with a readable text. An item whose secret was not loaded, such as
        // a locked one, is passed over, as is a secret that is not text.
        for (GList* l = items; l; l = l->next) {
          g_autoptr(SecretValue) secret = secret_item_get_secret(SECRET_ITEM(l->data));
          if (!secret) continue;
          const char* text = secret_value_get_text(secret);
          if (text) {
            value = std::string(text);
            break;
          }
        }
        g_list_free_full(items, g_object_unref);
        // A failed or timed-out search is only logged: the page still gets null, the same answer
        // as for no stored token.
        if (error) std::fprintf(stderr, "[Credentials] no stored token: %s\n", call->why(error).c_str());
        call->reply(value);
      },
      call);
}

void credential_set(const Json& args, Reply reply) {
  auto key = key_arg(args, "credential_set");
  if (!key) return reply(fail(key.error()));
  auto value = args.find("value");
  if (value == args.end() || !value->is_string()) {
    return reply(fail("invalid args `value` for command `credential_set`: expected a text"));
  }
  auto* call = new Call(std::move(reply), "credential_set");
  std::string label = "Kelto: " + key.value();
  g_autoptr(GHashTable) attrs = attributes_for(key.value());
  secret_password_storev(
      token_schema(), attrs, SECRET_COLLECTION_DEFAULT, label.c_str(),
      value->get_ref<const std::string&>().c_str(), call->cancellable.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        g_autoptr(GError) error = nullptr;
        if (secret_password_store_finish(result, &error)) return call->reply(Json(nullptr));
        call->reply(fail("could not store the token: " + call->why(error)));
      },
      call);
}

void credential_delete(const Json& args, Reply reply) {
  auto key = key_arg(args, "credential_delete");
  if (!key) return reply(fail(key.error()));
  auto* call = new Call(std::move(reply), "credential_delete");
  g_autoptr(GHashTable) attrs = attributes_for(key.value());
  secret_password_clearv(
      token_schema(), attrs, call->cancellable.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        g_autoptr(GError) error = nullptr;
        secret_password_clear_finish(result, &error);  // false without error: nothing was stored
        // The error decides, not the return value, so deleting a token that was never stored
        // succeeds.
        if (error) return call->reply(fail("could not delete the token: " + call->why(error)));
        call->reply(Json(nullptr));
      },
      call);
}

}  // namespace

unsigned credential_wait_seconds(std::string_view command) { return command == "credential_set" ? 0 : 5; }

// Compares the whole key with the fixed list, which keeps the page from reaching other keys
// through these commands.
bool is_credential_key(std::string_view key) {
  for (auto k : kKeys) {
    if (k == key) return true;
  }
  return false;
}

void register_credential_commands(Bridge& bridge) {
  bridge.add_command("credential_get", credential_get);
  bridge.add_command("credential_set", credential_set);
  bridge.add_command("credential_delete", credential_delete);
}

}  // namespace kelto
