#pragma once

#include <string>
#include <vector>

namespace quillory::release {

// `quillory-release serve`: the local https release server of the tests. Serves the regular
// files below a root folder on 127.0.0.1 with a certificate read from PEM files, prints the
// port it listens on, and runs until SIGTERM or SIGINT. Answers the process exit status.
int serve(const std::vector<std::string>& arguments);

}  // namespace quillory::release
