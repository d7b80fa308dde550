/*
 * Downloads a new program version section by section into a file beside the running one, checks it
 * and starts it, or deletes it and resumes normal work. run closes the list and the store,
 * recreates the file, and lets download append sections until an empty one. check then compares
 * the file's header with the running program's before the file is made executable and launched.
 * Any later failure goes through refuse, which removes the file, shows the reason and calls
 * keepRunning to reopen the store and re-read the list.
 */
#include "sync/self_update_flow.h"

#include <optional>

#include "common/codec.h"
#include "common/program_files.h"
#include "service/exchange_protocol.h"
#include "sync/executable_header.h"

namespace mirvaly {
namespace {

using Outcome = SelfUpdateFlow::Outcome;

const char* const kCannotSave = "Не удается сохранить обновленный файл.";

// Why a download is not installed, for the person.
const char* reasonText(Outcome outcome) {
    switch (outcome) {
        case Outcome::LostConnection:
            return "Связь с сервером прервалась, новая версия программы загружена не полностью.";
        case Outcome::NotASection:
            return "Сервер ответил не частью новой версии программы, она загружена не полностью.";
        case Outcome::NoEnd:
            return "Новая версия программы не уместилась в 30 частей и загружена не полностью.";
        case Outcome::EmptyDownload:
            return "Сервер не прислал новую версию программы: загруженный файл пуст.";
        case Outcome::WriteFailed:
            return kCannotSave;
        case Outcome::NotExecutable:
            return "Загруженный файл не является программой для этого компьютера.";
        case Outcome::CannotStart:
            return "Не удается запустить загруженную новую версию программы.";
        case Outcome::Started:
        case Outcome::CannotCreate:
            break;
    }
    return "";
}

}  // namespace

SelfUpdateFlow::SelfUpdateFlow(SelfUpdateContext context)
    : m_ctx(std::move(context)),
      m_folder(folderWithSeparator(m_ctx.executablePath)),
      m_downloadPath(m_folder + kUpdateFileName) {}

SelfUpdateFlow::Outcome SelfUpdateFlow::run() {
    // A failed close reopens the store inside closeStore and rethrows, so run ends before any file
    // work.
    closeStore();
    UpdateFiles& files = m_ctx.files;
    files.remove(m_downloadPath);
    std::unique_ptr<DownloadFile> file = files.create(m_downloadPath);
    if (!file) {
        m_ctx.prompts.inform(cp(kCannotSave), kApplicationTitle, PromptIcon::None, false);
        // No download was tried, so refuse is not used: there is no file to delete, and only the
        // plain save error is shown.
        keepRunning();
        return Outcome::CannotCreate;
    }
    std::optional<Outcome> failure = download(*file);
    // The file is closed on every path; a failed close turns an otherwise good download into
    // WriteFailed, while an earlier failure keeps its own reason.
    if (!file->close() && !failure)
        failure = Outcome::WriteFailed;
    if (!failure)
        failure = check();
    // Permission and launch form one step: either refusal gives CannotStart, and start is not
    // tried when the permission fails.
    if (!failure &&
        !(files.makeExecutable(m_downloadPath) && m_ctx.launcher.start(m_downloadPath, m_folder)))
        failure = Outcome::CannotStart;
    if (failure) {
        refuse(*failure);
        return *failure;
    }
    m_ctx.endApplication();
    return Outcome::Started;
}

std::optional<SelfUpdateFlow::Outcome> SelfUpdateFlow::download(DownloadFile& file) {
    TConnectHTTP& c = m_ctx.connection;
    size_t written = 0;
    for (int section = 1; section <= kMaxSections; ++section) {
        c.RequestName = "newversion";
        // dkey is the byte offset already received: after two sections of 4096 bytes the third
        // request sends "8192".
        c.DKey = std::to_string(written);
        if (m_ctx.exchange(c) != 1) {
            m_ctx.prompts.inform(
                cp("Сервер: [") + c.Host + cp("] недоступен, попробуйте нажать ОБНОВИТЬ еще раз."),
                cp("Нет соединения с сервером!"), PromptIcon::None, true);
            return Outcome::LostConnection;
        }
        // Framing is checked before the empty test, so an error page that reads as an empty reply
        // is NotASection rather than a finished download.
        if (!isSection())
            return Outcome::NotASection;
        // An empty section ends the download: as the first one it means nothing was sent, later it
        // means success.
        if (c.Reply.empty()) {
            if (written == 0)
                return Outcome::EmptyDownload;
            return std::nullopt;
        }
        if (!file.append(c.Reply))
            return Outcome::WriteFailed;
        written += c.Reply.size();
        m_ctx.list.statusLog().addLine(std::to_string(section) +
                                       cp(") Загружена секция размером: ") +
                                       std::to_string(c.Reply.size()));
        // Events are pumped after every section, which is why the store was closed before the
        // loop.
        pump();
    }
    return Outcome::NoEnd;
}

// An error page without the reply boundary reads as an empty reply, and a
// repeated new-version notice as the whole raw response: neither is a part
// of the program, and taking the first for the end would start a truncated
// one.
bool SelfUpdateFlow::isSection() const {
    const TConnectHTTP& c = m_ctx.connection;
    const std::string_view response(c.RecvBuffer.get(),
                                    static_cast<size_t>(c.ReceivedBytes < 0 ? 0 : c.ReceivedBytes));
    return response.find(protocol::kReplyClosing) != std::string_view::npos &&
           protocol::interpretResponse(response).kind == protocol::ResponseMeaning::Kind::Framed;
}

// The header is read back from the file: what is on disk is what will run.
std::optional<SelfUpdateFlow::Outcome> SelfUpdateFlow::check() {
    UpdateFiles& files = m_ctx.files;
    if (!runsLike(files.readHead(m_downloadPath, kExecutableHeadSize),
                  files.readHead(m_ctx.executablePath, kExecutableHeadSize)))
        return Outcome::NotExecutable;
    return std::nullopt;
}

// The list's rows go with the store; nothing of the window may reach the
// closed store while the download pumps events.
void SelfUpdateFlow::closeStore() {
    m_ctx.list.programmeList().close();
    try {
        m_ctx.database.close();
    } catch (const DatabaseError&) {
        // The store is reopened and its transaction restarted before the error propagates.
        keepRunning();
        throw;
    }
}

void SelfUpdateFlow::keepRunning() {
    // The transaction needs the reopened attachment, and the list is re-read only after both.
    m_ctx.database.reopen();
    m_ctx.database.startTransaction();
    m_ctx.list.refilter();
    m_ctx.list.restoreListPosition();
}

void SelfUpdateFlow::refuse(Outcome outcome) {
    m_ctx.files.remove(m_downloadPath);
    m_ctx.prompts.inform(
        cp(reasonText(outcome)) + cp("\nОбновление не установлено, программа продолжает работу."),
        cp("Обновление."), PromptIcon::Warning, true);
    keepRunning();
}

void SelfUpdateFlow::pump() {
    if (m_ctx.pump)
        m_ctx.pump();
}

}  // namespace mirvaly
