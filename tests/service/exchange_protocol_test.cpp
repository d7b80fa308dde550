/*
 * Pins the exchange protocol's functions to exact bytes: the time and identifier encoding used in
 * the request line, Base64 for proxy credentials, the multipart body and the whole POST request,
 * the choice of host and port to connect to, and the reading of a response into its framed script,
 * its message block and its kind. Each test feeds literal inputs and compares them with golden
 * strings, so a change to any byte of the request or to a parsing boundary shows up here.
 * buildRequest uses one time string twice: as the time parameter, and through its last two digits
 * as the key that encodes the subscriber id.
 */
#include "service/exchange_protocol.h"

#include <gtest/gtest.h>

#include "common/codec.h"

namespace mirvaly::protocol {
namespace {

// Seconds are written as plain decimal, and a negative value comes out as "0" rather than with a
// minus sign.
TEST(TimeValue, DecimalWithoutSignOrPadding) {
    EXPECT_EQ(timeValue(1765432107), "1765432107");
    EXPECT_EQ(timeValue(7), "7");
    EXPECT_EQ(timeValue(-5), "0");
}

// The key is the last two digits of the time string read as a number, so "…07" gives 7 with its
// leading zero dropped, and a one-digit string gives its own value.
TEST(IdentifierKey, LastTwoDigits) {
    EXPECT_EQ(identifierKey("1765432107"), 7);
    EXPECT_EQ(identifierKey("1765432100"), 0);
    EXPECT_EQ(identifierKey("1765432199"), 99);
    EXPECT_EQ(identifierKey("5"), 5);
}

// Each byte becomes 2 × (byte as signed char + key) followed by '|'. For "7" with key 42, '7' is
// 55, so 2 × (55 + 42) = 194. For 0x80 with key 99, 2 × (−128 + 99) = −58. An empty id gives an
// empty string, and a zero byte in the middle is encoded like any other byte.
TEST(EncodeIdentifier, TableOfBytesAndKeys) {
    struct Case {
        std::string id;
        int key;
        std::string expected;
    };
    const Case cases[] = {
        {"7", 42, "194|"},
        {"", 42, ""},
        {"demo", 0, "200|202|218|222|"},
        {"demo", 7, "214|216|232|236|"},
        // Bytes of 0x80 and above count as negative: 0xFF is -1, 0x80 is -128.
        {"\xFF", 0, "-2|"},
        {"\xFF", 7, "12|"},
        {"\x80", 0, "-256|"},
        {"\x80", 99, "-58|"},
        {cp("Ая"), 7, "-114|12|"},  // 0xC0 = -64, 0xFF = -1
        {std::string("a\0b", 3), 0, "194|0|196|"},
    };
    // The key is printed on failure because the same id appears with several keys.
    for (const Case& c : cases) {
        EXPECT_EQ(encodeIdentifier(c.id, c.key), c.expected) << "key " << c.key;
    }
}

// The standard alphabet is used, with '=' padding to a multiple of four characters. High bytes map
// to '/'. Sixty input bytes give eighty characters on one line, with no line break inserted.
TEST(Base64, StandardAlphabetWithPadding) {
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64("user:pass"), "dXNlcjpwYXNz");
    EXPECT_EQ(base64("\xFF\xFE\xFD"), "//79");
    EXPECT_EQ(base64(std::string(60, 'a')).find('\n'), std::string::npos);
}

// The body is fixed boundary framing around the dkey value, so its length is 97 plus the dkey's
// length. The request tests rely on that sum for Content-Length.
TEST(RequestBody, EmptyDkeyGives97Bytes) {
    const std::string body = requestBody("");
    EXPECT_EQ(body.size(), 97u);
    EXPECT_EQ(body,
              "--4PML8H13ON338QS041G\r\n"
              "Content-Disposition: form-data; name=\"dkey\"\r\n\r\n"
              "\r\n--4PML8H13ON338QS041G--\r\n");
}

// Fills the fields every request test shares. Under a time ending in 42, SubscriberId "7" encodes
// to "194|".
TConnectHTTP& sampleRecord(TConnectHTTP& c) {
    c.Host = "tv.example.net";
    c.RequestName = "login";
    c.ProgVersion = "17";
    c.SubscriberId = "7";
    return c;
}

TEST(BuildRequest, GoldenBytesWithoutProxyUser) {
    TConnectHTTP c;
    sampleRecord(c);
    c.ProxyPassword = "secret";  // a password without a user sends no line
    // The time "1765432142" serves both as time= and, through its last two digits, as key 42 for
    // id=. The header order is fixed, and the empty dkey gives a Content-Length of 97.
    EXPECT_EQ(buildRequest(c, "1765432142"),
              "POST http://tv.example.net/login.php?id=194|&prog=17&time=1765432142 HTTP/1.0\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)\r\n"
              "Accept: */*\r\n"
              "Host: tv.example.net\r\n"
              "Referer: http://tv.example.net\r\n"
              "Content-Type: multipart/form-data; boundary=4PML8H13ON338QS041G\r\n"
              "Content-Length: 97\r\n"
              "\r\n"
              "--4PML8H13ON338QS041G\r\n"
              "Content-Disposition: form-data; name=\"dkey\"\r\n\r\n"
              "\r\n--4PML8H13ON338QS041G--\r\n");
}

TEST(BuildRequest, GoldenBytesWithProxyUserAndDkey) {
    TConnectHTTP c;
    sampleRecord(c);
    c.Host = "127.0.0.1:8080";
    c.RequestName = "getprogram";
    c.SubscriberId = "";
    c.ProxyUser = "user";
    c.ProxyPassword = "pass";  // sent even without a proxy host
    c.DKey = "1700000000,1700000001";
    // An empty SubscriberId gives an empty id=. The host keeps its port in the URL, in Host and in
    // Referer. Proxy-Authorization carries base64("user:pass") ahead of Content-Length. The
    // 21-byte dkey makes the length 97 + 21 = 118.
    EXPECT_EQ(buildRequest(c, "1765432100"),
              "POST http://127.0.0.1:8080/getprogram.php?id=&prog=17&time=1765432100 "
              "HTTP/1.0\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)\r\n"
              "Accept: */*\r\n"
              "Host: 127.0.0.1:8080\r\n"
              "Referer: http://127.0.0.1:8080\r\n"
              "Content-Type: multipart/form-data; boundary=4PML8H13ON338QS041G\r\n"
              "Proxy-Authorization: Basic dXNlcjpwYXNz\r\n"
              "Content-Length: 118\r\n"
              "\r\n"
              "--4PML8H13ON338QS041G\r\n"
              "Content-Disposition: form-data; name=\"dkey\"\r\n\r\n"
              "1700000000,1700000001\r\n--4PML8H13ON338QS041G--\r\n");
}

TEST(BuildRequest, BytesPassUnencoded) {
    TConnectHTTP c;
    sampleRecord(c);
    // Five raw bytes of dkey, among them a space, a zero and 0xFF, are copied into the body as
    // they are and counted: 97 + 5 = 102.
    c.DKey = std::string("a b\0\xFF", 5);
    const std::string request = buildRequest(c, "1765432100");
    EXPECT_NE(request.find("Content-Length: 102\r\n\r\n"), std::string::npos);
    // The 13-byte needle is built with an explicit length so that the zero byte stays inside it.
    EXPECT_NE(request.find(std::string("\r\n\r\na b\0\xFF\r\n--", 13)), std::string::npos);
}

// A proxy host or proxy port of one character counts as not given. A valid proxy port applies even
// without a proxy host, and a proxy host replaces the target host. A numeric ":port" on Host is
// split off unless a proxy overrides it, while a non-numeric suffix stays part of the host name
// with port 80. A proxy port that is not all digits, exceeds 65535, is "00" or has a leading space
// is refused, whatever the proxy host.
TEST(ChooseTarget, PortAndHostRules) {
    struct Case {
        std::string host, proxyHost, proxyPort;
        TargetError error;
        std::string targetHost;
        uint16_t port;
    };
    const Case cases[] = {
        {"svc.example", "", "", TargetError::None, "svc.example", 80},
        {"svc.example", "", "8", TargetError::None, "svc.example", 80},  // one character: ignored
        {"svc.example", "", "80", TargetError::None, "svc.example", 80},
        {"svc.example", "", "8080", TargetError::None, "svc.example", 8080},  // port without proxy
        {"svc.example", "p", "", TargetError::None, "svc.example", 80},  // one character: ignored
        {"svc.example", "proxy.lan", "", TargetError::None, "proxy.lan", 80},
        {"svc.example", "10.0.0.1", "3128", TargetError::None, "10.0.0.1", 3128},
        {"127.0.0.1:8081", "", "", TargetError::None, "127.0.0.1", 8081},
        {"127.0.0.1:8081", "", "3128", TargetError::None, "127.0.0.1", 3128},
        {"127.0.0.1:8081", "proxy.lan", "", TargetError::None, "proxy.lan", 80},
        {"svc.example:abc", "", "", TargetError::None, "svc.example:abc", 80},
        {"svc.example", "proxy.lan", "abc", TargetError::BadProxyPort, "", 0},
        {"svc.example", "", "80a", TargetError::BadProxyPort, "", 0},
        {"svc.example", "proxy.lan", "70000", TargetError::BadProxyPort, "", 0},
        {"svc.example", "proxy.lan", "00", TargetError::BadProxyPort, "", 0},
        {"svc.example", "proxy.lan", " 8080", TargetError::BadProxyPort, "", 0},
    };
    for (const Case& c : cases) {
        TConnectHTTP record;
        record.Host = c.host;
        record.ProxyHost = c.proxyHost;
        record.ProxyPort = c.proxyPort;
        const TargetChoice choice = chooseTarget(record);
        SCOPED_TRACE(c.host + " | " + c.proxyHost + " | " + c.proxyPort);
        EXPECT_EQ(choice.error, c.error);
        // Target fields are compared only on success, since an error case promises no target.
        if (c.error == TargetError::None) {
            EXPECT_EQ(choice.target.host, c.targetHost);
            EXPECT_EQ(choice.target.port, c.port);
        }
    }
}

// Both point to the menu item that opens the connection settings, by the
// caption the main window gives it.
TEST(ProxyMessages, NameTheSettingsItem) {
    const std::string item = cp("(меню \"Настройки\", пункт \"Параметры подключения...\")");
    const std::string badPort = badProxyPortText("abc");
    EXPECT_NE(badPort.find(item), std::string::npos);
    EXPECT_NE(badPort.find("abc"), std::string::npos);
    // The refusal text is exactly the sentence, then the caption, then a final period.
    EXPECT_EQ(proxyRefusalText(),
              cp("Ваш прокси требует ввести имя пользователя и пароль ") + item + ".");
}

// The marker strings are copied once so that the cases can concatenate them.
const std::string kOpen(kReplyOpening);
const std::string kClose(kReplyClosing);

// The script between the markers, and how the response carries it: whole,
// broken off after its opening marker, or not at all.
TEST(FrameReply, Cases) {
    using F = ReplyFraming;
    struct Case {
        const char* name;
        std::string response, expected;
        ReplyFraming framing;
    };
    // frameReply takes the bytes from just after the first opening marker to the start of the last
    // closing marker. Two whole sections therefore come back with the markers between them. A
    // closing marker with no opening marker gives Absent. An opening marker with no complete
    // closing marker after it gives an empty script and Unclosed.
    const Case cases[] = {
        {"one section", "HTTP/1.1 200 OK\r\n\r\n" + kOpen + "\r\nSELECT 1;\r\n" + kClose + "\r\n",
         "\r\nSELECT 1;\r\n", F::Framed},
        {"two sections", "head" + kOpen + "A" + kClose + "mid" + kOpen + "B" + kClose + "tail",
         "A" + kClose + "mid" + kOpen + "B", F::Framed},
        {"second section cut", kOpen + "A" + kClose + "mid" + kOpen + "B", "A", F::Framed},
        {"no markers", "HTTP/1.1 404 Not Found\r\n\r\nnothing here", "", F::Absent},
        {"only a closing marker", "head" + kClose + "tail", "", F::Absent},
        {"only an opening marker", "head" + kOpen + "body", "", F::Unclosed},
        {"closing marker cut short", kOpen + "body" + kClose.substr(0, 30), "", F::Unclosed},
        {"empty section", kOpen + kClose, "", F::Framed},
        {"zero bytes kept", kOpen + std::string("a\0b", 3) + kClose, std::string("a\0b", 3),
         F::Framed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameReply(c.response), c.expected) << c.name;
        EXPECT_EQ(replyFraming(c.response), c.framing) << c.name;
    }
}

TEST(MessageBlock, Cases) {
    struct Case {
        const char* name;
        std::string response, expected;
    };
    // 2100 bytes push any marker past the 2048-byte window that messageBlock searches.
    const std::string longHead(2100, 'x');
    // messageBlock looks only at the first 2048 bytes, stops at a zero byte, and returns the text
    // between "MsG>" and the following "<MsG". In the straddling case the block opens at 2040, its
    // text starts at 2044 and "<MsG" starts at 2052, past the window, so nothing is found.
    const Case cases[] = {
        {"block", "HTTP/1.1 200 OK\r\n\r\nMsG>Hello there<MsG" + kOpen, "Hello there"},
        {"none", "HTTP/1.1 200 OK\r\n\r\nplain", ""},
        {"empty block", "MsG><MsG", ""},
        {"end before start", "<MsG text MsG>", ""},
        {"start without end", "abc MsG>text", ""},
        // Without "MsG>" the text runs from the fourth character to "<MsG".
        {"end without start", "HTTP/1.1 200 OK text<MsG", "P/1.1 200 OK text"},
        {"stops at a zero byte", std::string("MsG>ab\0c<MsG", 12), ""},
        {"only the first 2048 bytes", longHead + "MsG>late<MsG", ""},
        {"block straddling 2048", std::string(2040, 'x') + "MsG>abcdefgh<MsG", ""},
        {"first markers win", "MsG>one<MsG MsG>two<MsG", "one"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageBlock(c.response), c.expected) << c.name;
}

// The search for " 407 " starts at the second byte, and the match must end by zero-based byte 200.
TEST(ProxyRefusal, Within200BytesAfterTheFirst) {
    EXPECT_TRUE(isProxyRefusal("HTTP/1.0 407 Proxy Authentication Required\r\n"));
    EXPECT_FALSE(isProxyRefusal("HTTP/1.0 200 OK\r\n\r\n"));
    EXPECT_FALSE(isProxyRefusal(" 407 rest"));  // starts at the first byte: outside
    EXPECT_TRUE(isProxyRefusal("x 407 rest"));
    std::string late(196, 'x');
    EXPECT_TRUE(isProxyRefusal(late + " 407 "));  // bytes 196..200
    late += 'x';
    EXPECT_FALSE(isProxyRefusal(late + " 407 "));  // ends at byte 201
}

// The refusal is decided first, so the message stays empty and reply holds the whole response
// untouched.
TEST(InterpretResponse, ProxyRefusalSkipsTheMessage) {
    const std::string response = "HTTP/1.0 407 Proxy Authentication Required\r\n\r\nMsG>hi<MsG";
    const ResponseMeaning m = interpretResponse(response);
    EXPECT_EQ(m.kind, ResponseMeaning::Kind::ProxyRefusal);
    EXPECT_EQ(m.message, "");
    EXPECT_EQ(m.reply, response);
}

// A message announcing a new version makes the kind NewVersion, and reply is the raw response
// rather than the framed script.
TEST(InterpretResponse, NewVersionNoticeKeepsTheRawResponse) {
    const std::string message = cp("Внимание! Вышла новая версия программы.");
    const std::string response =
        "HTTP/1.1 200 OK\r\n\r\nMsG>" + message + "<MsG" + kOpen + "\r\nX;\r\n" + kClose;
    const ResponseMeaning m = interpretResponse(response);
    EXPECT_EQ(m.kind, ResponseMeaning::Kind::NewVersion);
    EXPECT_EQ(m.message, message);
    EXPECT_EQ(m.reply, response);
}

// With no markers the kind is still Framed and the reply is empty, while the message block is
// still read.
TEST(InterpretResponse, MessageWithoutBoundaryGivesEmptyScript) {
    const ResponseMeaning m = interpretResponse("HTTP/1.1 200 OK\r\n\r\nMsG>note<MsG");
    EXPECT_EQ(m.kind, ResponseMeaning::Kind::Framed);
    EXPECT_EQ(m.message, "note");
    EXPECT_EQ(m.reply, "");
}

}  // namespace
}  // namespace mirvaly::protocol
