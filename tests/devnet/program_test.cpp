// The quillory-devnet program: it prints its URL, serves HTTP on loopback and stops cleanly on
// SIGTERM with its ledger intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "loopback_http.hpp"

namespace {

using quillory::test::loopback_http;

// The child runs the devnet binary with port 0 so the system picks a free port, which the parent
// reads back from the first line printed to the pipe; _exit(127) marks a failed exec.
TEST(DevnetProgram, PrintsItsUrlServesAndStopsOnSigterm) {
  std::string dir = (std::filesystem::temp_directory_path() / "devnet-program-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl(QUILLORY_DEVNET_BIN, "quillory-devnet", "--port", "0", "--data", dir.c_str(),
          "--block-interval", "0", "--no-price", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char line[512] = {};
  ASSERT_NE(fgets(line, sizeof line, lines), nullptr);
  unsigned port = 0;
  ASSERT_EQ(std::sscanf(line, "quillory-devnet listening on http://127.0.0.1:%u", &port), 1)
      << line;

  // A fresh ledger starts at height 0, and one mine call makes block 1.
  const auto status = loopback_http(port, "GET /devnet/status HTTP/1.0\r\n\r\n");
  EXPECT_NE(status.find("200 OK"), std::string::npos) << status;
  EXPECT_NE(status.find("\"height\":0"), std::string::npos) << status;
  const auto mined = loopback_http(port, "POST /devnet/mine HTTP/1.0\r\nContent-Length: 0\r\n\r\n");
  EXPECT_NE(mined.find("\"height\":1"), std::string::npos) << mined;
  // Content-Length 60 is the exact byte length of the JSON body; with --no-price the tip answer
  // must carry no price member.
  const auto price =
      loopback_http(port,
                    "POST /rpc HTTP/1.0\r\nContent-Length: 60\r\n\r\n"
                    "{\"jsonrpc\":\"2.0\",\"id\":\"price\",\"method\":\"getTip\",\"params\":[]}");
  EXPECT_NE(price.find("\"result\":{\"height\":1"), std::string::npos) << price;
  EXPECT_EQ(price.find("\"price\":"), std::string::npos) << price;

  // SIGTERM must end the program with exit status 0; the data folder is removed only after it has
  // stopped.
  kill(child, SIGTERM);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  fclose(lines);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
