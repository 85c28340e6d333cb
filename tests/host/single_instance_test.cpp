// A later launch hands its link to the running program over the instance socket.
#include "single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace quillory::host {
namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[] = "/tmp/quillory-instance-XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    root = base;
    // instance_folder derives the per-user folder from a runtime root and a data folder; a
    // temporary root keeps the test away from the real one.
    folder = instance_folder(root.string(), "/home/someone/.local/share/io.vorn.quillory.desktop");
  }
  void TearDown() override { fs::remove_all(root); }

  // Forwards from another thread while this one runs the main loop, as the two processes would.
  SingleInstance::Role launch_again(const std::string& link, std::string& message) {
    // The running instance only receives links while the GLib main context is iterated. So the
    // later launch runs on another thread while this thread iterates the context until the forward
    // completes.
    auto later = std::async(std::launch::async, [&] {
      std::unique_ptr<SingleInstance> none;
      return SingleInstance::claim_or_forward(folder, link, none, message);
    });
    while (later.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      // Each pass does one non-blocking iteration, then waits up to 5 ms on the future.
      g_main_context_iteration(nullptr, FALSE);
    }
    return later.get();
  }

  fs::path root;
  std::string folder;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsLinkToTheRunningOneAndStops) {
  std::unique_ptr<SingleInstance> running;
  std::string message;
  ASSERT_EQ(SingleInstance::claim_or_forward(folder, "", running, message),
            SingleInstance::Role::kPrimary)
      << message;
  // A folder claimed by the primary is owner-only, mode 0700.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  std::vector<std::string> links;
  running->on_link([&](const std::string& link) { links.push_back(link); });

  EXPECT_EQ(launch_again("quillory://open?handoff=1&action=jam&b64=AAE", message),
            SingleInstance::Role::kForwarded)
      << message;
  // An empty link is forwarded too and reaches on_link as an empty string, after the earlier link,
  // in launch order.
  EXPECT_EQ(launch_again("", message), SingleInstance::Role::kForwarded) << message;
  EXPECT_EQ(links, (std::vector<std::string>{"quillory://open?handoff=1&action=jam&b64=AAE", ""}));
}

TEST_F(SingleInstanceTest, TheNextProgramTakesOverAfterTheRunningOneEnds) {
  std::unique_ptr<SingleInstance> first;
  std::string message;
  ASSERT_EQ(SingleInstance::claim_or_forward(folder, "", first, message),
            SingleInstance::Role::kPrimary);
  // Dropping the primary releases its claim before the next launch tries.
  first.reset();
  // A socket left behind by a program that was killed does not keep the next one out.
  std::ofstream(folder + "/instance.sock") << "stale";
  std::unique_ptr<SingleInstance> second;
  EXPECT_EQ(SingleInstance::claim_or_forward(folder, "", second, message),
            SingleInstance::Role::kPrimary)
      << message;
}

TEST_F(SingleInstanceTest, AFolderOthersCanEnterIsRefused) {
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  std::unique_ptr<SingleInstance> running;
  std::string message;
  EXPECT_EQ(SingleInstance::claim_or_forward(folder, "", running, message),
            SingleInstance::Role::kFailed);
  EXPECT_EQ(message, folder + " is not a private folder of this user");
  EXPECT_EQ(running, nullptr);
}

TEST(InstanceFolder, OnePerDataFolderInTheRuntimeFolder) {
  // The same data folder always gives the same instance folder, and different data folders give
  // different ones, so each data folder has its own instance.
  const std::string a = instance_folder("/run/user/1000", "/home/a/.local/share/x");
  EXPECT_TRUE(a.starts_with("/run/user/1000/io.vorn.quillory.desktop/"));
  EXPECT_EQ(a, instance_folder("/run/user/1000", "/home/a/.local/share/x"));
  EXPECT_NE(a, instance_folder("/run/user/1000", "/home/b/.local/share/x"));
}

}  // namespace
}  // namespace quillory::host
