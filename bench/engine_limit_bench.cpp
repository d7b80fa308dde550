// What the embedded engine itself needs for a file of INSERT scripts: every
// INSERT form prepared once, its literals bound as parameters in one message
// format per form, and one commit at the end. bench/refresh.sh runs it on the
// scripts a refresh received, beside isql-fb on the same file, so the distance
// between the refresh and the engine stays visible.
//
//   engine_limit_bench --store PATH --scripts FILE
//
// --store   an existing, empty store (mirvaly-db create PATH)
// --scripts the file refresh_bench --scripts wrote
//
// Reading and cutting the file happen before the clock starts; the time runs
// from the first statement to the end of the commit. The store's own code is
// not used for the database work (only its pure splitter and literal binding),
// so this stays a yardstick. Prints "engine limit: X s".

#include <firebird/Interface.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_options.h"
#include "store/literal_binding.h"
#include "store/script_splitter.h"

using namespace Firebird;
using mirvaly::BoundStatement;
using mirvaly::Value;

namespace {

using mirvaly::bench::option;

// One INSERT form with every row that uses it and the message format that
// fits them all: integers as BIGINT, texts as VARCHAR as long as the longest.
struct Form {
    std::vector<std::vector<Value>> rows;
    std::vector<bool> isText;
    std::vector<unsigned> length;
    IStatement* statement = nullptr;
    IMessageMetadata* format = nullptr;
};

// The script's INSERTs grouped by form, in the order given; statements with
// nothing to bind are kept as written.
struct Script {
    std::vector<std::pair<Form*, size_t>> order;  // form and row, or null and plain index
    std::map<std::string, Form> forms;
    std::vector<std::string> plain;
};

Script cut(const std::string& text) {
    Script script;
    mirvaly::ScriptSplitter splitter(text);
    mirvaly::ScriptStatement st;
    while (splitter.next(st)) {
        if (st.kind != mirvaly::StatementKind::Data)
            continue;  // the closing COMMIT: this bench commits once itself
        std::optional<BoundStatement> bound = mirvaly::bindInsertLiterals(st.text);
        if (!bound) {
            script.plain.emplace_back(st.text);
            script.order.emplace_back(nullptr, script.plain.size() - 1);
            continue;
        }
        // Forms differ by the kinds of their values as well as their text.
        std::string key = bound->shape;
        for (const Value& v : bound->values)
            key += v.kind() == Value::Kind::Integer ? 'i' : 't';
        Form& form = script.forms[key];
        if (form.rows.empty()) {
            for (const Value& v : bound->values)
                form.isText.push_back(v.kind() != Value::Kind::Integer);
            form.length.assign(bound->values.size(), 1);
        }
        for (size_t i = 0; i < bound->values.size(); ++i)
            if (form.isText[i])
                form.length[i] = std::max<unsigned>(
                    form.length[i], static_cast<unsigned>(bound->values[i].asText().size()));
        form.rows.push_back(std::move(bound->values));
        script.order.emplace_back(&form, form.rows.size() - 1);
    }
    return script;
}

void prepare(IAttachment* att, ITransaction* tra, ThrowStatusWrapper* st, const std::string& key,
             Form& form) {
    const std::string shape = key.substr(0, key.size() - form.isText.size());
    form.statement = att->prepare(st, tra, static_cast<unsigned>(shape.size()), shape.data(), 3,
                                  IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* described = form.statement->getInputMetadata(st);
    IMetadataBuilder* builder = described->getBuilder(st);
    for (unsigned i = 0; i < form.isText.size(); ++i) {
        builder->setType(st, i, form.isText[i] ? SQL_VARYING : SQL_INT64);
        builder->setLength(st, i, form.isText[i] ? form.length[i] : sizeof(ISC_INT64));
        builder->setScale(st, i, 0);
        builder->setSubType(st, i, 0);
        if (form.isText[i])
            builder->setCharSet(st, i, 0);
    }
    form.format = builder->getMetadata(st);
    builder->release();
    described->release();
}

void insert(ThrowStatusWrapper* st, ITransaction* tra, Form& form, const std::vector<Value>& row,
            std::vector<unsigned char>& buffer) {
    buffer.assign(form.format->getMessageLength(st), 0);
    for (unsigned i = 0; i < row.size(); ++i) {
        unsigned char* field = buffer.data() + form.format->getOffset(st, i);
        if (form.isText[i]) {
            const std::string& text = row[i].asText();
            const auto length = static_cast<unsigned short>(text.size());
            std::memcpy(field, &length, sizeof length);
            std::memcpy(field + sizeof length, text.data(), text.size());
        } else {
            const ISC_INT64 n = row[i].asInteger();
            std::memcpy(field, &n, sizeof n);
        }
    }
    form.statement->execute(st, tra, form.format, buffer.data(), nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const char* store = option(argc, argv, "--store");
    const char* scriptsPath = option(argc, argv, "--scripts");
    if (!store || !scriptsPath) {
        std::cerr << "usage: engine_limit_bench --store PATH --scripts FILE\n";
        return 2;
    }
    std::ifstream in(scriptsPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Script script = cut(text);

    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper status(master->getStatus());
    int result = 1;
    try {
        IXpbBuilder* dpb =
            master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_password, "wintercap");
        dpb->insertString(&status, isc_dpb_lc_ctype, "NONE");
        dpb->insertString(&status, isc_dpb_config, "Providers=Engine12");
        IProvider* provider = master->getDispatcher();
        IAttachment* att = provider->attachDatabase(&status, store, dpb->getBufferLength(&status),
                                                    dpb->getBuffer(&status));
        dpb->dispose();
        ITransaction* tra = att->startTransaction(&status, 0, nullptr);

        const auto start = std::chrono::steady_clock::now();
        for (auto& [key, form] : script.forms)
            prepare(att, tra, &status, key, form);
        std::vector<unsigned char> buffer;
        for (const auto& [form, index] : script.order) {
            if (form)
                insert(&status, tra, *form, form->rows[index], buffer);
            else
                att->execute(&status, tra, static_cast<unsigned>(script.plain[index].size()),
                             script.plain[index].data(), 3, nullptr, nullptr, nullptr, nullptr);
        }
        const auto committing = std::chrono::steady_clock::now();
        tra->commit(&status);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        const double commit = std::chrono::duration<double>(end - committing).count();

        for (auto& [key, form] : script.forms) {
            form.format->release();
            form.statement->free(&status);
        }
        att->detach(&status);
        provider->release();
        std::printf("statements: %zu in %zu forms\n", script.order.size(), script.forms.size());
        std::printf("engine limit: %.3f s\n", seconds);
        std::printf("  of which the commit: %.3f s\n", commit);
        result = 0;
    } catch (const FbException& e) {
        char message[1024];
        master->getUtilInterface()->formatStatus(message, sizeof message, e.getStatus());
        std::cerr << "engine_limit_bench: " << message << "\n";
    }
    status.dispose();
    fb_shutdown(0, fb_shutrsn_app_stopped);
    return result;
}
