// mirvaly-service: the reference service, and the generator of its catalogues.
//
//   mirvaly-service --catalogue DIR [--listen 127.0.0.1] [--port 8080] [--quiet]
//                   [--stop-after-sections N]
//   mirvaly-service generate DIR [--channels N] [--days D] [--seed S]
//                   [--subscriber ID] [--items-per-day N] [--items N]
//                   [--start dd.mm.yyyy] [--no-extras]
//   mirvaly-service import-xmltv FILE DIR [--start dd.mm.yyyy] [--subscriber ID]

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/civil_date.h"
#include "common/codec.h"
#include "server/catalogue.h"
#include "server/generator.h"
#include "server/reference_service.h"
#include "server/replies.h"
#include "server/xmltv_import.h"

using namespace mirvaly;
using namespace mirvaly::reference;

namespace {

// Prints the three forms of invocation and returns 2, which every caller passes straight back for
// a malformed command line.
int usage() {
    std::cerr << "usage:\n"
                 "  mirvaly-service --catalogue DIR [--listen 127.0.0.1] [--port 8080] [--quiet]\n"
                 "                  [--stop-after-sections N]\n"
                 "  mirvaly-service generate DIR [--channels N] [--days D] [--seed S]\n"
                 "                  [--subscriber ID] [--items-per-day N] [--items N]\n"
                 "                  [--start dd.mm.yyyy] [--no-extras]\n"
                 "  mirvaly-service import-xmltv FILE DIR [--start dd.mm.yyyy] [--subscriber ID]\n";
    return 2;
}

// Accepts only a whole decimal number from 0 to 1000000: "12" gives 12, while "", "12x", "-3" and
// "2000000" return false and leave out untouched.
bool toInt(const std::string& text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0 || v > 1000000)
        return false;
    out = static_cast<int>(v);
    return true;
}

// args[0] is the output folder; every later argument is an option, and only --no-extras stands
// without a value.
int generate(const std::vector<std::string>& args) {
    if (args.empty())
        return usage();
    GeneratorOptions o;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Any option other than --no-extras needs a following argument, so a value-taking option
        // in last place is a usage error.
        const bool hasValue = i + 1 < args.size();
        int n = 0;
        if (a == "--no-extras") {
            o.extras = false;
        } else if (!hasValue) {
            return usage();
        } else if (a == "--subscriber") {
            o.subscriber = utf8ToCp1251(args[++i]);
        } else if (a == "--start") {
            const std::string& d = args[++i];
            // All three of day, month and year must be read, in that order, from text of the form
            // dd.mm.yyyy.
            if (std::sscanf(d.c_str(), "%d.%d.%d", &o.startDay, &o.startMonth, &o.startYear) != 3)
                return usage();
        } else if (!toInt(args[i + 1], n)) {
            return usage();
        } else if (a == "--channels") {
            o.channels = n, ++i;
        } else if (a == "--days") {
            o.days = n, ++i;
        } else if (a == "--seed") {
            o.seed = static_cast<uint32_t>(n), ++i;
        } else if (a == "--items-per-day") {
            o.itemsPerDay = n, ++i;
        } else if (a == "--items") {
            o.itemsPerProgramme = n, ++i;
        } else {
            return usage();
        }
    }
    const Catalogue catalogue = generateCatalogue(o);
    saveCatalogue(catalogue, args[0]);
    // Items are summed over every programme for the one-line report on standard output.
    size_t items = 0;
    for (const auto& p : catalogue.programmes)
        items += p.items.size();
    std::cout << "wrote " << catalogue.programmes.size() << " programmes, " << items << " items to "
              << args[0] << "\n";
    return 0;
}

// Writes the catalogue of an XMLTV file; what could not be taken over whole
// is told on standard error.
int importXmltvFile(const std::vector<std::string>& args) {
    // args[0] is the XMLTV file and args[1] the output folder; options start at args[2] and each
    // takes a value.
    if (args.size() < 2)
        return usage();
    XmltvImportOptions o;
    for (size_t i = 2; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return usage();
        if (args[i] == "--start") {
            // parseDateText yields nothing for text it cannot read, which is a usage error.
            o.startDay = parseDateText(args[++i]);
            if (!o.startDay)
                return usage();
        } else if (args[i] == "--subscriber") {
            o.subscriber = utf8ToCp1251(args[++i]);
        } else {
            return usage();
        }
    }
    std::ifstream in(args[0], std::ios::binary);
    std::ostringstream bytes;
    // The whole file is copied through its stream buffer; a file that cannot be opened, and also
    // an empty one (inserting no characters sets failbit), is reported as unreadable with status
    // 1.
    if (!(in && bytes << in.rdbuf())) {
        std::cerr << "mirvaly-service: cannot read " << args[0] << "\n";
        return 1;
    }
    XmltvImport result;
    try {
        // An XmltvError, raised for malformed XML or a root other than <tv>, refuses the whole
        // file; other exceptions go on to main.
        result = importXmltv(bytes.str(), o);
    } catch (const XmltvError& e) {
        std::cerr << "mirvaly-service: " << args[0] << " is refused: " << e.what() << "\n";
        return 1;
    }
    // Checking before saving means a catalogue the service would refuse at start-up is never
    // written; the check throws instead.
    checkRepliesFit(result.catalogue);
    saveCatalogue(result.catalogue, args[1]);
    // Warnings about lost or altered text come after the catalogue is saved, one line per kind of
    // loss.
    for (const std::string& warning : result.warnings())
        std::cerr << "mirvaly-service: warning: " << warning << "\n";
    size_t items = 0;
    for (const auto& p : result.catalogue.programmes)
        items += p.items.size();
    std::cout << "wrote " << result.catalogue.programmes.size() << " programmes, " << items
              << " items to " << args[1] << "\n";
    return 0;
}

int serve(const std::vector<std::string>& args) {
    // Defaults are the loopback address and port 8080; the catalogue folder has no default and is
    // required.
    std::string folder, address = "127.0.0.1";
    int port = 8080;
    int stopAfter = 0;
    bool quiet = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--quiet") {
            quiet = true;
        } else if (i + 1 >= args.size()) {
            return usage();
        } else if (a == "--catalogue") {
            folder = args[++i];
        } else if (a == "--listen") {
            address = args[++i];
        } else if (a == "--port") {
            // toInt caps at 1000000, so the port needs its own upper bound; 0 passes and asks bind
            // for a free port, whose number is then printed.
            if (!toInt(args[++i], port) || port > 65535)
                return usage();
        } else if (a == "--stop-after-sections") {
            if (!toInt(args[++i], stopAfter))
                return usage();
        } else {
            return usage();
        }
    }
    if (folder.empty())
        return usage();
    Catalogue catalogue = loadCatalogue(folder);
    // The programme count is taken before the catalogue is moved into the service.
    const size_t programmes = catalogue.programmes.size();
    ReferenceService::Log log;
    // An empty Log keeps the service silent; otherwise each line goes to standard error, flushed
    // at once.
    if (!quiet)
        log = [](const std::string& line) { std::cerr << line << std::endl; };
    ReferenceService service(std::move(catalogue), log);
    service.stopAfterSections(stopAfter);
    // bind returns the port actually bound, which differs from port only when port is 0, or -1 on
    // failure.
    const int bound = service.bind(address, port);
    if (bound < 0) {
        std::cerr << "cannot listen on " << address << ":" << port << "\n";
        return 1;
    }
    // SIGINT and SIGTERM are taken by a thread of their own, which stops the
    // server outside any signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    // Blocking these signals before the stopper and the server's threads start makes every later
    // thread inherit the mask, so the signals wait to be taken by sigwait instead of ending the
    // process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // The stopper captures service by reference, which holds because the thread is joined before
    // serve returns.
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // SIGUSR1 only wakes the thread once listen has returned, so it does not stop anything.
        if (signal != SIGUSR1)
            service.stop();
    });
    std::cout << "mirvaly-service: " << programmes << " programmes, listening on " << address << ":"
              << bound << std::endl;
    // Blocks until stop() comes from the stopper or from the handler after the last allowed
    // section, or until serving fails.
    const bool served = service.listen();
    // Wake the stopper when the server ended for another reason.
    pthread_kill(stopper.native_handle(), SIGUSR1);
    stopper.join();
    // Exit status 0 only when listen ended normally.
    return served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The first word selects generate or import-xmltv, which get the remaining arguments; anything
    // else, an empty command line included, is taken as the serve options.
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args[0] == "generate") {
            return generate(std::vector<std::string>(args.begin() + 1, args.end()));
        }
        if (!args.empty() && args[0] == "import-xmltv") {
            return importXmltvFile(std::vector<std::string>(args.begin() + 1, args.end()));
        }
        return serve(args);
    } catch (const std::exception& e) {
        std::cerr << "mirvaly-service: " << e.what() << "\n";
        return 1;
    }
}
