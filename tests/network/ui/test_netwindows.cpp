#include "network/ui/tconnect.h"
#include "network/ui/tconnectdialog.h"
#include "network/ui/tnetbrowse.h"
#include "support/fakenetprovider.h"
#include "support/scriptedprompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace dovex::test {

namespace {

using D = NetResource::Display;

// A workgroup with one server holding a disk share, a printer share and a
// second server without shares.
FakeNetProvider smallNetwork()
{
    FakeNetProvider net;
    net.levels[QString()] =
        QList<NetResource>{FakeNetProvider::container(D::Domain, "WORKGROUP", "smb://workgroup/")};
    net.levels["smb://workgroup/"] =
        QList<NetResource>{FakeNetProvider::container(D::Server, "\\\\EMPTY", "smb://empty/"),
                           FakeNetProvider::container(D::Server, "\\\\FILESRV", "smb://filesrv/")};
    net.levels["smb://filesrv/"] =
        QList<NetResource>{FakeNetProvider::share("\\\\FILESRV\\Docs"),
                           FakeNetProvider::share("\\\\FILESRV\\LaserJet", {}, true)};
    net.levels["smb://empty/"] = QList<NetResource>{};
    return net;
}

QTreeWidgetItem* node(TNetBrowse& tree, const QString& shown)
{
    const QList<QTreeWidgetItem*> found =
        tree.findItems(shown, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

TEST(TNetBrowse, TooFewResourcesShowTheNothingFoundNode)
{
    FakeNetProvider net;
    TNetBrowse tree;
    tree.setProvider(&net);
    // An unreadable top level, then a top level of one entry without children.
    for (int round = 0; round < 2; ++round) {
        tree.Load();
        ASSERT_EQ(tree.topLevelItemCount(), 1);
        EXPECT_EQ(tree.topLevelItem(0)->text(0), "No Network Resources Found");
        EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
        EXPECT_TRUE(tree.resources().isEmpty());
        net.levels[QString()] = QList<NetResource>{FakeNetProvider::share("\\\\srv\\only")};
    }
    tree.setCurrentItem(tree.topLevelItem(0));
    EXPECT_EQ(tree.selectedDisplayType(), 0);
    EXPECT_TRUE(tree.selectedRemoteName().isEmpty());
}

TEST(TNetBrowse, LevelsListedLastFirstWithShownNamesAndPictures)
{
    FakeNetProvider net = smallNetwork();
    TNetBrowse tree;
    tree.setProvider(&net);
    tree.Load();

    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* group = tree.topLevelItem(0);
    EXPECT_EQ(group->text(0), "Workgroup");
    ASSERT_EQ(group->childCount(), 2);
    // Last entry first.
    EXPECT_EQ(group->child(0)->text(0), "FILESRV");
    EXPECT_EQ(group->child(1)->text(0), "EMPTY");
    QTreeWidgetItem* server = group->child(0);
    ASSERT_EQ(server->childCount(), 2);
    EXPECT_EQ(server->child(0)->text(0), "laserjet");
    EXPECT_EQ(server->child(1)->text(0), "docs");
    // The first two nodes are open, the rest closed.
    EXPECT_TRUE(group->isExpanded());
    EXPECT_TRUE(server->isExpanded());
    EXPECT_FALSE(group->child(1)->isExpanded());

    // The table in depth-first creation order.
    const QList<NetResourceInfo>& t = tree.resources();
    ASSERT_EQ(t.size(), 5);
    QStringList order;
    for (const NetResourceInfo& r : t)
        order << r.shownName;
    EXPECT_EQ(order, QStringList({"Workgroup", "FILESRV", "laserjet", "docs", "EMPTY"}));
    EXPECT_EQ(t[0].displayType, 1);
    EXPECT_EQ(t[1].displayType, 2);
    EXPECT_EQ(t[2].picture, int(TNetBrowse::PrinterPicture));
    EXPECT_TRUE(t[2].printer);
    EXPECT_EQ(t[3].picture, int(TNetBrowse::SharePicture));
    EXPECT_EQ(tree.lastProvider(), "smb");

    // Selecting records the resource, and says so.
    int changes = 0;
    QObject::connect(&tree, &TNetBrowse::selectionChanged, [&] { ++changes; });
    tree.setCurrentItem(server->child(0));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tree.selectedDisplayType(), 3);
    EXPECT_TRUE(tree.selectedPrinter());
    EXPECT_EQ(tree.selectedRemoteName(), "\\\\FILESRV\\LaserJet");

    // A disk-only tree leaves the printer out.
    tree.setResourceType(ResourceType::rtDisk);
    tree.Load();
    EXPECT_EQ(node(tree, "laserjet"), nullptr);
    EXPECT_NE(node(tree, "docs"), nullptr);
}

TEST(TNetBrowse, NoMoreThan101RecordsAndNoEndlessNesting)
{
    FakeNetProvider net;
    QList<NetResource> many;
    for (int i = 0; i < 150; ++i)
        many << FakeNetProvider::share(QStringLiteral("\\\\srv\\s%1").arg(i));
    net.levels[QString()] = many;
    TNetBrowse tree;
    tree.setProvider(&net);
    tree.Load();
    EXPECT_EQ(tree.resources().size(), TNetBrowse::kMaxResources);
    EXPECT_EQ(tree.topLevelItemCount(), TNetBrowse::kMaxResources);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "s149");

    // A server whose children name itself again (a hostile or confused
    // browse list), and one whose children name the top level.
    net.levels[QString()] =
        QList<NetResource>{FakeNetProvider::container(D::Server, "\\\\loop", "smb://loop/"),
                           FakeNetProvider::container(D::Server, "\\\\top", QString())};
    net.levels["smb://loop/"] =
        QList<NetResource>{FakeNetProvider::container(D::Server, "\\\\loop", "smb://loop/"),
                           FakeNetProvider::container(D::Domain, "deeper", "smb://deeper/")};
    net.levels["smb://deeper/"] =
        QList<NetResource>{FakeNetProvider::container(D::Domain, "deeper", "smb://loop/")};
    net.enumerated.clear();
    tree.Load();
    EXPECT_LE(tree.resources().size(), TNetBrowse::kMaxResources);
    EXPECT_LE(net.enumerated.size(), TNetBrowse::kMaxResources + 1);
    EXPECT_EQ(net.enumerated.count(QString()), 1);
}

TEST(TNetBrowse, ShownNames)
{
    using F = FakeNetProvider;
    EXPECT_EQ(TNetBrowse::shownName(F::share("\\\\Srv\\My Share")), "my share");
    EXPECT_EQ(TNetBrowse::shownName(F::share("sftp://host/Home/Dir/")), "dir");
    EXPECT_EQ(TNetBrowse::shownName(F::container(D::Server, "\\\\BIGBOX", {})), "BIGBOX");
    EXPECT_EQ(TNetBrowse::shownName(F::container(D::Server, "sftp://host", {})), "host");
    EXPECT_EQ(TNetBrowse::shownName(F::container(D::Domain, "wORKGROUP", {})), "Workgroup");
    NetResource other;
    other.remoteName = "smb://";
    other.comment = "Windows Network";
    EXPECT_EQ(TNetBrowse::shownName(other), "Windows Network");
}

// Drives a shown dialog from the test: each step runs on the dialog, then
// the result is returned.
struct Script {
    std::function<void(TConnectDialog&)> steps;
    int result = QDialog::Accepted;
    bool ran = false;
    int operator()(TConnectDialog& d)
    {
        ran = true;
        d.show();
        QTest::qWait(1);
        steps(d);
        d.hide();
        return result;
    }
};

TEST(TConnectDialog, FieldsFollowTheTreeAndThePathBox)
{
    FakeNetProvider net = smallNetwork();
    TConnectDialog d;
    d.NetBrowse1()->setProvider(&net);
    // As the main window runs it: disk and printer resources; a printer
    // share is still a share.
    EXPECT_EQ(d.NetBrowse1()->resourceType(), ResourceType::rtDisk);
    d.NetBrowse1()->setResourceType(ResourceType::rtAny);
    d.prepare({"\\\\old\\docs", "sftp://host/x"}, "alice", {QChar('E'), QChar('Z')});
    d.show();
    QTest::qWait(1);

    EXPECT_EQ(d.windowTitle(), "Connect Network Resource");
    EXPECT_EQ(d.PassWord()->echoMode(), QLineEdit::Password);
    d.PassWord()->setText("abc");
    EXPECT_EQ(d.PassWord()->displayText(), "***");
    d.PassWord()->clear();
    EXPECT_EQ(d.ConnectAtLogon()->text(), "&Reconnect At Logon");
    EXPECT_EQ(d.ComboBox2()->count(), 2);
    EXPECT_EQ(d.ComboBox2()->itemText(0), "\\\\old\\docs");
    EXPECT_TRUE(d.ComboBox2()->currentText().isEmpty());
    EXPECT_EQ(d.ComboBox1()->count(), 2);
    EXPECT_EQ(d.ComboBox1()->currentText(), "e:");
    EXPECT_EQ(d.username()->text(), "alice");
    for (QWidget* w : std::initializer_list<QWidget*>{
             d.BitBtn1(), d.ComboBox1(), d.ConnectAtLogon(), d.PassWord(), d.username(),
             d.label("&Available Drives:"), d.label("&Password:"), d.label("&User Name:")})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.BitBtn2()->isEnabled());

    // A share fills the path and opens the fields.
    d.NetBrowse1()->setCurrentItem(node(*d.NetBrowse1(), "laserjet"));
    EXPECT_EQ(d.path(), "\\\\FILESRV\\LaserJet");
    EXPECT_TRUE(d.BitBtn1()->isEnabled());
    EXPECT_TRUE(d.PassWord()->isEnabled());
    EXPECT_TRUE(d.label("&User Name:")->isEnabled());
    // A server closes them again.
    d.NetBrowse1()->setCurrentItem(node(*d.NetBrowse1(), "FILESRV"));
    EXPECT_FALSE(d.BitBtn1()->isEnabled());
    EXPECT_FALSE(d.ComboBox1()->isEnabled());
    // Typing a path opens them.
    d.ComboBox2()->setFocus();
    d.ComboBox2()->lineEdit()->clear();
    QTest::keyClicks(d.ComboBox2()->lineEdit(), "smb://nas/music");
    EXPECT_TRUE(d.ComboBox1()->isEnabled());
    EXPECT_TRUE(d.BitBtn1()->isEnabled());
    EXPECT_EQ(d.letter(), QChar('E'));

    // Every letter in use: an empty list, and nothing to connect to.
    d.prepare({}, QString(), {});
    EXPECT_EQ(d.ComboBox1()->count(), 0);
    EXPECT_TRUE(d.letter().isNull());
    QTest::keyClicks(d.ComboBox2()->lineEdit(), "\\\\srv\\x");
    EXPECT_FALSE(d.BitBtn1()->isEnabled());
}

TEST(TConnect, NoNetworkShowsTheMessageAndNoDialog)
{
    FakeNetProvider net;
    net.present = false;
    FakeNetConnector drives;
    ScriptedPrompter prompter;
    TConnect c(nullptr);
    c.setNetwork(&net, &drives);
    Script s{[](TConnectDialog&) {}};
    c.run = std::ref(s);
    EXPECT_FALSE(c.Execute(prompter));
    EXPECT_FALSE(s.ran);
    EXPECT_EQ(prompter.texts(), QStringList{"No Network Present"});
    EXPECT_TRUE(drives.calls.isEmpty());
}

TEST(TConnect, ConnectsWithTheTypedFieldsAndForgetsThePassword)
{
    FakeNetProvider net = smallNetwork();
    net.user = "bob";
    FakeNetConnector drives;
    ScriptedPrompter prompter;
    TConnect c(nullptr);
    c.setNetwork(&net, &drives);
    Script s{[](TConnectDialog& d) {
        d.NetBrowse1()->setCurrentItem(node(*d.NetBrowse1(), "docs"));
        d.ComboBox1()->setCurrentIndex(1);
        d.PassWord()->setText("s3cret");
        d.ConnectAtLogon()->setChecked(true);
    }};
    c.run = std::ref(s);
    ASSERT_TRUE(c.Execute(prompter));
    EXPECT_EQ(c.connectedLetter(), QChar('F'));
    ASSERT_EQ(drives.calls.size(), 1);
    const FakeNetConnector::Call& call = drives.calls[0];
    EXPECT_EQ(call.location, "\\\\FILESRV\\Docs");
    EXPECT_EQ(call.letter, QChar('F'));
    EXPECT_EQ(call.user, "bob");
    EXPECT_EQ(call.password, "s3cret");
    EXPECT_TRUE(call.reconnect);
    EXPECT_TRUE(prompter.texts().isEmpty());
    EXPECT_TRUE(c.dialog().PassWord()->text().isEmpty());
    // The desktop's own password flow is not offered: no "Connect Path".
    EXPECT_TRUE(c.dialog().BitBtn3()->isHidden());

    // Cancel connects nothing.
    s.result = QDialog::Rejected;
    EXPECT_FALSE(c.Execute(prompter));
    EXPECT_EQ(drives.calls.size(), 1);
}

TEST(TConnect, FailuresShowTheirMessages)
{
    FakeNetProvider net = smallNetwork();
    FakeNetConnector drives;
    ScriptedPrompter prompter;
    TConnect c(nullptr);
    c.setNetwork(&net, &drives);
    Script s{[](TConnectDialog& d) {
        d.ComboBox2()->setEditText("\\\\nas\\private");
        d.PassWord()->setText("wrong");
    }};
    c.run = std::ref(s);

    drives.answer = NetStatus::BadPassword;
    EXPECT_FALSE(c.Execute(prompter));
    drives.answer = NetStatus::Failed;
    EXPECT_FALSE(c.Execute(prompter));
    EXPECT_EQ(prompter.texts(),
              QStringList({"Password incorrect", "Could Not assign \\\\nas\\private to e:"}));
    EXPECT_EQ(prompter.asked()[0].severity, Severity::Error);
    EXPECT_TRUE(c.connectedLetter().isNull());

    // The chosen letter was taken while the dialog was open: not asked for.
    drives.answer = NetStatus::Ok;
    drives.calls.clear();
    prompter.clear();
    s.steps = [&drives](TConnectDialog& d) {
        d.ComboBox2()->setEditText("\\\\nas\\private");
        drives.free.removeAll(QChar('E'));
    };
    EXPECT_FALSE(c.Execute(prompter));
    EXPECT_TRUE(drives.calls.isEmpty());
    EXPECT_EQ(prompter.texts(), QStringList{"Could Not assign \\\\nas\\private to e:"});

    // A password typed into the path never shows, nor does a line break.
    drives.answer = NetStatus::Failed;
    prompter.clear();
    s.steps = [](TConnectDialog& d) { d.ComboBox2()->setEditText("smb://bob:hush@nas/pri\nvate"); };
    EXPECT_FALSE(c.Execute(prompter));
    ASSERT_EQ(prompter.texts().size(), 1);
    const QString shown = prompter.texts()[0];
    EXPECT_TRUE(shown.startsWith("Could Not assign smb://bob@nas/pri")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("hush") || shown.contains('\n')) << shown.toStdString();
}

TEST(TConnect, ConnectPathUsesTheDesktopPrompt)
{
    FakeNetProvider net = smallNetwork();
    FakeNetConnector drives;
    drives.desktopPrompt = true;
    ScriptedPrompter prompter;
    TConnect c(nullptr);
    c.setNetwork(&net, &drives);
    Script s{[](TConnectDialog& d) {
        EXPECT_FALSE(d.BitBtn3()->isHidden());
        d.ComboBox2()->setEditText("sftp://host/srv");
        d.PassWord()->setText("never passed");
    }};
    s.result = TConnectDialog::ConnectPathResult;
    c.run = std::ref(s);
    ASSERT_TRUE(c.Execute(prompter));
    ASSERT_EQ(drives.calls.size(), 1);
    EXPECT_TRUE(drives.calls[0].desktopPrompt);
    EXPECT_EQ(drives.calls[0].location, "sftp://host/srv");
    EXPECT_TRUE(drives.calls[0].password.isEmpty());
}

} // namespace

} // namespace dovex::test
