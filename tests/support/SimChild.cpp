#include "tests/support/SimChild.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/PelUtil/RunFlags.h"

namespace simchild {

namespace {

// The simulated library writes the host's state as its session ends. A child
// that leaves by _exit ends the session first, as the tool does on its way
// out, when the body left one open.
void endLibrarySession() {
    const std::string lib =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libcorbelix.so").string();
    void* handle = ::dlopen(lib.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return;
    auto entry = reinterpret_cast<PROCESSLIBCOMMANDPTR>(::dlsym(handle, "ProcessLibCommand"));
    if (entry) {
        QJ_LIB_CMD_PARAM_T exit = qjLibRequest(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB, 0, nullptr, 0);
        entry(&exit);
    }
    ::dlclose(handle);
}

}  // namespace

Json fixture(const std::string& relativePath) {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/sim/" + relativePath);
    return Json::parse(in);
}

SimHost::SimHost(const Json& scenario) {
    char pattern[] = "/tmp/tovrane-simchild-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    dir_ = made ? made : "";
    if (!scenario.is_null())
        std::ofstream(dir_ + "/scenario.json") << scenario.dump(2);
}

void SimHost::setFaults(const Json& rules) const {
    std::filesystem::create_directories(dir_ + "/state");
    std::filesystem::permissions(dir_ + "/state", std::filesystem::perms::owner_all);
    std::ofstream(dir_ + "/state/faults.json") << rules.dump(2);
}

SimHost::~SimHost() {
    std::error_code ignored;
    if (!dir_.empty())
        std::filesystem::remove_all(dir_, ignored);
}

std::string SimHost::run(const std::function<std::string()>& body) const {
    int fds[2];
    if (::pipe(fds) != 0)
        return "crashed: no pipe";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return "crashed: no fork";
    if (pid == 0) {
        ::close(fds[0]);
        ::setenv("TOVRANE_SIM_DIR", (dir_ + "/state").c_str(), 1);
        if (std::filesystem::exists(dir_ + "/scenario.json"))
            ::setenv("TOVRANE_SIM_SCENARIO", (dir_ + "/scenario.json").c_str(), 1);
        else
            ::unsetenv("TOVRANE_SIM_SCENARIO");
        if (::chdir(dir_.c_str()) != 0)
            ::_exit(3);
        const std::string out = body();
        endLibrarySession();
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(fds[1]);
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof(buf))) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "crashed: status " + std::to_string(status);
    return out;
}

std::vector<std::string> SimHost::dcmds(U32 opcode) const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ + "/state/transcript.jsonl");
    for (std::string line; std::getline(in, line);) {
        const Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("kind", "") != "dcmd")
            continue;
        const std::string op = j.value("opcode", "");
        if (opcode != 0 && std::strtoul(op.c_str(), nullptr, 16) != opcode)
            continue;
        lines.push_back(op + "/" + j.value("mbox", "").substr(0, 2) + "/" +
                        std::to_string(j.value("length", 0u)) + "/" +
                        std::to_string(j.value("status", 0u)));
    }
    return lines;
}

Json SimHost::state() const {
    std::ifstream in(dir_ + "/state/state.json");
    return in ? Json::parse(in, nullptr, false) : Json();
}

Controller* firstController() {
    // The HBA libraries have no place in these cases.
    isKXOnly = true;
    ControllerMgmt* mgmt = ControllerMgmt::getInstance(255);
    initCtrlMgmt();
    ArrayList<ControllerId*>* ids = mgmt->explore();
    if (!ids || ids->getCount() == 0)
        return nullptr;
    return mgmt->detect(ids->get(0));
}

std::string join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts)
        text += (text.empty() ? "" : " ") + p;
    return text;
}

}  // namespace simchild
