// The self-update against the reference service over real loopback sockets,
// with the download written to a real folder beside a pretend program (the
// head of this test's own executable) and the store in a temporary folder.

#include "sync/self_update_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/codec.h"
#include "common/program_files.h"
#include "server/reference_service.h"
#include "service/exchange.h"
#include "service/posix_transport.h"
#include "sync/executable_header.h"
#include "tests/support/list_host.h"
#include "tests/support/loopback_server.h"
#include "tests/support/platform_fakes.h"
#include "tests/support/programme_inserters.h"
#include "tests/support/recording_status_log.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/support/temp_folder.h"
#include "tests/sync/sync_fixtures.h"

namespace mirvaly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Outcome = SelfUpdateFlow::Outcome;
using test::RecordedPrompt;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The start of this very program: an executable of the kind that runs here.
std::string ownHead() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::string head(kExecutableHeadSize, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    return head;
}

// A program of `size` bytes: a real header, then every byte value in turn.
std::string newProgram(size_t size) {
    std::string bytes = ownHead();
    for (size_t i = bytes.size(); i < size; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    bytes.resize(size);
    return bytes;
}

std::string progressLine(int n, size_t size) {
    return std::to_string(n) + cp(") Загружена секция размером: ") + std::to_string(size);
}

const std::string kRefusalCaption = cp("Обновление.");

// Fails every append from the n-th on, as a full disk would; the rest is the
// real file system.
class FullDisk : public UpdateFiles {
public:
    explicit FullDisk(int failingAppend) : m_failing(failingAppend) {}
    bool exists(const std::string& path) override { return m_real->exists(path); }
    bool remove(const std::string& path) override { return m_real->remove(path); }
    std::unique_ptr<DownloadFile> create(const std::string& path) override {
        class File : public DownloadFile {
        public:
            File(std::unique_ptr<DownloadFile> real, FullDisk& disk)
                : m_real(std::move(real)), m_disk(disk) {}
            bool append(std::string_view bytes) override {
                return ++m_disk.m_appends < m_disk.m_failing && m_real->append(bytes);
            }
            bool close() override { return m_real->close(); }

        private:
            std::unique_ptr<DownloadFile> m_real;
            FullDisk& m_disk;
        };
        auto real = m_real->create(path);
        return real ? std::make_unique<File>(std::move(real), *this) : nullptr;
    }
    std::string readHead(const std::string& path, size_t count) override {
        return m_real->readHead(path, count);
    }
    bool makeExecutable(const std::string& path) override { return m_real->makeExecutable(path); }

private:
    std::unique_ptr<UpdateFiles> m_real = localUpdateFiles();
    int m_failing;
    int m_appends = 0;
};

class RefusingLauncher : public ProgramLauncher {
public:
    bool start(const std::string&, const std::string&) override { return false; }
};

// One program in a folder of its own with its store, the main window's list
// and status box, and the exchange with the service at `host`.
struct UpdateRig {
    explicit UpdateRig(const std::string& host, UpdateFiles* files = nullptr,
                       ProgramLauncher* launcherOverride = nullptr)
        : programPath(program / kExecutableFileName),
          listHost(db.db(), status),
          exchange(transport, prompts),
          flow(SelfUpdateContext{
              db.db(),
              record,
              [this](TConnectHTTP& c) {
                  dkeys.push_back(c.DKey);
                  return exchange(c);
              },
              prompts,
              listHost,
              launcherOverride ? *launcherOverride : launcher,
              files ? *files : *realFiles,
              programPath,
              [this] { ++endRequests; },
              [this] { ++pumps; },
          }) {
        writeFile(programPath, ownHead());
        transport.setConnectTimeout(2s);
        transport.setReceiveTimeout(10s);
        record.Host = host;
        record.ProgVersion = "17";
        // A programme in the list, to see it re-read after a refusal.
        db->execute(test::programmeRow(1, "07.12.2026", "R", "TAB"));
        db->commit();
        listHost.list.filter();
    }

    std::string downloadPath() const { return program / kUpdateFileName; }

    // What a refused update leaves behind: no file, nothing started, the
    // store open again and the list re-read, the reason told last.
    void expectRefused(const std::string& reason) {
        EXPECT_FALSE(fs::exists(downloadPath()));
        EXPECT_TRUE(launcher.started.empty());
        EXPECT_EQ(endRequests, 0);
        EXPECT_TRUE(db->isOpen());
        EXPECT_TRUE(db->inTransaction());
        EXPECT_EQ(listHost.refilters, 1);
        EXPECT_EQ(listHost.list.rowCount(), 1);
        ASSERT_FALSE(prompts.recorded.empty());
        const RecordedPrompt& told = prompts.recorded.back();
        EXPECT_EQ(told.caption, kRefusalCaption);
        EXPECT_TRUE(told.topmost);
        EXPECT_EQ(told.text.rfind(reason, 0), 0u) << cp1251ToUtf8(told.text);
    }

    test::TempFolder program;
    std::string programPath;
    test::TempDatabase db;
    test::RecordingStatusLog status;
    test::ListHost listHost;
    test::ScriptedPrompts prompts;
    test::FakeLauncher launcher;
    std::unique_ptr<UpdateFiles> realFiles = localUpdateFiles();
    PosixTransport transport;
    Exchange exchange;
    TConnectHTTP record;
    std::vector<std::string> dkeys;
    int endRequests = 0;
    int pumps = 0;
    SelfUpdateFlow flow;
};

// The reference service offering `bytes` (nothing when empty) in sections of
// `section` bytes, on a thread of its own.
class ServiceRun {
public:
    ServiceRun(const std::string& bytes, size_t section, int stopAfter = 0)
        : m_service(catalogue(bytes, section)) {
        m_service.stopAfterSections(stopAfter);
        m_port = m_service.bind("127.0.0.1", 0);
        m_thread = std::thread([this] { m_service.listen(); });
    }
    ~ServiceRun() {
        m_service.stop();
        m_thread.join();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    static reference::Catalogue catalogue(const std::string& bytes, size_t section) {
        reference::Catalogue c;
        if (!bytes.empty())
            c.newVersion = reference::NewVersion{18, bytes, section};
        return c;
    }

    reference::ReferenceService m_service;
    int m_port = -1;
    std::thread m_thread;
};

TEST(SelfUpdate, DownloadsInSectionsAndStartsTheNewProgramFromItsFolder) {
    const std::string bytes = newProgram(2500000);
    ServiceRun service(bytes, 1000000);
    UpdateRig rig(service.host());
    // An earlier run's file goes first; nothing of it stays.
    writeFile(rig.downloadPath(), std::string(3000000, 'x'));

    EXPECT_EQ(rig.flow.run(), Outcome::Started);

    EXPECT_EQ(rig.dkeys, (std::vector<std::string>{"0", "1000000", "2000000", "2500000"}));
    EXPECT_EQ(rig.status.lines,
              (std::vector<std::string>{progressLine(1, 1000000), progressLine(2, 1000000),
                                        progressLine(3, 500000)}));
    EXPECT_EQ(rig.pumps, 3);
    EXPECT_TRUE(readFile(rig.downloadPath()) == bytes);
    const fs::perms perms = fs::status(rig.downloadPath()).permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    ASSERT_EQ(rig.launcher.started.size(), 1u);
    EXPECT_EQ(rig.launcher.started[0].program, rig.program / kUpdateFileName);
    EXPECT_EQ(rig.launcher.started[0].workingDirectory, rig.program.path() + "/");
    EXPECT_EQ(rig.endRequests, 1);
    EXPECT_TRUE(rig.prompts.recorded.empty());
    // Closed before the download, and left so for the end.
    EXPECT_FALSE(rig.db->isOpen());
    EXPECT_EQ(rig.listHost.list.rowCount(), 0);
    EXPECT_EQ(rig.record.RequestName, "newversion");
}

TEST(SelfUpdate, AnIncompleteOrForeignDownloadIsDeletedAndTheProgramGoesOn) {
    struct Case {
        const char* what;
        std::string bytes;  // what the service offers; empty: nothing
        size_t section;
        int stopAfter;
        Outcome outcome;
        size_t requests;
        size_t progressLines;
        const char* reason;  // the start of the message
    };
    std::string script;
    while (script.size() < 5000)
        script += "#!/bin/sh\necho new\n";
    const Case cases[] = {
        {"an empty first section", "", 1000, 0, Outcome::EmptyDownload, 1, 0,
         "Сервер не прислал новую версию программы"},
        {"thirty sections without an empty one", newProgram(40000), 1000, 0, Outcome::NoEnd, 30, 30,
         "Новая версия программы не уместилась в 30 частей"},
        {"the line lost after two sections", newProgram(5000), 1000, 2, Outcome::LostConnection, 3,
         2, "Связь с сервером прервалась"},
        {"a download that is not a program", script, 2000, 0, Outcome::NotExecutable, 4, 3,
         "Загруженный файл не является программой"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceRun service(c.bytes, c.section, c.stopAfter);
        UpdateRig rig(service.host());

        EXPECT_EQ(rig.flow.run(), c.outcome);

        EXPECT_EQ(rig.dkeys.size(), c.requests);
        EXPECT_EQ(rig.status.lines.size(), c.progressLines);
        rig.expectRefused(cp(c.reason));
        const bool lost = c.outcome == Outcome::LostConnection;
        EXPECT_EQ(rig.prompts.recorded.size(), lost ? 2u : 1u);
        if (lost) {
            EXPECT_EQ(rig.prompts.recorded[0].text, test::noConnectionText(service.host()));
        }
    }
}

// Replies that are no part of the program: an error page without the reply
// boundary (its empty reply is not the end of the download), and the notice
// of a new version once more.
TEST(SelfUpdate, AResponseThatIsNoSectionEndsTheDownload) {
    struct Case {
        const char* what;
        std::string secondResponse;
        size_t prompts;
    };
    const std::string head = ownHead();
    const Case cases[] = {
        {"an error page", "HTTP/1.0 503 Service Unavailable\r\n\r\nbusy", 1},
        {"the notice again",
         "HTTP/1.0 200 OK\r\n\r\nMsG>" + cp("Вышла новая версия") + "<MsG" + std::string(1, '\0') +
             std::string(protocol::kReplyOpening) + "tail" + std::string(protocol::kReplyClosing),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int answered = 0;
        test::LoopbackServer server([&](test::LoopbackConnection& connection) {
            connection.readRequest();
            connection.send(answered++ == 0 ? "HTTP/1.0 200 OK\r\n\r\n" + std::string(1, '\0') +
                                                  std::string(protocol::kReplyOpening) + head +
                                                  std::string(protocol::kReplyClosing)
                                            : c.secondResponse);
        });
        UpdateRig rig(server.hostAndPort());

        EXPECT_EQ(rig.flow.run(), Outcome::NotASection);
        EXPECT_EQ(rig.dkeys, (std::vector<std::string>{"0", std::to_string(head.size())}));
        EXPECT_EQ(rig.prompts.recorded.size(), c.prompts);  // the notice's box first
        rig.expectRefused(cp("Сервер ответил не частью новой версии программы"));
    }
}

TEST(SelfUpdate, AFileThatCannotBeMadeIsToldAndNothingIsAsked) {
    ServiceRun service(newProgram(3000), 1000);
    UpdateRig rig(service.host());
    // A folder where the file should go can be neither removed nor replaced.
    fs::create_directories(rig.downloadPath() + "/inside");

    EXPECT_EQ(rig.flow.run(), Outcome::CannotCreate);

    EXPECT_TRUE(rig.dkeys.empty());
    ASSERT_EQ(rig.prompts.recorded.size(), 1u);
    EXPECT_EQ(rig.prompts.recorded[0].text, cp("Не удается сохранить обновленный файл."));
    EXPECT_EQ(rig.prompts.recorded[0].caption, std::string(kApplicationTitle));
    EXPECT_TRUE(rig.db->isOpen());
    EXPECT_EQ(rig.listHost.refilters, 1);
    EXPECT_EQ(rig.endRequests, 0);
}

TEST(SelfUpdate, AFailedWriteOrStartIsRefused) {
    ServiceRun service(newProgram(3000), 1000);
    {
        SCOPED_TRACE("the disk full at the second section");
        FullDisk disk(2);
        UpdateRig rig(service.host(), &disk);
        EXPECT_EQ(rig.flow.run(), Outcome::WriteFailed);
        EXPECT_EQ(rig.dkeys.size(), 2u);
        rig.expectRefused(cp("Не удается сохранить обновленный файл."));
    }
    {
        SCOPED_TRACE("a program that does not start");
        RefusingLauncher refusing;
        UpdateRig rig(service.host(), nullptr, &refusing);
        EXPECT_EQ(rig.flow.run(), Outcome::CannotStart);
        rig.expectRefused(cp("Не удается запустить"));
    }
}

// What counts as a program of this system, judged by the start of a file.
TEST(ExecutableHeader, OnlyAProgramOfTheRunningKindPasses) {
    const std::string own = ownHead();
    auto with = [&](size_t at, std::string bytes) {
        std::string head = own;
        head.replace(at, bytes.size(), bytes);
        return head;
    };
    // A PE image: "MZ", the offset 0x80 of "PE\0\0", machine x86-64,
    // characteristics "executable image", optional header magic PE32+.
    std::string pe(0x200, '\0');
    pe.replace(0, 2, "MZ");
    pe[0x3C] = '\x80';
    pe.replace(0x80, 4, std::string("PE\0\0", 4));
    pe.replace(0x84, 2, "\x64\x86");
    pe.replace(0x96, 2, "\x22\x00", 2);
    pe.replace(0x98, 2, "\x0b\x02");
    std::string dll = pe;
    dll.replace(0x96, 2, "\x22\x20");
    // e_type and e_machine in the program's own byte order.
    auto half = [&](uint16_t value) {
        std::string bytes{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
        if (own[5] == 2)
            std::swap(bytes[0], bytes[1]);
        return bytes;
    };
    const uint16_t otherMachine = executableKind(own).machine == 62 ? 183 : 62;

    struct Case {
        const char* what;
        std::string head;
        bool runs;
    };
    const Case cases[] = {
        {"the program itself", own, true},
        {"only its first twenty bytes", own.substr(0, 20), true},
        {"nineteen bytes", own.substr(0, 19), false},
        {"nothing", "", false},
        {"a shell script", "#!/bin/sh\necho\n", false},
        {"the other word size", with(4, own[4] == 2 ? "\x01" : "\x02"), false},
        {"the other byte order", with(5, own[5] == 1 ? "\x02" : "\x01"), false},
        {"a position-independent program", with(16, half(3)), true},
        {"a fixed-address program", with(16, half(2)), true},
        {"an object file", with(16, half(1)), false},
        {"a core dump", with(16, half(4)), false},
        {"another machine", with(18, half(otherMachine)), false},
        {"a Windows program", pe, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runsLike(c.head, own), c.runs);
    }
    EXPECT_FALSE(runsLike(own, "#!/bin/sh\n"));  // nothing runs like a non-program

    const ExecutableKind peKind = executableKind(pe);
    EXPECT_EQ(peKind.format, ExecutableKind::Format::Pe);
    EXPECT_EQ(peKind.wordBits, 64);
    EXPECT_EQ(peKind.machine, 0x8664);
    EXPECT_TRUE(runsLike(pe, pe));
    EXPECT_EQ(executableKind(dll).format, ExecutableKind::Format::None);
    EXPECT_EQ(executableKind(pe.substr(0, 0x90)).format, ExecutableKind::Format::None);
    std::string farPointer = pe;
    farPointer.replace(0x3C, 4, "\xff\xff\xff\x7f");
    EXPECT_EQ(executableKind(farPointer).format, ExecutableKind::Format::None);
}

}  // namespace
}  // namespace mirvaly
