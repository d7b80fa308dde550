/*
 * Serves catalogue replies over HTTP by wrapping a cpp-httplib server behind a private Impl. The
 * constructor checks the catalogue, then routes POSTs for the four request names to Impl::handle.
 * handle copies the query parameters and the dkey form file into RequestParams, asks answer() for
 * the reply and writes it with no-cache headers. Callers construct the service, optionally call
 * stopAfterSections, then bind and listen, and end it with stop from another thread; the
 * destructor stops it too.
 */
#include "server/reference_service.h"

#include <httplib.h>

#include <atomic>

#include "server/replies.h"

namespace mirvaly::reference {

struct ReferenceService::Impl {
    Catalogue catalogue;
    Log log;
    httplib::Server server;
    // Atomic because handle can run on several of the server's worker threads at once.
    std::atomic<int> sectionsLeft{0};  // 0: no limit

    void handle(const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.matches[1];
        RequestParams params;
        params.id = request.get_param_value("id");
        params.prog = request.get_param_value("prog");
        params.time = request.get_param_value("time");
        if (request.has_file("dkey"))
            params.dkey = request.get_file_value("dkey").content;
        const ServiceReply reply = answer(catalogue, name, params);
        response.status = reply.status;
        // Headers enough to keep the body clear of the first 200 bytes, where
        // the client looks for a proxy's " 407 ".
        response.set_header("Server", "mirvaly-service");
        response.set_header("Cache-Control", "no-cache, no-store, must-revalidate");
        response.set_header("Pragma", "no-cache");
        response.set_content(reply.body, "application/octet-stream");
        if (log) {
            log(name + " from " + request.remote_addr +
                " dkey=" + std::to_string(params.dkey.size()) + " bytes -> " +
                std::to_string(reply.body.size()) + " bytes");
        }
        // The listening socket closes now; this response still goes out.
        if (name == "newversion" && sectionsLeft.load() > 0 && --sectionsLeft == 0) {
            if (log)
                log("stopping after the last section it was to send");
            server.stop();
        }
    }
};

ReferenceService::ReferenceService(Catalogue catalogue, Log log)
    : m_impl(std::make_unique<Impl>()) {
    // The check runs before anything is moved in, so a throw leaves no server set up.
    checkRepliesFit(catalogue);
    m_impl->catalogue = std::move(catalogue);
    m_impl->log = std::move(log);
    // The client writes the absolute URI in the request line, with or without
    // a proxy; take the path after any "http://host".
    m_impl->server.Post(R"((?:http://[^/]*)?/(login|getprogram|sokr|newversion)\.php)",
                        [this](const httplib::Request& request, httplib::Response& response) {
                            // Capturing this holds because the server lives inside m_impl, which
                            // the service owns.
                            m_impl->handle(request, response);
                        });
    // Request bodies above 16 MiB are refused by the server before handle sees them.
    m_impl->server.set_payload_max_length(16 * 1024 * 1024);
}

ReferenceService::~ReferenceService() {
    stop();
}

void ReferenceService::stopAfterSections(int count) {
    m_impl->sectionsLeft = count;
}

int ReferenceService::bind(const std::string& address, int port) {
    if (port == 0)
        return m_impl->server.bind_to_any_port(address.c_str());
    // bind_to_any_port returns the port it chose, so both branches give a port or -1.
    return m_impl->server.bind_to_port(address.c_str(), port) ? port : -1;
}

bool ReferenceService::listen() {
    return m_impl->server.listen_after_bind();
}

void ReferenceService::stop() {
    m_impl->server.stop();
}

bool ReferenceService::isRunning() const {
    return m_impl->server.is_running();
}

}  // namespace mirvaly::reference
