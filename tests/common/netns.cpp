/*
 * Lets a test run itself again inside a network namespace of its own. RunInOwnNetns first checks
 * the marker variable: when it is set, the process is already the child and the test simply goes
 * on. Otherwise UnshareOption probes which unshare flag works here. RerunCurrentTest then starts
 * this binary again under unshare, filtered to the current test, with a shell script that sets up
 * the addresses before exec-ing it. The child's exit code and output become gtest expectations in
 * the parent. HasSilentHost is only true in the child, and only once the script's optional veth
 * link exists.
 */
#include "netns.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <net/if.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Set only in the child's environment; its presence makes RunInOwnNetns return Inside instead of
// re-running again, so the re-run cannot recurse.
const char* const InsideVariable = "QWL_TEST_IN_NETNS";
// The third network's far end has no host: 10.8.1.7, known by a hardware address, never answers.
const char* const SetUpScript =
    "ip link set lo up && ip addr add 10.8.0.1/24 brd + dev lo && { ip link add qwl0 type veth peer name qwl1 && "
    "ip addr add 10.8.1.1/24 brd + dev qwl0 && ip link set qwl1 up && ip link set qwl0 up && "
    "ip neigh add 10.8.1.7 lladdr 02:00:00:00:00:07 dev qwl0 nud permanent || true; } && exec \"$0\" \"$@\"";

// The unshare option that works here: -n as root, -rn (a user namespace) otherwise.
QString UnshareOption()
{
    // Root first tries a plain network namespace and falls back to a user namespace; other users
    // can only use -rn.
    const QStringList candidates = geteuid() == 0 ? QStringList{"-n", "-rn"} : QStringList{"-rn"};
    for (const QString& option : candidates) {
        QProcess probe;
        probe.start(QStringLiteral("unshare"),
                    {option, QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("ip link set lo up")});
        // A probe counts only if it finished within 10 s, exited normally and returned status 0;
        // otherwise the next candidate is tried.
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return option;
        // Kills a probe that hung or failed and waits briefly, so it is not left running while the
        // next option is tried.
        probe.kill();
        probe.waitForFinished(1000);
    }
    // An empty result means no option worked; RunInOwnNetns turns it into Unavailable.
    return QString();
}

}  // namespace

bool HasSilentHost()
{
    // The veth part of the script ends in "|| true", so the namespace can be up without qwl0; the
    // interface lookup tells whether the silent host was set up.
    return qEnvironmentVariableIsSet(InsideVariable) && if_nametoindex("qwl0") != 0;
}

NetnsRun RunInOwnNetns()
{
    if (qEnvironmentVariableIsSet(InsideVariable))
        return NetnsRun::Inside;
    const QString option = UnshareOption();
    if (option.isEmpty())
        return NetnsRun::Unavailable;
    // The script ends in exec "$0" "$@", and sh -c takes the binary path as $0 and the filter as
    // $1.
    RerunCurrentTest(option, QString::fromLatin1(SetUpScript), InsideVariable, QStringLiteral("1"));
    return NetnsRun::Done;
}

void RerunCurrentTest(const QString& unshareOption, const QString& script, const char* variable, const QString& value)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // For example "--gtest_filter=TimeZone.ShowOkCancelAndDefault" makes the child run only this
    // one test.
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), value);
    child.setProcessEnvironment(env);
    // Stdout and stderr are merged, so the whole child log appears in a failure message.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"), {unshareOption, QStringLiteral("sh"), QStringLiteral("-c"), script,
                                            QCoreApplication::applicationFilePath(), filter});
    const bool finished = child.waitForFinished(240000);
    if (!finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(finished) << "the test in its own namespace did not end";
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A child whose test was skipped or matched nothing can still exit 0, so the passed-test
    // marker is required as well.
    EXPECT_TRUE(output.contains(QStringLiteral("[       OK ]"))) << output.toStdString();
}

}  // namespace testing_support
