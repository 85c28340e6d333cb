/*
 * Tests the command dispatcher and the state registry. A dispatch looks up the name, checks the
 * arguments against the command's ArgSpec list with check_arguments, and only then runs the body.
 * Sync bodies run inside dispatch and answer there. Blocking and Task bodies run on a pool, and
 * their reply is posted back through the MainThreadPoster. FakeMainLoop plays that poster so each
 * test decides when posted replies run, and capture records each reply with the thread it arrived
 * on. A body that throws becomes a failed reply that names only the command.
 */
#include "dispatcher.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "host_state.hpp"

namespace quillory::host {
namespace {

// Stands in for the window's event loop: jobs posted from the pools run on the test thread.
class FakeMainLoop {
 public:
  // Pool threads post here, so the queue is guarded by the mutex, and the condition variable wakes
  // a waiting run_one.
  MainThreadPoster poster() {
    return [this](std::function<void()> job) {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      ready_.notify_one();
    };
  }
  // Blocks until a job is posted, then runs it outside the lock so the job itself may post again
  // without deadlock.
  void run_one() {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !jobs_.empty(); });
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
};

// result stays empty until a reply arrives, which separates "not answered yet" from a failed
// answer.
struct Answer {
  std::optional<Result<Json>> result;
  std::thread::id thread;
};

// The reply holds a reference to `answer`, so `answer` must outlive every call of the reply.
Reply capture(Answer& answer) {
  return [&answer](Result<Json> result) {
    answer.result = std::move(result);
    answer.thread = std::this_thread::get_id();
  };
}

TEST(CheckArguments, NamesTheArgumentAndTheCommand) {
  const std::vector<ArgSpec> specs{{"session", ArgType::U64}, {"data", ArgType::ByteList}};
  struct Case {
    Json args;
    const char* expected;  // empty = accepted
  } cases[] = {
      {{{"session", 1}, {"data", {0, 255}}}, ""},
      {{{"session", "1"}, {"data", {}}}, "invalid args `session` for command `hardware_write`"},
      {{{"session", -1}, {"data", {}}}, "invalid args `session`"},
      {{{"session", 1.5}, {"data", {}}}, "invalid args `session`"},
      {{{"session", 1}, {"data", {256}}}, "invalid args `data`"},
      {{{"session", 1}, {"data", {"a"}}}, "invalid args `data`"},
      {{{"session", 1}}, "missing required key data"},
      {Json::array(), "expected an object"},
  };
  // Each rejected case has one fault: a string, a negative or a fractional number for a U64; a
  // value above 255 or a non-number in a ByteList; a missing key; or arguments that are not an
  // object.
  for (const auto& c : cases) {
    const Status status = check_arguments("hardware_write", specs, c.args);
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(status.ok()) << c.args.dump() << ": " << status.message();
    } else {
      ASSERT_FALSE(status.ok()) << c.args.dump();
      // Only a substring is matched, so the full message may carry more detail around it.
      EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
    }
  }
}

TEST(CheckArguments, OptionalAcceptsAbsentAndNull) {
  const std::vector<ArgSpec> specs{{"with", ArgType::Text, /*optional=*/true}};
  // An optional argument may be absent or null, but when a value is present it must still have its
  // type.
  EXPECT_TRUE(check_arguments("open", specs, Json::object()).ok());
  EXPECT_TRUE(check_arguments("open", specs, {{"with", nullptr}}).ok());
  EXPECT_FALSE(check_arguments("open", specs, {{"with", 3}}).ok());
}

TEST(Dispatcher, RejectsUnknownNamesAndBadArgumentsBeforeTheBodyRuns) {
  FakeMainLoop loop;
  Dispatcher dispatcher(loop.poster());
  int runs = 0;
  dispatcher.add("count", run_command(Runs::Sync, {{"by", ArgType::U64}},
                                      [&runs](const Json& args) -> Result<Json> {
                                        runs += args["by"].get<int>();
                                        return Json(runs);
                                      }));
  Answer unknown, bad, good;
  // Lookup is case-sensitive, so "Count" is unknown. The string "1" fails checking, so the body
  // runs only for the good call and `runs` becomes 2 from `by` = 2.
  dispatcher.dispatch("Count", {{"by", 1}}, capture(unknown));
  dispatcher.dispatch("count", {{"by", "1"}}, capture(bad));
  dispatcher.dispatch("count", {{"by", 2}}, capture(good));
  EXPECT_FALSE(unknown.result->ok());
  EXPECT_FALSE(bad.result->ok());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(**good.result, 2);
}

TEST(Dispatcher, PoolBodiesRunOffTheMainThreadAndAnswerOnIt) {
  FakeMainLoop loop;
  Dispatcher dispatcher(loop.poster());
  std::promise<std::thread::id> body_thread;
  dispatcher.add("work",
                 run_command(Runs::Blocking, {}, [&body_thread](const Json&) -> Result<Json> {
                   body_thread.set_value(std::this_thread::get_id());
                   return Json("done");
                 }));
  Answer answer;
  dispatcher.dispatch("work", Json::object(), capture(answer));
  // run_one waits until the pool posts the reply and runs it, so the answer is filled in after
  // this line.
  loop.run_one();
  EXPECT_NE(body_thread.get_future().get(), std::this_thread::get_id());
  EXPECT_EQ(answer.thread, std::this_thread::get_id());
  EXPECT_EQ(**answer.result, "done");
}

TEST(Dispatcher, ATaskThatEndsAbnormallyIsReportedAsAFailure) {
  FakeMainLoop loop;
  Dispatcher dispatcher(loop.poster());
  dispatcher.add("explode", run_command(Runs::Task, {}, [](const Json&) -> Result<Json> {
                   throw std::runtime_error("boom");
                 }));
  Answer answer;
  dispatcher.dispatch("explode", Json::object(), capture(answer));
  loop.run_one();
  ASSERT_FALSE(answer.result->ok());
  // The exception's own text "boom" is not passed on; the failure only names the command.
  EXPECT_EQ(answer.result->message(), "command explode ended abnormally");
}

TEST(StateRegistry, RegisteringATypeTwiceAborts) {
  StateRegistry state;
  state.manage(std::make_unique<HardwareState>());
  // EXPECT_DEATH runs the statement in a child process, so the abort does not end the test binary.
  // The second check shows that get of an unregistered type aborts as well.
  EXPECT_DEATH(state.manage(std::make_unique<HardwareState>()), "registered twice");
  EXPECT_DEATH(state.get<AppUpdates>(), "missing");
}

}  // namespace
}  // namespace quillory::host

namespace quillory::host {
namespace {

TEST(Dispatcher, ASynchronousBodyThatThrowsAnswersAFailure) {
  FakeMainLoop loop;
  Dispatcher dispatcher(loop.poster());
  dispatcher.add("explode", run_command(Runs::Sync, {}, [](const Json&) -> Result<Json> {
                   throw std::runtime_error("boom");
                 }));
  Answer answer;
  dispatcher.dispatch("explode", Json::object(), capture(answer));
  // No run_one is needed here, because a Sync body's failure is answered inside dispatch itself.
  ASSERT_FALSE(answer.result->ok());
  EXPECT_EQ(answer.result->message(), "command explode ended abnormally");
}

}  // namespace
}  // namespace quillory::host
