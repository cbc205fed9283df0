// Runs the platform-sim program as a user would, and hands back how it ended and what it printed.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tooltest {

struct ToolRun {
  int exit_code = -1;  // -1 when a signal ended it
  int signal = 0;      // SIGALRM: it ran out of its time
  std::string out;
  std::string err;
  long peak_rss_kib = 0;  // the largest resident set the program had
};

// Every run is bounded: a program that waits or loops for longer is ended by SIGALRM. The
// sanitizer build's slowest boots take a few seconds.
constexpr unsigned kToolTimeLimitSeconds = 120;

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `env` entries are NAME=VALUE, added to the test's own environment.
inline ToolRun RunTool(const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("pd-tool-" + std::to_string(getpid()) + ".out");
  const std::filesystem::path err = out.string() + ".err";
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
    alarm(kToolTimeLimitSeconds);  // kept across exec
    std::vector<char*> argv{const_cast<char*>(PD_TOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PD_TOOL, argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  ToolRun run;
  run.peak_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = ReadText(out);
  run.err = ReadText(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

// A fresh empty folder under the system's temporary folder.
inline std::filesystem::path FreshFolder(const std::string& name) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pd-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Every profile in profiles/, in name order.
inline std::vector<std::string> ShippedProfiles() {
  std::vector<std::string> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(PD_SOURCE_DIR) + "/profiles")) {
    if (entry.path().extension() == ".toml") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

}  // namespace tooltest
