#include "app/Updater.h"

#include "FeedServer.h"
#include "app/FeedAddress.h"
#include "app/NBUpdateDelegate.h"
#include "assistants/AssistantsDesk.h"
#include "support/Messages.h"
#include "volume/Background.h"

#include <QSemaphore>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QThreadPool>

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

constexpr UpdateTimes quick{.afterStart = 1ms, .between = 24h, .afterFailure = 50ms, .limit = 20s};

class UpdaterTest : public ::testing::Test
{
protected:
    [[nodiscard]] std::unique_ptr<Updater> updaterAt(const QString &address,
                                                     const UpdateTimes &times = quick)
    {
        return std::make_unique<Updater>(
            address, delegate, desk.desk.preferences,
            [this](const UpdateOffer &offer) { offers.append(offer); }, times);
    }
    [[nodiscard]] std::unique_ptr<Updater> updater(const UpdateTimes &times = quick)
    {
        return updaterAt(server.address(), times);
    }
    // A check by the person, until its end.
    void ask(Updater &updater)
    {
        updater.checkForUpdates();
        EXPECT_TRUE(updater.isChecking());
        EXPECT_TRUE(eventLoopUntil([&] { return !updater.isChecking(); }));
    }
    // What the person hears when the server answers so.
    std::string alertFor(FeedServer::Answer answer, const UpdateTimes &times = quick)
    {
        server.answer = std::move(answer);
        const auto own = updater(times);
        const Messages log;
        ask(*own);
        EXPECT_FALSE(own->lastUpdateCheckDate().isValid());
        EXPECT_EQ(log.texts().filter(QStringLiteral("No check for updates")).size(), 1);
        return onlyAlert("Nimbrel could not look for updates.");
    }
    std::string onlyAlert(const char *headline)
    {
        const auto &shown = desk.desk.alerts.shown;
        EXPECT_EQ(shown.size(), 1U);
        if (shown.empty())
            return {};
        EXPECT_EQ(shown.front().messageText, QLatin1String(headline));
        return shown.front().informativeText.toStdString();
    }
    void setLastCheck(const QDateTime &moment)
    {
        desk.desk.preferences.setValue(preferencesKey::lastCheckTime, moment.toString(Qt::ISODate));
    }
    static void runFor(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        (void)eventLoopUntil([&] { return std::chrono::steady_clock::now() > end; });
    }

    AssistantsDesk desk;
    NBUpdateDelegate delegate{desk.application, desk.desk.preferences, [] { return true; },
                              QStringLiteral("1.9+test")};
    FeedServer server{response("200 OK", feedOf("1.10"))};
    QList<UpdateOffer> offers;
};

TEST_F(UpdaterTest, WithoutAnAddressNothingIsAskedAndNothingRuns)
{
    const auto none = updaterAt(QString());
    const Messages log;
    none->start();
    none->checkForUpdates();
    EXPECT_FALSE(none->isChecking());
    runFor(100ms);
    EXPECT_FALSE(none->isChecking());
    EXPECT_TRUE(none->host().isEmpty());
    EXPECT_FALSE(none->lastUpdateCheckDate().isValid());
    EXPECT_TRUE(desk.desk.alerts.shown.empty());
    EXPECT_TRUE(log.texts().isEmpty());
}

TEST_F(UpdaterTest, OnlyASecureAddressOrThisMachineCounts)
{
    const auto counts = [](const char *address) {
        return !feedAddress(QLatin1String(address)).isEmpty();
    };
    EXPECT_TRUE(counts("https://updates.example.org/feed"));
    EXPECT_TRUE(counts(" https://updates.example.org "));
    EXPECT_TRUE(counts("http://127.0.0.1:8080/feed"));
    EXPECT_TRUE(counts("http://[::1]/feed"));
    EXPECT_TRUE(counts("http://localhost/feed"));
    EXPECT_FALSE(counts(""));
    EXPECT_FALSE(counts("http://updates.example.org/feed"));
    EXPECT_FALSE(counts("http://localhost.example.org/feed"));
    EXPECT_FALSE(counts("http://localhost@example.org/feed"));
    EXPECT_FALSE(counts("ftp://127.0.0.1/feed"));
    EXPECT_FALSE(counts("file:///etc/passwd"));
    EXPECT_FALSE(counts("https:///feed"));
    EXPECT_FALSE(counts("updates.example.org"));
}

TEST_F(UpdaterTest, AnAddressThatMayNotBeAskedIsSaidInTheLogAndCountsAsNone)
{
    const Messages log;
    const auto none = updaterAt(QStringLiteral("http://me:secret@updates.example.org/feed"));
    none->start();
    none->checkForUpdates();
    EXPECT_FALSE(none->isChecking());
    EXPECT_TRUE(none->host().isEmpty());
    ASSERT_EQ(log.texts().filter(QStringLiteral("updates.example.org")).size(), 1);
    EXPECT_TRUE(log.texts().filter(QStringLiteral("secret")).isEmpty());
}

TEST_F(UpdaterTest, ThePreferencesAddressStandsInTheBuilds)
{
    const QString ofBuild = Updater::configuredAddress(desk.desk.preferences);
    const QString own = QStringLiteral("https://own.example.org/feed");
    desk.desk.preferences.setValue(preferencesKey::feedURL, own);
    EXPECT_EQ(Updater::configuredAddress(desk.desk.preferences), own);
    desk.desk.preferences.setValue(preferencesKey::feedURL, QStringLiteral(" "));
    EXPECT_EQ(Updater::configuredAddress(desk.desk.preferences), ofBuild);
}

TEST_F(UpdaterTest, TheRequestCarriesTheSevenParametersAndNothingElse)
{
    const auto own = updaterAt(server.address(QStringLiteral("/feed?channel=a%26b#part")));
    EXPECT_EQ(own->host(), QStringLiteral("127.0.0.1"));
    ask(*own);
    ASSERT_EQ(server.seen.size(), 1);
    const FeedRequestSeen seen = server.seen.first();
    EXPECT_TRUE(
        seen.path().startsWith("/feed?channel=a%26b&platform_id=2&version=1.9%2Btest&hwid="))
        << seen.path().toStdString();
    QStringList keys;
    for (const auto &[key, value] : seen.query().queryItems())
        keys.append(key);
    EXPECT_EQ(keys.join(u' ').toStdString(), "channel platform_id version hwid firstRun "
                                             "volumeCount filenameEncryption providers");
    EXPECT_EQ(seen.query().queryItemValue(QStringLiteral("firstRun")), QStringLiteral("1"));
    EXPECT_EQ(seen.query().queryItemValue(QStringLiteral("filenameEncryption")),
              QStringLiteral("0"));
    EXPECT_EQ(seen.header("User-Agent"), "Nimbrel/1.9+test");
    EXPECT_EQ(seen.header("Cookie"), "");
    EXPECT_EQ(seen.header("Accept-Encoding"), "identity");
}

TEST_F(UpdaterTest, NoCookieComesBack)
{
    server.answer = response("200 OK", feedOf("1.0"), "Set-Cookie: who=me; Path=/\r\n");
    const auto own = updater();
    ask(*own);
    ask(*own);
    ASSERT_EQ(server.seen.size(), 2);
    EXPECT_EQ(server.seen.last().header("Cookie"), "");
}

TEST_F(UpdaterTest, ANewerVersionIsOffered)
{
    const auto own = updater();
    ask(*own);
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers.first().version, QStringLiteral("1.10"));
    EXPECT_EQ(offers.first().page, QUrl(QStringLiteral("https://example.org/get")));
    EXPECT_TRUE(desk.desk.alerts.shown.empty());
}

TEST_F(UpdaterTest, WhoAsksAndHasTheNewestIsTold)
{
    server.answer = response("200 OK", feedOf("1.9"));
    const auto own = updater();
    ask(*own);
    EXPECT_TRUE(offers.isEmpty());
    EXPECT_NE(onlyAlert("Nimbrel is up to date.").find("1.9+test"), std::string::npos);
}

TEST_F(UpdaterTest, TheDateOfAnAnsweredCheckIsStored)
{
    const auto own = updater();
    EXPECT_FALSE(own->lastUpdateCheckDate().isValid());
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ask(*own);
    EXPECT_GE(own->lastUpdateCheckDate(), before);
    const SettingsFile stored;
    EXPECT_EQ(stored.value(preferencesKey::lastCheckTime).toDateTime(), own->lastUpdateCheckDate());
}

TEST_F(UpdaterTest, WindowsHearOfTheBeginningAndTheEnd)
{
    const auto own = updater();
    QList<bool> states;
    QObject::connect(own.get(), &Updater::changed, own.get(),
                     [&] { states.append(own->isChecking()); });
    ask(*own);
    EXPECT_EQ(states, (QList<bool>{true, false}));
}

TEST_F(UpdaterTest, WhileACheckGoesOnAnotherIsNone)
{
    const auto own = updater();
    own->checkForUpdates();
    own->checkForUpdates();
    ask(*own);
    EXPECT_EQ(server.seen.size(), 1);
    EXPECT_EQ(offers.size(), 1);
}

TEST_F(UpdaterTest, AStartChecksWhenTheLastCheckIsLongAgo)
{
    for (const qint64 days : {-2, 3}) { // a clock was wrong: it counts as long ago
        setLastCheck(QDateTime::currentDateTimeUtc().addDays(days));
        const auto before = server.seen.size();
        const auto own = updater();
        own->start();
        EXPECT_TRUE(eventLoopUntil([&] { return server.seen.size() > before; })) << days;
        EXPECT_TRUE(eventLoopUntil([&] { return !own->isChecking(); }));
    }
    EXPECT_EQ(offers.size(), 2);
    EXPECT_TRUE(desk.desk.alerts.shown.empty());
}

TEST_F(UpdaterTest, AStartDoesNotCheckTwiceADay)
{
    setLastCheck(QDateTime::currentDateTimeUtc().addSecs(-3600));
    const auto own = updater();
    own->start();
    runFor(200ms);
    EXPECT_TRUE(server.seen.isEmpty());
}

TEST_F(UpdaterTest, AProgramThatRunsOnChecksAgainAndShowsAVersionOnce)
{
    UpdateTimes times = quick;
    times.between = 1100ms; // the date is stored in whole seconds
    const auto own = updater(times);
    own->start();
    EXPECT_TRUE(eventLoopUntil([&] { return server.seen.size() >= 3; }));
    EXPECT_TRUE(eventLoopUntil([&] { return !own->isChecking(); }));
    EXPECT_EQ(offers.size(), 1);
    server.answer = response("200 OK", feedOf("1.11"));
    EXPECT_TRUE(eventLoopUntil([&] { return offers.size() == 2; }));
    ask(*own); // a person sees it always
    EXPECT_EQ(offers.size(), 3);
}

TEST_F(UpdaterTest, WhatGoesWrongInTheBackgroundIsInTheLogAloneAndTriedAgain)
{
    server.answer = response("500 Internal Server Error", "");
    const auto own = updater();
    const Messages log;
    own->start();
    EXPECT_TRUE(eventLoopUntil([&] { return server.seen.size() >= 2; }));
    server.answer = response("200 OK", feedOf("1.10"));
    EXPECT_TRUE(eventLoopUntil([&] { return offers.size() == 1; }));
    EXPECT_TRUE(desk.desk.alerts.shown.empty());
    EXPECT_GE(log.texts().filter(QStringLiteral("127.0.0.1: status (500)")).size(), 1);
}

TEST_F(UpdaterTest, AServerThatIsNotThereIsOffline)
{
    QString gone;
    {
        const FeedServer shortLived;
        gone = shortLived.address();
    }
    const auto own = updaterAt(gone);
    ask(*own);
    const std::string alert = onlyAlert("Nimbrel could not look for updates.");
    EXPECT_NE(alert.find("127.0.0.1 can't be reached"), std::string::npos) << alert;
    EXPECT_FALSE(own->lastUpdateCheckDate().isValid());
}

TEST_F(UpdaterTest, AStatusBut200IsAnError)
{
    EXPECT_NE(alertFor(response("404 Not Found", feedOf("2"))).find("404"), std::string::npos);
}

TEST_F(UpdaterTest, ASuccessThatIsNot200IsAnErrorToo)
{
    EXPECT_NE(alertFor(response("203 Changed", feedOf("2"))).find("203"), std::string::npos);
}

TEST_F(UpdaterTest, APageForSigningInIsNoFeed)
{
    const std::string alert =
        alertFor(response("200 OK", "<!DOCTYPE html><html><body>100%@</body></html>"));
    EXPECT_NE(alert.find("sign in"), std::string::npos) << alert;
}

TEST_F(UpdaterTest, ATruncatedFeedIsNone)
{
    EXPECT_NE(alertFor(response("200 OK", feedOf("2").chopped(10))).find("list of versions"),
              std::string::npos);
}

TEST_F(UpdaterTest, AnAnswerThatBreaksOffIsNone)
{
    const std::string alert = alertFor([](QTcpSocket &connection) {
        connection.write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + feedOf("2"));
        connection.disconnectFromHost();
    });
    EXPECT_NE(alert.find("failed"), std::string::npos) << alert;
}

TEST_F(UpdaterTest, AnAnswerThatSaysItIsTooBigIsNotRead)
{
    const std::string alert = alertFor([](QTcpSocket &connection) {
        connection.write("HTTP/1.1 200 OK\r\nContent-Length: 1048577\r\n\r\n<rss>");
    });
    EXPECT_NE(alert.find("more than a list"), std::string::npos) << alert;
}

TEST_F(UpdaterTest, AnAnswerWithoutAnEndIsCutOff)
{
    qint64 written = 0;
    const std::string alert = alertFor([&](QTcpSocket &connection) {
        connection.write("HTTP/1.1 200 OK\r\n\r\n<rss>");
        QObject::connect(&connection, &QTcpSocket::bytesWritten, &connection, [&] {
            if (connection.bytesToWrite() == 0)
                written += connection.write(QByteArray(65536, ' '));
        });
    });
    EXPECT_NE(alert.find("more than a list"), std::string::npos) << alert;
    EXPECT_LT(written, 64 * 1024 * 1024);
}

TEST_F(UpdaterTest, AnAnswerOfExactlyTheLimitIsRead)
{
    QByteArray feed = feedOf("1.10");
    feed += QByteArray(1024 * 1024 - feed.size(), '\n');
    server.answer = response("200 OK", feed);
    ask(*updater());
    EXPECT_EQ(offers.size(), 1);
}

TEST_F(UpdaterTest, ASilentServerIsGivenUp)
{
    UpdateTimes times = quick;
    times.limit = 200ms;
    EXPECT_NE(alertFor({}, times).find("in time"), std::string::npos);
}

TEST_F(UpdaterTest, AServerThatDripsIsGivenUpToo)
{
    UpdateTimes times = quick;
    times.limit = 400ms;
    const std::string alert = alertFor(
        [](QTcpSocket &connection) {
            connection.write("HTTP/1.1 200 OK\r\n\r\n<rss>");
            auto *drip = new QTimer(&connection);
            QObject::connect(drip, &QTimer::timeout, &connection,
                             [&connection] { connection.write(" "); });
            drip->start(20);
        },
        times);
    EXPECT_NE(alert.find("in time"), std::string::npos) << alert;
}

TEST_F(UpdaterTest, ARedirectionOnThisMachineIsFollowed)
{
    FeedServer other(response("200 OK", feedOf("1.10")));
    server.answer =
        response("302 Found", "", "Location: " + other.address().toUtf8() + "?moved=1\r\n");
    ask(*updater());
    EXPECT_EQ(offers.size(), 1);
    ASSERT_EQ(other.seen.size(), 1);
    EXPECT_EQ(other.seen.first().path(), "/feed?moved=1");
}

TEST_F(UpdaterTest, ARedirectionToAnInsecurePlaceIsRefused)
{
    const std::string alert =
        alertFor(response("302 Found", "", "Location: http://192.0.2.1/feed\r\n"));
    EXPECT_NE(alert.find("isn't secure"), std::string::npos) << alert;
}

TEST_F(UpdaterTest, ARedirectionThatNeverEndsIsRefused)
{
    server.answer = response("302 Found", "", "Location: /again\r\n");
    const auto own = updater();
    ask(*own);
    EXPECT_EQ(server.seen.size(), 6);
    EXPECT_NE(onlyAlert("Nimbrel could not look for updates.").find("too often"),
              std::string::npos);
}

TEST_F(UpdaterTest, ASecureFeedIsNotSentOnToPlainPlaces)
{
    const QUrl secure(QStringLiteral("https://updates.example.org/feed"));
    const QUrl local(QStringLiteral("http://127.0.0.1/feed"));
    EXPECT_TRUE(mayFollow(secure, QUrl(QStringLiteral("https://cdn.example.org/feed"))));
    EXPECT_TRUE(mayFollow(local, QUrl(QStringLiteral("https://cdn.example.org/feed"))));
    EXPECT_TRUE(mayFollow(local, QUrl(QStringLiteral("http://localhost/feed"))));
    EXPECT_FALSE(mayFollow(secure, local));
    EXPECT_FALSE(mayFollow(secure, QUrl(QStringLiteral("http://updates.example.org/feed"))));
    EXPECT_FALSE(mayFollow(secure, QUrl(QStringLiteral("ftp://updates.example.org/feed"))));
}

TEST_F(UpdaterTest, AServerWithoutASecureAnswerIsNotSpokenToInPlain)
{
    server.answer = {};
    UpdateTimes times = quick;
    times.limit = 500ms;
    const auto own = updaterAt(
        server.address().replace(QStringLiteral("http:"), QStringLiteral("https:")), times);
    ask(*own);
    EXPECT_FALSE(onlyAlert("Nimbrel could not look for updates.").empty());
    EXPECT_TRUE(server.seen.isEmpty()); // no request line came
}

TEST_F(UpdaterTest, ACertificateThatNobodyTrustsIsNoConnection)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "Qt has no TLS here";
    const TempFolder folder;
    const std::string key = folder / "key";
    const std::string certificate = folder / "certificate";
    ASSERT_EQ(run({"openssl", "req", "-x509", "-nodes", "-newkey", "ec", "-pkeyopt",
                   "ec_paramgen_curve:prime256v1", "-subj", "/CN=127.0.0.1", "-keyout", key, "-out",
                   certificate})
                  .status,
              0);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPrivateKey(QSslKey(QByteArray::fromStdString(readFile(key)), QSsl::Ec));
    configuration.setLocalCertificate(
        QSslCertificate(QByteArray::fromStdString(readFile(certificate))));
    QSslServer secure;
    secure.setSslConfiguration(configuration);
    ASSERT_TRUE(secure.listen(QHostAddress::LocalHost));
    const auto own =
        updaterAt(QStringLiteral("https://127.0.0.1:%1/feed").arg(secure.serverPort()));
    ask(*own);
    const std::string alert = onlyAlert("Nimbrel could not look for updates.");
    EXPECT_NE(alert.find("No secure connection to 127.0.0.1"), std::string::npos) << alert;
    EXPECT_FALSE(own->lastUpdateCheckDate().isValid());
}

TEST_F(UpdaterTest, ItMayEndWhileTheServerIsAsked)
{
    server.answer = {};
    auto own = updater();
    own->checkForUpdates();
    ASSERT_TRUE(eventLoopUntil([&] { return server.seen.size() == 1; }));
    own.reset();
    runFor(50ms);
    EXPECT_TRUE(offers.isEmpty());
    EXPECT_TRUE(desk.desk.alerts.shown.empty());
}

TEST_F(UpdaterTest, ItMayEndFromWithinItsOwnOffer)
{
    std::unique_ptr<Updater> own;
    own = std::make_unique<Updater>(
        server.address(), delegate, desk.desk.preferences,
        [&](const UpdateOffer &offer) {
            offers.append(offer);
            own.reset();
        },
        quick);
    own->checkForUpdates();
    EXPECT_TRUE(eventLoopUntil([&] { return own == nullptr; }));
    runFor(50ms);
    EXPECT_EQ(offers.size(), 1);
}

// The global pool stands still, as with a disk that doesn't answer.
class HeldPool final
{
public:
    HeldPool() : _threads(backgroundPool().maxThreadCount())
    {
        backgroundPool().setMaxThreadCount(1);
        backgroundPool().start([this] { _held.acquire(); });
    }
    ~HeldPool() { release(); }
    void release()
    {
        _held.release();
        backgroundPool().waitForDone();
        backgroundPool().setMaxThreadCount(_threads);
    }

private:
    int _threads;
    QSemaphore _held;
};

TEST_F(UpdaterTest, ItMayEndWhileTheDisksAreAskedAndWaitsForNone)
{
    auto own = updater();
    HeldPool pool;
    own->checkForUpdates();
    own.reset();
    pool.release();
    runFor(50ms);
    EXPECT_TRUE(server.seen.isEmpty());
    EXPECT_TRUE(offers.isEmpty());
}

TEST_F(UpdaterTest, ADiskThatDoesNotAnswerIsGivenUpAndAskedOnce)
{
    UpdateTimes times = quick;
    times.limit = 100ms;
    const auto own = updater(times);
    HeldPool pool;
    ask(*own);
    EXPECT_NE(onlyAlert("Nimbrel could not look for updates.").find("disk"), std::string::npos);
    ask(*own);
    EXPECT_TRUE(server.seen.isEmpty());
    pool.release();
    runFor(50ms);
    EXPECT_TRUE(server.seen.isEmpty()); // nobody waits any more
    EXPECT_FALSE(own->isChecking());
}

TEST_F(UpdaterTest, ADiskThatAnswersLateServesTheNextCheck)
{
    UpdateTimes times = quick;
    times.limit = 1s;
    const auto own = updater(times);
    HeldPool pool;
    ask(*own);
    own->checkForUpdates();
    pool.release();
    EXPECT_TRUE(eventLoopUntil([&] { return !own->isChecking(); }));
    EXPECT_EQ(offers.size(), 1);
    EXPECT_EQ(server.seen.size(), 1);
}

} // namespace
} // namespace nimbrel::test
