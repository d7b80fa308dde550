#pragma once

// What the XMLTV tests need to look at a written file from outside: the
// Debian readers that validate it (xmllint against the DTD, and
// tv_validate_file with its own checks of ids, times and encoding), and a
// plain reading of its channels and programmes. Header only: the including
// test defines XMLTV_DTD (the DTD's path) and links Qt Core.

#include <unistd.h>
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/codec.h"
#include "tests/support/process_run.h"

namespace mirvaly::test {

// Both validators on the file's bytes; exit status 0 from each means
// accepted.
struct Validation {
    ProcessRun xmllint;
    ProcessRun tvValidate;
};

inline Validation validateXmltv(const std::string& xml) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("mirvaly-xmltv-" + std::to_string(getpid()) + ".xml");
    std::ofstream(path, std::ios::binary) << xml;
    Validation v;
    v.xmllint = runProcess("xmllint", {"--noout", "--dtdvalid", XMLTV_DTD, path.string()});
    v.tvValidate = runProcess("tv_validate_file", {"--dtd-file", XMLTV_DTD, path.string()});
    std::filesystem::remove(path);
    return v;
}

#define EXPECT_VALID_XMLTV(xml)                                                     \
    do {                                                                            \
        const ::mirvaly::test::Validation v_ = ::mirvaly::test::validateXmltv(xml); \
        EXPECT_EQ(v_.xmllint.exitCode, 0) << v_.xmllint.output();                   \
        EXPECT_EQ(v_.tvValidate.exitCode, 0) << v_.tvValidate.output();             \
    } while (false)

// A text element with its lang attribute; texts back in Windows-1251.
struct XmltvText {
    std::string text;
    std::string lang;
    bool operator==(const XmltvText&) const = default;
};

struct XmltvChannel {
    std::string id;
    std::vector<XmltvText> names;
};

struct XmltvProgramme {
    std::string start;
    std::string stop;  // empty when the attribute is absent
    std::string channel;
    std::vector<XmltvText> titles;
    std::vector<XmltvText> descs;
    std::vector<XmltvText> categories;
};

struct XmltvFile {
    std::string doctype;
    std::vector<XmltvChannel> channels;
    std::vector<XmltvProgramme> programmes;
    std::string error;  // the reader's complaint, when the file is not well-formed
};

inline XmltvFile readXmltv(const std::string& xml) {
    XmltvFile file;
    const QByteArray bytes(xml.data(), static_cast<qsizetype>(xml.size()));
    QXmlStreamReader r(bytes);
    auto text = [&] {
        XmltvText t;
        t.lang = r.attributes().value(QLatin1StringView("lang")).toString().toStdString();
        t.text = cp(r.readElementText().toStdString());
        return t;
    };
    auto attribute = [&](const char* name) {
        return r.attributes().value(QLatin1StringView(name)).toString().toStdString();
    };
    while (!r.atEnd()) {
        r.readNext();
        if (r.isDTD())
            file.doctype = r.text().toString().trimmed().toStdString();
        if (!r.isStartElement())
            continue;
        if (r.name() == u"channel") {
            file.channels.push_back({attribute("id"), {}});
        } else if (r.name() == u"display-name") {
            file.channels.back().names.push_back(text());
        } else if (r.name() == u"programme") {
            file.programmes.push_back(
                {attribute("start"), attribute("stop"), attribute("channel"), {}, {}, {}});
        } else if (r.name() == u"title") {
            file.programmes.back().titles.push_back(text());
        } else if (r.name() == u"desc") {
            file.programmes.back().descs.push_back(text());
        } else if (r.name() == u"category") {
            file.programmes.back().categories.push_back(text());
        }
    }
    if (r.hasError())
        file.error = r.errorString().toStdString();
    return file;
}

}  // namespace mirvaly::test
