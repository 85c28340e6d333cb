// quillory-devnet: a local Nockchain provider. See tools/devnet/README.md.
#include <glib-unix.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "quillory/devnet/ledger.hpp"
#include "quillory/devnet/service.hpp"
#include "quillory/devnet/soup_server.hpp"

namespace {

using namespace quillory::devnet;

// Printed after every usage error and in answer to --help.
constexpr const char* kUsage =
    "usage: quillory-devnet [--port N] [--data DIR] [--block-interval S] [--start-height H]\n"
    "                       [--activation-height H] [--genesis ADDRESS=NICKS]...\n"
    "                       [--genesis-notes FILE] [--price USD | --no-price] [--listen-all]\n"
    "\n"
    "  --port N               port on 127.0.0.1 (default 27100; 0 picks a free one)\n"
    "  --data DIR             ledger folder (default ./devnet-data); an existing ledger is kept\n"
    "  --block-interval S     seconds between blocks (default 5; 0: only POST /devnet/mine)\n"
    "  --start-height H       height of the genesis block (default 0)\n"
    "  --activation-height H  full lock proofs and the current fee rule from H (default 0)\n"
    "  --genesis ADDRESS=NICKS  a genesis note under the address's single-key lock\n"
    "  --genesis-notes FILE   genesis notes from the jam of a list of version-1 notes\n"
    "  --price USD            NOCK price that getTip reports (default 0.01)\n"
    "  --no-price             getTip reports no price\n"
    "  --listen-all           listen on every interface, not only on loopback\n";

// Flags fill the ledger and service settings directly. block_interval is kept apart because main
// also needs it for the block timer.
struct Options {
  unsigned port = 27100;
  unsigned block_interval = 5;
  bool listen_all = false;
  LedgerSettings ledger;
  ServiceSettings service;
};

// Accepts only plain decimal digits, at most 19 of them, so stoull cannot exceed uint64 (nineteen
// nines is below 2^64). Signs, spaces and empty text are rejected.
std::optional<uint64_t> number(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 19) {
    return std::nullopt;
  }
  return std::stoull(text);
}

// Prints the message followed by the usage, then exits with status 2.
[[noreturn]] void usage_error(const std::string& message) {
  std::cerr << "quillory-devnet: " << message << "\n\n" << kUsage;
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  o.ledger.data_dir = "devnet-data";
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Takes the next argument as this flag's value and moves i past it, so the loop does not read
    // the value again as a flag.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage_error(flag + " needs a value");
      return argv[++i];
    };
    auto count = [&]() -> uint64_t {
      const std::string v = value();
      auto n = number(v);
      if (!n) {
        std::string text = flag;
        text += " needs a whole number, not \"";
        text += v;
        text += "\"";
        usage_error(text);
      }
      return *n;
    };
    if (flag == "--help" || flag == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (flag == "--port") {
      const auto n = count();
      if (n > 65535) usage_error("--port must be at most 65535");
      o.port = static_cast<unsigned>(n);
    } else if (flag == "--data") {
      o.ledger.data_dir = value();
    } else if (flag == "--block-interval") {
      const auto n = count();
      if (n > 86400) usage_error("--block-interval must be at most 86400 seconds");
      o.block_interval = static_cast<unsigned>(n);
    } else if (flag == "--start-height") {
      o.ledger.start_height = count();
    } else if (flag == "--activation-height") {
      o.ledger.activation_height = count();
    } else if (flag == "--genesis") {
      const std::string v = value();
      const auto eq = v.find('=');
      // The address is the text before the first '=' and the nicks are the digits after it.
      // Example: "abc=100" gives address abc and 100 nicks; a missing '=' or a non-number fails.
      auto nicks = eq == std::string::npos ? std::nullopt : number(v.substr(eq + 1));
      if (!nicks) usage_error("--genesis needs ADDRESS=NICKS, not \"" + v + "\"");
      o.ledger.genesis.push_back({v.substr(0, eq), *nicks});
    } else if (flag == "--genesis-notes") {
      const std::string path = value();
      std::ifstream in(path, std::ios::binary);
      if (!in) usage_error("cannot read " + path);
      // The whole file is read as raw bytes into the ledger settings.
      o.ledger.genesis_notes_jam.assign(std::istreambuf_iterator<char>(in), {});
    } else if (flag == "--price") {
      const std::string v = value();
      char* end = nullptr;
      const double price = std::strtod(v.c_str(), &end);
      // Rejects empty text, trailing characters, and values that are zero, negative or NaN (NaN
      // fails price > 0).
      if (v.empty() || *end != '\0' || !(price > 0)) usage_error("--price needs a positive number");
      o.service.price = price;
    } else if (flag == "--no-price") {
      // Clears any price set by an earlier --price; whichever of the two flags comes last wins.
      o.service.price.reset();
    } else if (flag == "--listen-all") {
      o.listen_all = true;
    } else {
      usage_error("unknown option " + flag);
    }
  }
  o.service.block_interval_s = o.block_interval;
  return o;
}

// Prefixes the UTC time of day and flushes at once, so lines show up promptly even when stdout is
// a pipe.
void log_line(const std::string& line) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
  std::printf("%s %s\n", stamp, line.c_str());
  std::fflush(stdout);
}

// An exception from mine is logged here and never reaches GLib; returning G_SOURCE_CONTINUE keeps
// the timer firing after a failed block.
gboolean on_block_timer(gpointer data) {
  try {
    static_cast<Service*>(data)->mine();
  } catch (const std::exception& e) {
    log_line(std::string("block production failed: ") + e.what());
  }
  return G_SOURCE_CONTINUE;
}

gboolean on_stop_signal(gpointer loop) {
  log_line("stopping");
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  // Removing the source means only the first signal quits the loop.
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  auto ledger = Ledger::open(options.ledger);
  if (!ledger) {
    std::cerr << "quillory-devnet: " << ledger.message() << "\n";
    return 1;
  }
  Service service(**ledger, options.service, log_line);
  SoupHttpServer server(service);
  // With port 0 the server picks a free port, and server.port() reports the one actually bound.
  if (auto listening = server.listen(options.port, options.listen_all); !listening) {
    std::cerr << "quillory-devnet: " << listening.message() << "\n";
    return 1;
  }
  std::printf("quillory-devnet listening on http://%s:%u (data %s, height %llu)\n",
              options.listen_all ? "0.0.0.0" : "127.0.0.1", server.port(),
              options.ledger.data_dir.c_str(),
              static_cast<unsigned long long>((*ledger)->tip_height()));
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGTERM, on_stop_signal, loop);
  g_unix_signal_add(SIGINT, on_stop_signal, loop);
  // With an interval of 0 no timer is added, so blocks come only from explicit mining requests.
  if (options.block_interval > 0) {
    g_timeout_add_seconds(options.block_interval, on_block_timer, &service);
  }
  // Runs until SIGTERM or SIGINT quits the loop; the service and server, as locals of main,
  // outlive it.
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
