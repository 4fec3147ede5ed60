// The GTK side of the file store: the bridge commands queue writes, and each answer goes back to
// the page on the main thread once its write has landed on disk (or failed).
#include <glib.h>

#include <memory>
#include <utility>

#include "bridge.h"
#include "filestore.h"

namespace kelto {

namespace {

struct Answer {
  Reply reply;
  Result<Json> result;
};

// The store calls `done` on its worker thread. The answer always travels through an idle source of
// the main context: g_main_context_invoke would run it on the worker itself once the main loop has
// stopped (the final flush at quit), where WebKit must not be touched.
FileStore::Done answer_on_main_thread(Reply reply) {
  return [reply = std::move(reply)](const Result<void>& written) {
    auto* answer =
        new Answer{reply, written ? Result<Json>(Json(nullptr)) : Result<Json>(fail(written.error()))};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* a = static_cast<Answer*>(data);
          a->reply(std::move(a->result));
          return G_SOURCE_REMOVE;
        },
        answer, [](gpointer data) { delete static_cast<Answer*>(data); });
  };
}

const std::string* text_arg(const Json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

Error invalid(const char* cmd, const char* what) {
  return fail(std::string("invalid args for command `") + cmd + "`: " + what);
}

}  // namespace

void register_store_commands(Bridge& bridge, FileStore& store) {
  bridge.add_command("store_set", [&store](const Json& args, const Reply& reply) {
    const std::string* key = text_arg(args, "key");
    const std::string* value = text_arg(args, "value");
    if (!key || !value) return reply(invalid("store_set", "key and value must be texts"));
    auto queued = store.set(*key, std::make_shared<const std::string>(*value), answer_on_main_thread(reply));
    if (!queued) reply(fail(queued.error()));
  });
  bridge.add_command("store_remove", [&store](const Json& args, const Reply& reply) {
    const std::string* key = text_arg(args, "key");
    if (!key) return reply(invalid("store_remove", "key must be a text"));
    auto queued = store.remove(*key, answer_on_main_thread(reply));
    if (!queued) reply(fail(queued.error()));
  });
  bridge.add_command("store_import", [&store](const Json& args, const Reply& reply) {
    auto entries = args.find("entries");
    if (entries == args.end() || !entries->is_object())
      return reply(invalid("store_import", "entries must be an object"));
    std::map<std::string, std::string, std::less<>> texts;
    for (const auto& [key, value] : entries->items()) {
      if (!value.is_string()) return reply(invalid("store_import", "every entry must be a text"));
      texts.emplace(key, value.get<std::string>());
    }
    auto queued = store.import(texts, answer_on_main_thread(reply));
    if (!queued) reply(fail(queued.error()));
  });
}

}  // namespace kelto
