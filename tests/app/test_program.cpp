/*
 * Runs the real program through the installation helper and checks it only from outside: its log
 * lines, its exit status after a signal, and the workspace XML it writes as it exits. Each test
 * builds its own installation, starts one or more processes from it and ends them through stop()
 * with a chosen signal. The first test shows that the workspace file appears only with the stop.
 * The third writes a workspace first and reads back what the program kept of it.
 */
#include "installation.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using varn::test::installation;

// The exact texts logged on start and stop; log lines are found by filtering for these substrings.
const QString started = QStringLiteral("VARN v2.32.1 build 198 is started");
const QString stopped = QStringLiteral("VARN v2.32.1 build 198 is stopped");

TEST(program, logs_its_start_and_on_sigterm_writes_the_workspace_logs_its_stop_and_exits_0)
{
    installation varn;
    auto p = varn.start();
    ASSERT_TRUE(varn.wait_for_log(started)) << p->readAllStandardError().toStdString();
    // Only the first started line is matched; if the filter found none, value(0) yields an empty
    // string and the match fails instead of reading out of range.
    const QRegularExpression line(
        R"(^\[INFO\]::\[\d\d\.\d\d\.\d{4}\]::\[\d\d:\d\d:\d\d\.\d{3}\]::\[varn\]::VARN v2\.32\.1 build 198 is started$)");
    EXPECT_TRUE(line.match(varn.log().filter(started).value(0)).hasMatch()) << varn.log().join('\n').toStdString();
    // The workspace is absent while the program runs, so the file read after the stop can only
    // have been written by the shutdown on SIGTERM.
    EXPECT_FALSE(QFile::exists(varn.workspace()));

    ASSERT_TRUE(varn::test::stop(*p, SIGTERM));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    EXPECT_EQ(varn.log().filter(stopped).size(), 1);
    const QDomElement root = varn::test::parse_root(varn::test::read_file(varn.workspace()));
    EXPECT_EQ(root.tagName(), "varn");
    EXPECT_EQ(root.attribute("version"), "2.32.1");
    EXPECT_EQ(root.attribute("build"), "198");
    for (const char* attribute : {"geometry", "state"})
        EXPECT_FALSE(root.attribute(attribute).isEmpty()) << attribute;
    EXPECT_FALSE(root.firstChildElement("config").isNull());
    EXPECT_FALSE(root.firstChildElement("tools").isNull());
}

TEST(program, runs_once_and_takes_over_the_lock_of_a_killed_copy)
{
    installation varn;
    auto first = varn.start();
    ASSERT_TRUE(varn.wait_for_log(started));

    // Started while the first copy holds the lock; it is expected to exit with code 1 within 60 s
    // and say why on its standard error.
    auto second = varn.start();
    ASSERT_TRUE(second->waitForFinished(60000));
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_TRUE(second->readAllStandardError().contains("application already started"));
    EXPECT_EQ(varn.log().filter(started).size(), 1) << "the second copy made no window";

    // SIGKILL gives the first copy no chance to release its lock, yet the third copy must still
    // start; its started line is the second one in the log, hence the count of 2.
    ASSERT_TRUE(varn::test::stop(*first, SIGKILL));
    auto third = varn.start();
    ASSERT_TRUE(varn.wait_for_log(started, 2)) << third->readAllStandardError().toStdString();
    ASSERT_TRUE(varn::test::stop(*third, SIGTERM));
    EXPECT_EQ(third->exitCode(), 0) << third->readAllStandardError().toStdString();
}

TEST(program, restores_the_device_and_tool_it_finds_and_writes_them_back_on_sigint)
{
    // Only tool_four is installed here, so the tool of type removed_tool in the written workspace
    // has nothing to load it and must be absent from the saved file.
    installation varn({"tool_four"});
    ASSERT_TRUE(varn::test::write_file(
        varn.workspace(), "<varn version=\"2.32.1\" build=\"198\"><config name=\"config\"><devices>"
                          "<device node=\"varn::device\" type=\"generator\" id=\"g\" rate=\"2000\" count_ai=\"3\""
                          " is_running=\"1\"/></devices></config><tools>"
                          "<tool name=\"{00000000-0000-0000-0000-00000000000a}\" type=\"tool_four\">"
                          "<tool_four text=\"kept view\"/></tool>"
                          "<tool name=\"{gone}\" type=\"removed_tool\"/></tools></varn>"));
    auto p = varn.start();
    ASSERT_TRUE(varn.wait_for_log(started)) << p->readAllStandardError().toStdString();
    ASSERT_TRUE(varn::test::stop(*p, SIGINT));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();

    const QDomElement root = varn::test::parse_root(varn::test::read_file(varn.workspace()));
    const QDomElement device = root.firstChildElement("config").firstChildElement("devices").firstChildElement("device");
    EXPECT_EQ(device.attribute("type"), "generator");
    EXPECT_EQ(device.attribute("id"), "g");
    EXPECT_EQ(device.attribute("rate").toDouble(), 2000.0);
    EXPECT_EQ(device.attribute("is_running"), "1");
    // The input device element has no children; the three child elements come from count_ai="3"
    // and are written back by the program itself.
    EXPECT_EQ(device.elementsByTagName("child").size(), 3) << "three channels";
    EXPECT_TRUE(device.nextSiblingElement("device").isNull());
    const QDomElement tools = root.firstChildElement("tools");
    const QDomElement tool = tools.firstChildElement("tool");
    EXPECT_EQ(tool.attribute("name"), "{00000000-0000-0000-0000-00000000000a}");
    EXPECT_EQ(tool.attribute("type"), "tool_four");
    EXPECT_EQ(tool.firstChildElement("tool_four").attribute("text"), "kept view");
    EXPECT_TRUE(tool.nextSiblingElement("tool").isNull()) << "the unknown tool is skipped";
}

} // namespace
