// Stand-alone simulated device: serves a pseudo-terminal until interrupted, so a person can
// point the program at it:  QWLVIEW_COM1=<printed path> ./qwlview
#include "peers/simdevice.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Set only by the signal handler; volatile sig_atomic_t lets the main loop see the change.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

void usage(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s [--port N] [--silent] [--silent-after N] [--error] [--refuse KEY]... [--noise TEXT]\n"
                 "          [--split] [--upper-echo] [--long-value KEY] [--set KEY=VALUE]...\n",
                 self);
}

}  // namespace

int main(int argc, char** argv)
{
    // The constructor opens the pty; ok() is false when no master end was opened, and errno still
    // holds the reason.
    peers::SimDevice device;
    if (!device.ok()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    peers::SimDevice::Script script;
    int port = 1;
    // Each option that takes a value consumes the next argument; if it comes last, hasArg is false
    // and it falls through to usage with exit code 2.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasArg = i + 1 < argc;
        if (a == "--port" && hasArg) {
            // A non-numeric port gives 0 from atoi, so the printed line becomes QWLVIEW_COM0.
            port = std::atoi(argv[++i]);
        } else if (a == "--silent") {
            script.silent = true;
        } else if (a == "--silent-after" && hasArg) {
            script.silentAfter = std::atoi(argv[++i]);
        } else if (a == "--refuse" && hasArg) {
            script.refusedKeys.insert(argv[++i]);
        } else if (a == "--error") {
            script.errorReply = true;
        } else if (a == "--noise" && hasArg) {
            script.noiseBeforeStx = argv[++i];
        } else if (a == "--split") {
            script.splitBytes = true;
        } else if (a == "--upper-echo") {
            script.echoUpperCase = true;
        } else if (a == "--long-value" && hasArg) {
            // The key gets a value of 120 'v' characters.
            device.setKey(argv[++i], std::string(120, 'v'));
        } else if (a == "--set" && hasArg) {
            const std::string kv = argv[++i];
            // Split at the first '=', so the value may hold more: "a=b=c" sets key "a" to "b=c".
            const size_t eq = kv.find('=');
            if (eq == std::string::npos) {
                usage(argv[0]);
                return 2;
            }
            device.setKey(kv.substr(0, eq), kv.substr(eq + 1));
        } else {
            usage(argv[0]);
            return 2;
        }
    }
    // Set before start, so the first answer already follows the script.
    device.setScript(script);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    device.start();
    // The path is printed twice: alone, and as an environment assignment ready to paste.
    std::printf("%s\nQWLVIEW_COM%d=%s\n", device.ptyPath().c_str(), port, device.ptyPath().c_str());
    std::fflush(stdout);

    // shown counts the requests already printed; every 100 ms the whole list is copied and only
    // the new entries are logged.
    size_t shown = 0;
    while (!g_stop) {
        usleep(100 * 1000);
        const auto reqs = device.requests();
        for (; shown < reqs.size(); ++shown)
            std::fprintf(stderr, "<- %s\n", reqs[shown].text.c_str());
    }
    device.stop();
    return 0;
}
