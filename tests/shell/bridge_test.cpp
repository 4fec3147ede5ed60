// Bridge messages: only this run's key opens the command table; replies and events as the page reads them.
#include "bridge.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelto {
namespace {

using nlohmann::json;

// The one key the bridge tests expect. The cases below vary it by a last character, a trailing
// space, its type and its place in the message, so a loose comparison would show up.
constexpr const char* kKey = "0123abcd";

TEST(BridgeMessages, OnlyAMessageCarryingThisRunsKeyIsAccepted) {
  struct Case {
    std::string message;
    bool accepted;
  };
  // A message may leave out `args` or send null. It is refused when the key is missing, empty,
  // different or not a string, when the JSON is not an object, and when the text does not parse at
  // all.
  const std::vector<Case> cases = {
      {R"({"key":"0123abcd","cmd":"platform_info","args":{}})", true},
      {R"({"key":"0123abcd","cmd":"platform_info"})", true},
      {R"({"key":"0123abcd","cmd":"platform_info","args":null})", true},
      {R"({"cmd":"platform_info","args":{}})", false},
      {R"({"key":"","cmd":"platform_info"})", false},
      {R"({"key":"0123abce","cmd":"platform_info"})", false},
      {R"({"key":"0123abcd ","cmd":"platform_info"})", false},
      {R"({"key":123,"cmd":"platform_info"})", false},
      {R"("0123abcd")", false},
      {R"(["0123abcd","platform_info"])", false},
      {"not json", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto call = parse_bridge_message(c.message, kKey);
    EXPECT_EQ(call.ok(), c.accepted) << c.message;
    // Both conditions are tested so that a message accepted by mistake fails the check above
    // without this block asking a success result for its error.
    if (!c.accepted && !call.ok()) {
      // Unparsable text and a wrong key get the same answer, so the refusal does not tell the
      // sender which of the two it was.
      EXPECT_EQ(call.error(), "refused: the message does not come from the Kelto page");
    }
  }
}

// The empty key in the message equals the expected one here, so comparing the two strings is not
// enough: an empty expected key has to be refused before the comparison counts.
TEST(BridgeMessages, AnEmptyExpectedKeyRefusesEverything) {
  EXPECT_FALSE(parse_bridge_message(R"({"key":"","cmd":"x"})", "").ok());
}

TEST(BridgeMessages, CommandAndArgumentsAreTakenFromAnAcceptedMessage) {
  auto call =
      parse_bridge_message(R"({"key":"0123abcd","cmd":"fetch_apple_calendar","args":{"daysBack":7}})", kKey);
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call->cmd, "fetch_apple_calendar");
  EXPECT_EQ(call->args, json({{"daysBack", 7}}));

  // The right key does not make a message complete: without `cmd` it is still refused.
  EXPECT_FALSE(parse_bridge_message(R"({"key":"0123abcd","args":{}})", kKey).ok());
  // Absent or null arguments are accepted above, but an array is not. This error names the
  // command, because the key has already been matched.
  auto bad_args = parse_bridge_message(R"({"key":"0123abcd","cmd":"x","args":[1]})", kKey);
  ASSERT_FALSE(bad_args.ok());
  EXPECT_EQ(bad_args.error(), "invalid args for command `x`: expected an object");
}

TEST(BridgeKey, EachRunGetsADifferentLongRandomKey) {
  std::set<std::string> keys;
  for (int i = 0; i < 20; ++i) {
    auto key = make_bridge_key();
    // 64 characters from the lowercase hexadecimal alphabet are the text form of 32 bytes.
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    keys.insert(key);
  }
  // The set drops duplicates, so it reaches 20 entries only if no two of the keys are equal.
  EXPECT_EQ(keys.size(), 20u);
}

TEST(BridgeScript, CarriesTheKeyTheOriginsAndThePageConfiguration) {
  // The quote in the key would end the script's string literal early unless it is escaped, while
  // the closing tag in the configuration has to come through unchanged.
  auto script = bridge_script("k\"ey", {"kelto-app://app"}, json{{"firebase", {{"apiKey", "</script>"}}}});
  EXPECT_NE(script.find(R"(const KEY = "k\"ey";)"), std::string::npos);
  EXPECT_NE(script.find(R"(const ORIGINS = ["kelto-app://app"];)"), std::string::npos);
  EXPECT_NE(script.find(R"(config: freeze({"firebase":{"apiKey":"</script>"}}))"), std::string::npos);
  EXPECT_EQ(script.find("__KEY__"), std::string::npos);
  EXPECT_EQ(script.find("__CONFIG__"), std::string::npos);
}

// Both the stored value and the configuration contain placeholder names. If the placeholders were
// replaced one after another over the whole text, a later pass would rewrite what an earlier one
// had put in, so inserted text must not be scanned again.
TEST(BridgeScript, StoredValuesArriveVerbatimEvenWhenTheyLookLikePlaceholders) {
  const std::string store =
      json{{"fresh", false}, {"values", {{"kelt_v2", "__KEY__ __CONFIG__ __STORE__ __ORIGINS__"}}}}.dump();
  auto script = bridge_script("k", {"kelto-app://app"}, json{{"site", {{"name", "__STORE__"}}}}, store);
  EXPECT_NE(script.find("let storeData = " + store + ";"), std::string::npos);
  EXPECT_NE(script.find(R"(config: freeze({"site":{"name":"__STORE__"}}))"), std::string::npos);
  // Without a store argument the page finds null, which it can tell apart from a store that is
  // empty.
  EXPECT_NE(bridge_script("k", {}, json::object()).find("let storeData = null;"), std::string::npos);
}

TEST(BridgeEvents, AnEventCallsThePagesDispatcherWithTheJsonPayload) {
  // The guard in front of the call makes the script do nothing on a page where `window.__KELTO__`
  // is not set. The payload goes in as a JavaScript value, so the page has nothing to parse.
  EXPECT_EQ(event_script("deep-link", R"("kelto://auth?code=1&state=2")"),
            R"(window.__KELTO__ && window.__KELTO__.__emit("deep-link", "kelto://auth?code=1&state=2");)");
  EXPECT_EQ(event_script("x", R"({"urls":["a"]})"),
            R"(window.__KELTO__ && window.__KELTO__.__emit("x", {"urls":["a"]});)");
  // A payload that is not JSON is delivered as text rather than as script.
  EXPECT_EQ(event_script("x", "alert(1)"),
            R"js(window.__KELTO__ && window.__KELTO__.__emit("x", "alert(1)");)js");
}

TEST(BridgeReplies, SuccessCarriesTheValueAndFailureTheErrorText) {
  // The expected texts depend on key order: nlohmann::json sorts object keys, so "error" comes
  // before "ok" and "ok" before "value".
  EXPECT_EQ(reply_json(Result<json>(json("CAL|a|b|\n"))), R"({"ok":true,"value":"CAL|a|b|\n"})");
  EXPECT_EQ(reply_json(Result<json>(json(nullptr))), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_json(Result<json>(fail("Failed to run osascript: No such file or directory"))),
            R"({"error":"Failed to run osascript: No such file or directory","ok":false})");
  // The byte FF cannot occur in UTF-8, and a plain `dump()` throws on it. The reply has to be
  // written with replacement instead, which turns the byte into U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(reply_json(Result<json>(json("bad \xFF"))), "{\"ok\":true,\"value\":\"bad \xEF\xBF\xBD\"}");
}

TEST(BridgeConsole, PageConsoleLinesArePrintedWithTheirLevel) {
  EXPECT_EQ(format_console_line(json{{"level", "warn"}, {"text", "[GCal] token expired"}}),
            "WARN [GCal] token expired");
  EXPECT_EQ(format_console_line(json{{"level", "log"}, {"text", "a\nb"}}), "LOG a\nb");
  // A missing level counts as "log" and a missing text as empty, so a line is still produced, with
  // the space after the level kept.
  EXPECT_EQ(format_console_line(json::object()), "LOG ");
}

TEST(BridgeCommands, AnUnknownCommandIsNotFoundAndAKnownOneRuns) {
  Bridge bridge;
  // This handler replies before it returns, so `answers` is filled as soon as `dispatch` comes
  // back and no main loop has to run.
  bridge.add_command("echo", [](const json& args, const Reply& reply) { reply(args); });
  std::vector<std::string> answers;
  auto record = [&](Result<json> r) { answers.push_back(r ? r.value().dump() : "error: " + r.error()); };
  bridge.dispatch("echo", json{{"a", 1}}, record);
  // An unknown command is answered through the same reply as a known one, so a caller waiting for
  // an answer gets one.
  bridge.dispatch("nope", json::object(), record);
  EXPECT_EQ(answers, (std::vector<std::string>{R"({"a":1})", "error: command nope not found"}));
}

// Records the thread that destroys it (a stand-in for the page's WebKit reply and JavaScript values).
struct ReleaseProbe {
  // Not owned, so the promise must outlive the probe. It can be set only once: a second probe on
  // the same promise would throw from its destructor and end the process.
  std::promise<std::thread::id>* released;
  ~ReleaseProbe() { released->set_value(std::this_thread::get_id()); }
};

// Work handed to the main thread runs only while its main context is iterated, so the tests have
// to do that themselves. The iteration does not block, which lets the deadline be checked on each
// turn. Nothing is returned at a timeout, so callers check their condition again afterwards.
void run_main_context_until(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
}

TEST(BridgeThreads, AWorkerThatEndsAfterTheAnswerLeavesTheReplyToTheMainThread) {
  const auto main_thread = std::this_thread::get_id();
  std::promise<std::thread::id> released;
  auto released_on = released.get_future();
  std::atomic<bool> main_is_past_the_answer{false};
  // The pointer is null, but a shared_ptr with a custom deleter still calls it when the last copy
  // goes. That turns the destruction of the work into a point where the worker can be held.
  std::promise<void> worker_ended;
  // Held by the work, so the worker ends only once the main thread is past the answer.
  auto hold_worker = std::shared_ptr<void>(nullptr, [&](void*) {
    while (!main_is_past_the_answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker_ended.set_value();
  });
  // A default-constructed id equals that of no running thread, so it serves as "not answered yet".
  std::thread::id answered_on;
  // Built directly with `new`, because a temporary probe would set the promise in its own
  // destructor, before the test has begun.
  auto probe = std::shared_ptr<ReleaseProbe>(new ReleaseProbe{&released});
  // The work waits until the test has dropped its own copies: were the worker to end first, the
  // last copy of `hold_worker` would be the test's, and its release would wait on itself.
  std::promise<void> copies_dropped;
  // A shared_future can be copied, which keeps the lambda that captures it copyable; a plain
  // future can only be moved.
  std::shared_future<void> dropped = copies_dropped.get_future().share();
  Bridge::run_in_thread([hold_worker, dropped]() -> Result<json> {
                          dropped.wait();
                          return json("done");
                        },
                        [probe, &answered_on](Result<json> r) {
                          EXPECT_EQ(r.value(), json("done"));
                          answered_on = std::this_thread::get_id();
                        });
  // After these two resets the remaining copies belong to the work and to the reply, so the code
  // under test decides which thread releases them.
  hold_worker.reset();
  probe.reset();
  copies_dropped.set_value();

  run_main_context_until([&] { return answered_on != std::thread::id(); });
  // The worker has been spinning in the deleter until now, while the main thread has already run
  // the answer. A copy of the reply still held by the worker would therefore be the last one,
  // which is the case this test is after.
  main_is_past_the_answer = true;
  ASSERT_EQ(worker_ended.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The release may itself be waiting in the main context, so it is iterated again. Waiting zero
  // seconds only polls the future.
  run_main_context_until(
      [&] { return released_on.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });

  EXPECT_EQ(answered_on, main_thread);
  // `get()` would block for good on a promise that was never set, so readiness is asserted first.
  ASSERT_EQ(released_on.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(released_on.get(), main_thread);
}

TEST(BridgeThreads, AReplyWhoseLastCopyGoesOnAnotherThreadIsReleasedOnTheMainThread) {
  const auto main_thread = std::this_thread::get_id();
  std::promise<std::thread::id> released;
  auto released_on = released.get_future();
  auto probe = std::shared_ptr<ReleaseProbe>(new ReleaseProbe{&released});
  int answers = 0;
  Reply reply = main_thread_reply([probe, &answers](Result<json>) { ++answers; });
  probe.reset();
  reply(json(nullptr));  // answered on the main thread, as a command that keeps a copy elsewhere does
  // The move leaves the thread with the reply and the assignment drops it inside the thread body.
  // The join makes sure this has happened before the main context is iterated.
  std::thread([copy = std::move(reply)]() mutable { copy = nullptr; }).join();

  run_main_context_until(
      [&] { return released_on.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  // Handing the reply back for release must not call it a second time.
  EXPECT_EQ(answers, 1);
  ASSERT_EQ(released_on.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(released_on.get(), main_thread);
}

TEST(BridgeThreads, AReplyCalledOnAnotherThreadAnswersOnTheMainThread) {
  const auto main_thread = std::this_thread::get_id();
  std::optional<std::thread::id> answered_on;
  std::optional<Result<json>> answer;
  // The callback writes to locals by reference, so the main context has to run it before the test
  // returns.
  Reply reply = main_thread_reply([&](Result<json> result) {
    answered_on = std::this_thread::get_id();
    answer.emplace(std::move(result));
  });
  std::thread([copy = reply] { copy(json{{"done", true}}); }).join();
  // The worker has been joined, so a direct call would have set the value by now. That it is still
  // empty shows the answer is waiting for the main context.
  EXPECT_FALSE(answered_on.has_value()) << "not answered on the worker";
  run_main_context_until([&] { return answered_on.has_value(); });
  ASSERT_TRUE(answered_on.has_value());
  EXPECT_EQ(*answered_on, main_thread);
  ASSERT_TRUE(answer->ok());
  EXPECT_EQ(answer->value(), (json{{"done", true}}));
}

}  // namespace
}  // namespace kelto
