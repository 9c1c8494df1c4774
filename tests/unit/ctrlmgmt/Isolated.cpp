/*
 * Runs a test body in a forked child and carries its text back through a pipe, so changes the body
 * makes in memory end with the child. SimFolder keeps the scenario and the simulator's state on
 * disk: the parent creates it, the child calls use() to point its own environment there, and the
 * parent can read the transcript once the child has ended. The describe functions flatten ids and
 * controllers into text, because the returned string is what the parent gets to compare.
 */
#include "tests/unit/ctrlmgmt/Isolated.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "tests/support/SimTranscript.h"

std::string runIsolated(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return "crashed: no pipe";
    // Text still buffered here would be copied into the child and printed a second time by the
    // child's own flush.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return "crashed: no fork";
    if (pid == 0) {
        close(fds[0]);
        std::string out = body();
        size_t done = 0;
        // write may take fewer bytes than asked for, so the loop goes on from where the last call
        // stopped.
        while (done < out.size()) {
            ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
        std::fflush(nullptr);
        // _exit skips what the simulated library writes as the process ends.
        simtranscript::flushHeldLines();
        _exit(0);
    }
    // The parent has to drop its copy of the write end, because read reports end of file only once
    // no writer is left.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Reading comes before waitpid: a child with more text than the pipe holds blocks in write,
    // and a parent already waiting would never drain it.
    while ((n = read(fds[0], buf, sizeof(buf))) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The number reported is the raw wait status, not the exit code; on Linux an exit code of 1
    // reads as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "crashed: status " + std::to_string(status);
    return out;
}

SimFolder::SimFolder(const std::string& scenarioJson) {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/tovrane-ctrlmgmt-XXXXXX";
    const char* made = mkdtemp(pattern);
    dir_ = made ? made : "";
    std::ofstream(dir_ + "/scenario.json") << scenarioJson;
}

SimFolder::~SimFolder() {
    // With an error code passed in, a failed removal is ignored instead of thrown out of the
    // destructor.
    std::error_code ec;
    if (!dir_.empty())
        std::filesystem::remove_all(dir_, ec);
}

void SimFolder::use() const {
    setenv("TOVRANE_SIM_DIR", (dir_ + "/state").c_str(), 1);
    setenv("TOVRANE_SIM_SCENARIO", (dir_ + "/scenario.json").c_str(), 1);
}

std::vector<std::string> SimFolder::transcript() const {
    std::vector<std::string> lines;
    simtranscript::flushHeldLines();
    std::ifstream in(dir_ + "/state/transcript.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions turned off, a malformed line comes back as discarded and is skipped.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded())
            continue;
        lines.push_back(j.value("kind", std::string("?")) + ":" +
                        std::to_string(j.value("ctrlId", 0u)));
    }
    return lines;
}

std::string join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts)
        text += (text.empty() ? "" : " ") + p;
    return text;
}

namespace {

std::string describeId(ControllerId* id) {
    std::ostringstream out;
    out << int(id->getControllerType()) << ":";
    // The class of the id picks the format, not its type number. The int casts keep byte-sized
    // values from printing as characters, and std::hex comes last because it stays in force on the
    // stream.
    if (auto* qj = dynamic_cast<QjCtrlId*>(id)) {
        out << qj->getCtrlId() << ":" << int(id->getDisplayId());
    } else if (auto* it = dynamic_cast<QjItCtrlId*>(id)) {
        out << it->getCtrlId() << ":" << int(id->getDisplayId()) << ":" << it->getBus() << "."
            << int(it->getDev()) << "." << int(it->getFunc()) << "." << it->getDomain() << ":0x"
            << std::hex << it->getAdapterStatus();
    } else {
        out << "?";
    }
    return out.str();
}

}  // namespace

std::string describeIds(ArrayList<ControllerId*>* ids) {
    if (ids == nullptr)
        return "null";
    std::vector<std::string> parts;
    for (U16 i = 0; i < ids->getCount(); ++i)
        parts.push_back(describeId(ids->get(i)));
    return join(parts);
}

std::string describeControllers(ArrayList<Controller*>* controllers) {
    if (controllers == nullptr)
        return "null";
    std::vector<std::string> parts;
    for (U16 i = 0; i < controllers->getCount(); ++i) {
        Controller* c = controllers->get(i);
        parts.push_back(std::to_string(c->getControllerType()) + "@" +
                        describeId(c->getControllerId()));
    }
    return join(parts);
}
