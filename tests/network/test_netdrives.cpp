// The network drives' records and letters against a provider stub that
// records its calls: the same paths the real server test runs, where no
// server can.
#include "network/netdrives.h"
#include "network/netlocation.h"

#include "platform/drivemap.h"
#include "platform/hostfile.h"
#include "platform/netrecords.h"
#include "support/drivefixture.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dovex::test {

namespace {

class StubProvider : public NetProvider {
public:
    QStringList calls;
    QSet<QString> live; // host directories whose mounts exist
    QString nextDir;    // the directory the next mount gets
    NetStatus result = NetStatus::Ok;

    bool networkPresent(QString* user) override
    {
        calls << "present";
        if (user)
            *user = "tester";
        return true;
    }
    std::optional<QList<NetResource>> enumerate(const QString& parent) override
    {
        calls << "enumerate " + parent;
        return QList<NetResource>{};
    }
    NetStatus mount(const QString& location, const QString& user, const QString& password,
                    QString* hostDir, QString* error) override
    {
        calls << QStringLiteral("mount %1 %2 %3").arg(location, user, password);
        if (result != NetStatus::Ok) {
            if (error)
                *error = "refused";
            return result;
        }
        live.insert(nextDir);
        *hostDir = nextDir;
        return NetStatus::Ok;
    }
    NetStatus unmount(const QString& hostDir, QString*) override
    {
        calls << "unmount " + hostDir;
        live.remove(hostDir);
        return NetStatus::Ok;
    }
    std::optional<QString> mountedDir(const QString&) override { return std::nullopt; }
};

class NetDrivesTest : public ::testing::Test {
protected:
    NetDrivesTest()
    {
        netrecords::setLiveMountCheck(
            [this](const QString& dir) { return stub.live.contains(dir); });
        DriveMap::instance().reload();
        stub.nextDir = mountDir("share");
    }
    ~NetDrivesTest() override
    {
        netrecords::setLiveMountCheck(nullptr);
        DriveMap::instance().reload();
    }
    QString mountDir(const QString& name)
    {
        const QString dir = mounts.path() + '/' + name;
        QDir().mkpath(dir);
        return dir;
    }
    QByteArray recordsText() const
    {
        return hostfile::read(netrecords::path()).value_or(QByteArray());
    }

    DriveFixture drives{QStringLiteral("CD")};
    QTemporaryDir mounts;
    StubProvider stub;
};

} // namespace

TEST_F(NetDrivesTest, ConnectGivesTheLetterAsRemoteDriveAndDisconnectTakesItBack)
{
    NetDrives net(stub);
    EXPECT_FALSE(net.freeLetters().contains('C'));
    EXPECT_FALSE(net.freeLetters().contains('D')); // a drive of the map
    ASSERT_TRUE(net.freeLetters().contains('E'));
    QString error;
    ASSERT_EQ(net.connect("\\\\srv\\share", 'e', "bob", "s3cret", false, &error), NetStatus::Ok)
        << error.toStdString();
    EXPECT_EQ(DriveMap::instance().rootOf('E'), stub.nextDir);
    EXPECT_EQ(DriveMap::instance().kind('E'), DriveKind::Remote);
    EXPECT_EQ(DriveMap::instance().displayName('E'), "share");
    EXPECT_EQ(DriveMap::instance().toHost("E:\\a\\..\\..\\b"), stub.nextDir + "/b");
    EXPECT_FALSE(net.freeLetters().contains('E'));
    ASSERT_EQ(net.connected().size(), 1);
    EXPECT_EQ(net.connected()[0].location, "\\\\srv\\share");
    EXPECT_EQ(net.recentPaths(), QStringList{"\\\\srv\\share"});
    // The password went to the mount and nowhere else.
    EXPECT_FALSE(recordsText().contains("s3cret"));

    // A letter in use is never given again, nor is C or a mapped drive.
    EXPECT_EQ(net.connect("\\\\srv\\other", 'E', "", "", false, &error), NetStatus::Failed);
    EXPECT_EQ(net.connect("\\\\srv\\other", 'D', "", "", false, &error), NetStatus::Failed);
    EXPECT_EQ(net.connect("\\\\srv\\other", 'C', "", "", false, &error), NetStatus::Failed);
    EXPECT_EQ(stub.calls.filter("mount ").size(), 1);

    // Every later run of the program maps it from the records alone.
    DriveMap::instance().reload();
    EXPECT_EQ(DriveMap::instance().rootOf('E'), stub.nextDir);

    ASSERT_TRUE(net.disconnect('e', &error)) << error.toStdString();
    EXPECT_TRUE(stub.calls.contains("unmount " + stub.nextDir));
    EXPECT_FALSE(DriveMap::instance().rootOf('E'));
    EXPECT_TRUE(net.connected().isEmpty());
    EXPECT_FALSE(net.disconnect('E', &error));
    EXPECT_FALSE(net.disconnect('D', &error)); // not a network drive: left alone
    EXPECT_TRUE(DriveMap::instance().rootOf('D'));
}

TEST_F(NetDrivesTest, FailuresLeaveNoRecordAndAGoneMountDropsItsLetter)
{
    NetDrives net(stub);
    QString error;
    stub.result = NetStatus::BadPassword;
    EXPECT_EQ(net.connect("smb://srv/share", 'F', "bob", "wrong", false, &error),
              NetStatus::BadPassword);
    stub.result = NetStatus::NoNetwork;
    EXPECT_EQ(net.connect("smb://srv/share", 'F', "bob", "x", false, &error), NetStatus::NoNetwork);
    EXPECT_FALSE(DriveMap::instance().rootOf('F'));
    EXPECT_TRUE(net.recentPaths().isEmpty());
    // Not a network location: the provider is never asked.
    stub.result = NetStatus::Ok;
    const int before = stub.calls.size();
    for (const char* bad : {"/etc", "file:///etc", "C:\\x", "\\\\", "http://h/x", "smb://h/a\nb",
                            "\\\\srv\\..\\x", "smb:///"})
        EXPECT_EQ(net.connect(bad, 'F', "", "", false, &error), NetStatus::Failed) << bad;
    EXPECT_EQ(stub.calls.size(), before);

    ASSERT_EQ(net.connect("smb://srv/share", 'F', "", "", false, &error), NetStatus::Ok);
    // The mount goes away behind the program's back: the letter is not mapped.
    stub.live.clear();
    DriveMap::instance().reload();
    EXPECT_FALSE(DriveMap::instance().rootOf('F'));
    EXPECT_TRUE(net.connected().isEmpty());
    // Its record is forgotten: a later mount of the same directory for
    // another letter does not bring F back.
    ASSERT_EQ(net.connect("smb://srv/share", 'G', "", "", false, &error), NetStatus::Ok);
    EXPECT_FALSE(DriveMap::instance().rootOf('F'));
    EXPECT_EQ(DriveMap::instance().rootOf('G'), stub.nextDir);
}

TEST_F(NetDrivesTest, PasswordInTheLocationIsUsedButNeverRecordedAndRecentIsBounded)
{
    NetDrives net(stub);
    QString error;
    ASSERT_EQ(net.connect("sftp://bob:hunter2@host/dir", 'H', "", "", false, &error),
              NetStatus::Ok);
    EXPECT_TRUE(stub.calls.last().endsWith(" hunter2"));
    EXPECT_FALSE(stub.calls.last().contains("bob:hunter2"));
    EXPECT_FALSE(recordsText().contains("hunter2"));
    EXPECT_FALSE(net.recentPaths().join('|').contains("hunter2"));
    ASSERT_TRUE(net.disconnect('H', &error));

    for (int i = 0; i < 25; ++i) {
        stub.nextDir = mountDir(QString::number(i));
        ASSERT_EQ(net.connect(QStringLiteral("smb://srv/s%1").arg(i), 'J', "", "", false, &error),
                  NetStatus::Ok);
        ASSERT_TRUE(net.disconnect('J', &error));
    }
    ASSERT_EQ(net.connect("smb://srv/s3", 'J', "", "", false, &error), NetStatus::Ok);
    const QStringList recent = net.recentPaths();
    EXPECT_EQ(recent.size(), 20);
    EXPECT_EQ(recent.first(), "smb://srv/s3");
    EXPECT_EQ(recent.count("smb://srv/s3"), 1);
}

TEST_F(NetDrivesTest, RestoreRemountsReconnectRecordsWithoutAPasswordAndDropsTheRest)
{
    NetDrives net(stub);
    QString error;
    ASSERT_EQ(net.connect("smb://srv/keep", 'K', "bob", "pw", true, &error), NetStatus::Ok);
    stub.nextDir = mountDir("other");
    ASSERT_EQ(net.connect("smb://srv/drop", 'L', "bob", "pw", false, &error), NetStatus::Ok);
    EXPECT_TRUE(recordsText().contains("drive\tK\t1\tsmb://srv/keep"));
    // A new session: nothing is mounted.
    stub.live.clear();
    stub.calls.clear();
    stub.nextDir = mountDir("again");
    DriveMap::instance().reload();
    EXPECT_FALSE(net.freeLetters().contains('K')); // waits for its reconnection
    net.restore();
    EXPECT_EQ(stub.calls, QStringList{"mount smb://srv/keep  "});
    EXPECT_EQ(DriveMap::instance().rootOf('K'), stub.nextDir);
    EXPECT_FALSE(DriveMap::instance().rootOf('L'));
    EXPECT_FALSE(recordsText().contains("drive\tL"));

    // A reconnection that fails keeps the record for the next start.
    stub.live.clear();
    stub.result = NetStatus::BadPassword;
    net.restore();
    EXPECT_TRUE(recordsText().contains("drive\tK\t1\tsmb://srv/keep"));
    EXPECT_FALSE(DriveMap::instance().rootOf('K'));
}

TEST_F(NetDrivesTest, AnUnwritableRecordUndoesTheMount)
{
    NetDrives net(stub);
    // The records file's place is taken by a directory.
    QDir().mkpath(netrecords::path() + "/blocked");
    QString error;
    EXPECT_EQ(net.connect("smb://srv/share", 'M', "", "", false, &error), NetStatus::Failed);
    EXPECT_TRUE(stub.calls.contains("unmount " + stub.nextDir));
    EXPECT_FALSE(DriveMap::instance().rootOf('M'));
}

TEST(NetRecords, DamagedAndHostileLinesAreSkipped)
{
    const QByteArray text =
        "# comment\n"
        "drive\tE\t0\tsmb://a/b\t/mnt/e\n"
        "drive\tE\t0\tsmb://a/c\t/mnt/other\n" // the letter twice: the first wins
        "drive\tC\t0\tsmb://a/b\t/mnt/c\n"     // C is never a network letter
        "drive\te\t0\tsmb://a/b\t/mnt/x\n"
        "drive\tF\t2\tsmb://a/b\t/mnt/f\n"
        "drive\tG\t0\tsmb://a/b\trelative\n"
        "drive\tH\t0\tsmb://a/b\t/\n"
        "drive\tI\t0\tsmb://a/b\t/mnt/../etc\n"
        "drive\tJ\t0\t\t/mnt/j\n"
        "drive\tK\t0\tsmb://a/b\t/mnt/k\textra\n"
        "drive\tL\t0\tsmb://a/b\t/mnt/\\0l\n"
        "drive\tM\t0\tsmb://a/b\t/mnt/m\\q\n"
        "drive\tN\t1\tsmb://a/\\tb\\\\c\t/mnt/n\\nx\r\n"
        "recent\tone\n"
        "recent\tone\n"
        "recent\n"
        "junk\n";
    const netrecords::Records r = netrecords::parse(text);
    ASSERT_EQ(r.drives.size(), 2);
    EXPECT_EQ(r.drives[0].letter, 'E');
    EXPECT_EQ(r.drives[0].hostDir, "/mnt/e");
    EXPECT_EQ(r.drives[1].letter, 'N');
    EXPECT_TRUE(r.drives[1].reconnect);
    EXPECT_EQ(r.drives[1].location, "smb://a/\tb\\c");
    EXPECT_EQ(r.drives[1].hostDir, "/mnt/n\nx");
    EXPECT_EQ(r.recent, QStringList{"one"});
    // What is written reads back the same.
    const netrecords::Records again = netrecords::parse(netrecords::format(r));
    ASSERT_EQ(again.drives.size(), 2);
    EXPECT_EQ(again.drives[1].location, r.drives[1].location);
    EXPECT_EQ(again.drives[1].hostDir, r.drives[1].hostDir);
    EXPECT_EQ(again.recent, r.recent);
}

TEST(NetRecords, VolumesNeverTakeANetworkLetter)
{
    QString retired;
    const QList<Drive> got = assignVolumeLetters({}, {"/media/a", "/media/b"}, retired, "DE");
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].letter, 'F');
    EXPECT_EQ(got[1].letter, 'G');
}

TEST(NetLocation, TypedPathsBecomeGioLocations)
{
    EXPECT_EQ(netlocation::toGio("\\\\server\\share"), "smb://server/share");
    EXPECT_EQ(netlocation::toGio("\\\\server\\share\\sub dir"), "smb://server/share/sub%20dir");
    EXPECT_EQ(netlocation::toGio("\\\\127.0.0.1:4450\\share"), "smb://127.0.0.1:4450/share");
    EXPECT_EQ(netlocation::toGio("smb://h:99/s"), "smb://h:99/s");
    EXPECT_EQ(netlocation::toGio("SFTP://u@h/dir"), "sftp://u@h/dir");
    EXPECT_EQ(netlocation::toGio("sftp://u:pw@h/dir"), "sftp://u@h/dir");
    EXPECT_EQ(netlocation::toGio("ftp://h"), "ftp://h/");
    for (const char* bad : {"", "\\\\", "\\\\a@b\\s", "\\\\h\\..\\s", "/tmp", "file:///tmp",
                            "smb:///", "smb://h/../x", "network:///", "smb://h/\x01"})
        EXPECT_FALSE(netlocation::toGio(bad)) << bad;
    EXPECT_EQ(netlocation::toRemoteName("smb://server/share/dir"), "\\\\server\\share\\dir");
    EXPECT_EQ(netlocation::toRemoteName("smb://h:99/s"), "smb://h:99/s");
    EXPECT_EQ(netlocation::withoutPassword("sftp://u:pw@h/d"), "sftp://u@h/d");
    EXPECT_EQ(netlocation::withoutPassword("\\\\h\\s"), "\\\\h\\s");
}

TEST(NetLocation, ShownTextsHoldNoPasswordAndStayOneLine)
{
    EXPECT_EQ(netlocation::shown("Could Not assign smb://u:secret@h/s to e:"),
              "Could Not assign smb://u@h/s to e:");
    // A password may hold "@" and ":"; the text around the location stays.
    EXPECT_EQ(netlocation::shown("x sftp://me:p@ss:w@host:22/dir y"), "x sftp://me@host:22/dir y");
    EXPECT_EQ(netlocation::shown("smb://:pw@h/s"), "smb://@h/s");
    EXPECT_EQ(netlocation::shown("smb://h:445/s/a@b"), "smb://h:445/s/a@b");
    EXPECT_EQ(netlocation::shown("line\nnext\rback\x1b[2J"), "line\\x0anext\\x0dback\\x1b[2J");
    EXPECT_EQ(netlocation::withUser("sftp://h:22/home/u", "u"), "sftp://u@h:22/home/u");
    EXPECT_EQ(netlocation::withUser("smb://h/s", "DOM\\u"), "smb://u@h/s");
    EXPECT_EQ(netlocation::withUser("sftp://other@h/", "u"), "sftp://other@h/");
    EXPECT_EQ(netlocation::withUser("sftp://h/", ""), "sftp://h/");
}

TEST(NetRecords, AFileOverTheLimitKeepsTheRecordsBeforeIt)
{
    DriveFixture fixture{QStringLiteral("C")};
    netrecords::Records records;
    records.drives.append(
        {QChar('E'), "smb://h/s", "/run/user/0/gvfs/smb-share:server=h,share=s", false});
    QByteArray text = netrecords::format(records);
    text += "# " + QByteArray(netrecords::kMaxBytes, 'x') + '\n';
    text += "drive\tF\t0\tsmb://h/t\t/run/user/0/gvfs/other\n";
    ASSERT_TRUE(hostfile::makeDirectories(fixture.programDir()));
    ASSERT_TRUE(hostfile::write(netrecords::path(), text));
    const netrecords::Records read = netrecords::read();
    EXPECT_TRUE(read.overLimit);
    ASSERT_EQ(read.drives.size(), 1);
    EXPECT_EQ(read.drives[0].letter, QChar('E'));
    // Only gvfs's FUSE mount holds network drives: not /proc, not a plain
    // directory, never the root.
    for (const char* dir : {"/proc", "/proc/self", "/tmp", "/"})
        EXPECT_FALSE(netrecords::isLiveMount(dir)) << dir;
}

} // namespace dovex::test
