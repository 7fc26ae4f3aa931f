// The proxy list: which lines are proxies, how they show (never with their password), the
// list file (mode 0600, malformed lines named and skipped), which list a run uses, and what
// the block policy of a run through a proxy decides.
#include "proxy/ProxyList.h"
#include "proxy/ProxySettings.h"
#include "workers/ProxyBlockPolicy.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace phv::proxy;
using phv::workers::ProxyBlockPolicy;
using phv::workers::ProxyRotation;

namespace {

struct LineCase
{
    const char* line;
    const char* display; // empty: refused
    const char* errorPart;
};

const LineCase kLines[] = {
    {"http://127.0.0.1:8080", "http://127.0.0.1:8080", ""},
    {"  HTTP://Proxy.Example:3128  ", "http://proxy.example:3128", ""},
    {"http://ann:s3cret@10.1.2.3:8080", "http://ann:***@10.1.2.3:8080", ""},
    {"http://ann%40corp:p%3Aw%40rd@10.1.2.3:8080", "http://ann@corp:***@10.1.2.3:8080", ""},
    {"http://ann@10.1.2.3:8080", "http://ann@10.1.2.3:8080", ""},
    {"socks5://127.0.0.1:1080", "socks5://127.0.0.1:1080", ""},
    {"http://[::1]:8080", "http://[::1]:8080", ""},
    {"127.0.0.1:8080", "", "http:// or socks5://"},
    {"ftp://127.0.0.1:21", "", "\"ftp\" is not known"},
    {"https://127.0.0.1:443", "", "\"https\" is not known"},
    {"http://127.0.0.1", "", "port"},
    {"http://127.0.0.1:0", "", "port"},
    {"http://127.0.0.1:70000", "", "port"},
    {"http://ann:s3cret@127.0.0.1:80/path", "", "nothing after the port"},
    {"http://:s3cret@127.0.0.1:80", "", "needs a user"},
    {"socks5://ann:s3cret@127.0.0.1:1080", "", "socks5 proxy with a user"},
    {"http://ann:s3 cret@127.0.0.1:80", "", "blank"},
    {"http://user-session-{session}:s3cret@gate.example:7000", "http://user-session-{session}:***@gate.example:7000",
     ""},
    {"http://u-{session}-x%40y:s3cret@gate.example:7000", "http://u-{session}-x@y:***@gate.example:7000", ""},
};

} // namespace

TEST(ProxyAddressTest, LinesAreParsedAndShownMasked)
{
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.line);
        QString error;
        const auto address = parseProxyAddress(QString::fromUtf8(c.line), &error);
        if (*c.display == '\0') {
            EXPECT_FALSE(address.has_value());
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
            EXPECT_FALSE(error.contains(QStringLiteral("s3cret")));
            continue;
        }
        ASSERT_TRUE(address.has_value()) << error.toStdString();
        EXPECT_EQ(address->displayText(), QString::fromUtf8(c.display));
        EXPECT_FALSE(address->displayText().contains(QStringLiteral("s3cret")));
        // The file form reads back to the same proxy.
        const auto again = parseProxyAddress(address->lineText(), nullptr);
        ASSERT_TRUE(again.has_value()) << address->lineText().toStdString();
        EXPECT_TRUE(*again == *address);
    }
    const auto encoded = parseProxyAddress(QStringLiteral("http://ann%40corp:p%3Aw%40rd@10.1.2.3:8080"), nullptr);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(encoded->user, QStringLiteral("ann@corp"));
    EXPECT_EQ(encoded->password, QStringLiteral("p:w@rd"));
    EXPECT_EQ(encoded->serverText(), QStringLiteral("http://10.1.2.3:8080"));
    const QNetworkProxy network = encoded->networkProxy();
    EXPECT_EQ(network.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(network.password(), QStringLiteral("p:w@rd"));
}

TEST(ProxyAddressTest, AGatewayLineGivesEachSessionItsOwnUserNameAndKeepsItsPlaceholderInTheFile)
{
    const auto gateway = parseProxyAddress(QStringLiteral("http://user-session-{session}:s3cret@gate:7000"), nullptr);
    ASSERT_TRUE(gateway.has_value());
    EXPECT_TRUE(gateway->isGateway());
    EXPECT_EQ(gateway->lineText(), QStringLiteral("http://user-session-{session}:s3cret@gate:7000"));
    const QString first = newSessionId();
    const QString second = newSessionId();
    EXPECT_NE(first, second);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9]{10}$")).match(first).hasMatch()) << first.toStdString();
    const ProxyAddress session = gateway->withSession(first);
    EXPECT_FALSE(session.isGateway());
    EXPECT_EQ(session.user, QStringLiteral("user-session-") + first);
    EXPECT_EQ(session.password, QStringLiteral("s3cret"));
    EXPECT_EQ(session.displayText(), QStringLiteral("http://user-session-%1:***@gate:7000").arg(first));
    EXPECT_FALSE(parseProxyAddress(QStringLiteral("http://ann:s3cret@gate:7000"), nullptr)->isGateway());
}

TEST(ProxyListTest, MalformedLinesAreNamedAndTheRestIsUsed)
{
    const ProxyList list = parseProxyList(QStringLiteral("# my proxies\r\n"
                                                         "http://ann:s3cret@10.0.0.1:8080\r\n"
                                                         "\r\n"
                                                         "http://ann:s3cret@10.0.0.1\n"
                                                         "socks5://10.0.0.2:1080\n"
                                                         "http://ann:s3cret@10.0.0.1:8080\n"
                                                         "garbage s3cret\n"),
                                          QStringLiteral("proxies.txt"));
    ASSERT_EQ(list.proxies.size(), 2);
    EXPECT_EQ(list.proxies[1].displayText(), QStringLiteral("socks5://10.0.0.2:1080"));
    ASSERT_EQ(list.problems.size(), 3) << list.problems.join('\n').toStdString();
    EXPECT_TRUE(list.problems[0].startsWith(QStringLiteral("proxies.txt line 4: the port")));
    EXPECT_TRUE(list.problems[1].startsWith(QStringLiteral("proxies.txt line 6: http://ann:***@10.0.0.1:8080 is "
                                                           "already in the list")));
    EXPECT_TRUE(list.problems[2].startsWith(QStringLiteral("proxies.txt line 7: ")));
    for (const QString& problem : list.problems) {
        EXPECT_TRUE(problem.endsWith(QStringLiteral("the line is skipped")));
        EXPECT_FALSE(problem.contains(QStringLiteral("s3cret")));
    }
}

TEST(ProxyListTest, TheFileIsOnlyTheOwnersAndReadsBackTheSame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("proxies.txt"));
    const QVector<ProxyAddress> proxies = parseProxyList(QStringLiteral("http://ann:p%20w@10.0.0.1:8080\n"
                                                                        "socks5://10.0.0.2:1080\n"),
                                                         QStringLiteral("x"))
                                              .proxies;
    ASSERT_EQ(proxies.size(), 2);
    QString error;
    ASSERT_TRUE(writeProxyList(path, proxies, &error)) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const ProxyList read = readProxyList(path);
    EXPECT_TRUE(read.fileFound);
    EXPECT_TRUE(read.problems.isEmpty());
    EXPECT_EQ(read.proxies, proxies);

    // A list someone made readable to others is narrowed when read.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    readProxyList(path);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const ProxyList missing = readProxyList(dir.filePath(QStringLiteral("none.txt")));
    EXPECT_FALSE(missing.fileFound);
    EXPECT_TRUE(missing.proxies.isEmpty());
}

TEST(ProxySettingsTest, TheSwitchTheOptionAndAnEmptyListDecideTheProxies)
{
    phv_test::TemporaryProgramHome home;
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    phv_test::writeFile(other, "socks5://10.0.0.9:1080\n");
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    phv_test::writeFile(empty, "# nothing yet\n");

    STRconfig config;
    config.usarProxy = 1;
    EXPECT_TRUE(proxiesForRun(config, {}).proxies.isEmpty()); // no proxies.txt yet
    phv_test::writeFile(defaultProxyListPath(), "http://ann:s3cret@10.0.0.1:8080\nbad line\n");
    ProxyChoice choice = proxiesForRun(config, {});
    ASSERT_EQ(choice.proxies.size(), 1);
    EXPECT_EQ(choice.problems.size(), 1);
    EXPECT_EQ(choice.listPath, defaultProxyListPath());

    config.usarProxy = 0;
    EXPECT_TRUE(proxiesForRun(config, {}).proxies.isEmpty());
    choice = proxiesForRun(config, other); // --proxies FILE, whatever the switch
    ASSERT_EQ(choice.proxies.size(), 1);
    EXPECT_EQ(choice.proxies[0].port, 1080);
    EXPECT_TRUE(proxiesForRun(config, empty).proxies.isEmpty());
    choice = proxiesForRun(config, dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_TRUE(choice.proxies.isEmpty());
    EXPECT_TRUE(choice.problems.join(' ').contains(QStringLiteral("does not exist")));
}

TEST(ProxySettingsTest, TheProxyInUseIsRecordedWithoutItsPassword)
{
    const auto address = parseProxyAddress(QStringLiteral("http://ann:s3cret@10.0.0.1:8080"), nullptr);
    ASSERT_TRUE(address.has_value());
    STRconfig config;
    config.proxyUsado.Pass = QStringLiteral("old secret");
    recordProxyInUse(config, *address, true);
    EXPECT_EQ(config.proxyUsado.IP, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(config.proxyUsado.Puerto, QStringLiteral("8080"));
    EXPECT_EQ(config.proxyUsado.User, QStringLiteral("ann"));
    EXPECT_TRUE(config.proxyUsado.Pass.isEmpty());
    EXPECT_EQ(config.proxyUsado.tipoProxy, QStringLiteral("http"));
    EXPECT_EQ(config.proxyUsado.baneado, 1);

    // reutilizar: the proxy last in use first, unless it was blocked.
    const QVector<ProxyAddress> list =
        parseProxyList(QStringLiteral("socks5://10.0.0.2:1080\nhttp://ann:s3cret@10.0.0.1:8080\n"), QStringLiteral("x"))
            .proxies;
    config.proxyUsado.reutilizar = 1;
    EXPECT_EQ(preferredOrder(config, list).first().port, 1080); // blocked: list order
    config.proxyUsado.baneado = 0;
    EXPECT_EQ(preferredOrder(config, list).first().port, 8080);
    config.proxyUsado.reutilizar = 0;
    EXPECT_EQ(preferredOrder(config, list).first().port, 1080);
}

namespace {

class FakeRotation : public ProxyRotation
{
public:
    QString currentProxy() const override { return QStringLiteral("http://ann:***@10.0.0.1:8080"); }
    void markCurrentBlocked(bool keepHold) override
    {
        ++marks;
        keptHold = keepHold;
    }
    int otherFreeProxies() override { return free; }
    int free = 0;
    int marks = 0;
    bool keptHold = false;
};

class CountingPolicy : public phv::search::BlockPolicy
{
public:
    explicit CountingPolicy(int* calls) : m_calls(calls) {}
    Action onBlocked(const phv::search::BlockEvent&, phv::RunView&) override
    {
        ++*m_calls;
        return Action::Retry;
    }

private:
    int* m_calls;
};

} // namespace

TEST(ProxyBlockPolicyTest, ABlockSwitchesToAFreeProxyOrBacksOff)
{
    struct Case
    {
        bool rotate;
        int free;
        phv::search::BlockPolicy::Action action;
        bool keptHold;
        int backOffs;
    };
    const Case cases[] = {
        {true, 1, phv::search::BlockPolicy::Action::EndRun, false, 0},
        {true, 0, phv::search::BlockPolicy::Action::Retry, true, 1},  // every proxy blocked: back-off
        {false, 3, phv::search::BlockPolicy::Action::Retry, true, 1}, // no rotation: back-off, still marked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotate << " " << c.free);
        FakeRotation rotation;
        rotation.free = c.free;
        int backOffs = 0;
        ProxyBlockPolicy policy(rotation, c.rotate, std::make_unique<CountingPolicy>(&backOffs));
        phv::RunView view;
        phv::search::BlockEvent event;
        event.search = QStringLiteral("pizza Madrid");
        EXPECT_EQ(policy.onBlocked(event, view), c.action);
        EXPECT_EQ(rotation.marks, 1);
        EXPECT_EQ(rotation.keptHold, c.keptHold);
        EXPECT_EQ(backOffs, c.backOffs);
        EXPECT_EQ(policy.switchWanted(), c.action == phv::search::BlockPolicy::Action::EndRun);
    }
}
