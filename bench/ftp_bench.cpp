#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

#include "bench.h"
#include "comms/ftp/tapdftpclient.h"
#include "peers/ftppeer.h"
#include "peers/tcppeer.h"

#include <sys/stat.h>

namespace {

bool WriteBytes(const QString& Path, qint64 Size)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 31);
    for (qint64 done = 0; done < Size; done += block.size())
        if (f.write(block.constData(), std::min<qint64>(block.size(), Size - done)) < 0)
            return false;
    return true;
}

void RunEventLoop(int Ms)
{
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A logged-in client on a pyftpdlib server; waits block in the event loop (no spinning).
struct Session {
    QTemporaryDir dir;
    std::unique_ptr<FtpPeer> peer;
    TApdFtpClient client;
    int finals = 0;
    bool ok = true;

    bool Start()
    {
        QDir().mkpath(dir.path() + "/root");
        peer = std::make_unique<FtpPeer>(dir.path() + "/root");
        if (!peer->Start())
            return false;
        client.SetServerAddress(QStringLiteral("127.0.0.1"));
        client.SetWsPort(QString::number(peer->Port()));
        client.SetUserName(QStringLiteral("kqv"));
        client.SetPassword(QStringLiteral("kqv"));
        client.SetPassiveMode(true);
        client.OnFtpStatus = [this](QObject*, TFtpStatusCode S, const char*) {
            if (S == scLogin || S == scTransferOK)
                Final();
            else if (S == scClose || S == scLogout)
                ok = false, Final();
        };
        client.OnFtpError = [this](QObject*, int32_t, const char*) { ok = false, Final(); };
        return client.Login() && Wait();
    }
    bool Wait()
    {
        const int target = finals + 1;
        QEventLoop loop;
        QTimer limit;
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(120000);
        waiting = &loop;
        while (finals < target && limit.isActive())
            loop.exec();
        waiting = nullptr;
        return ok && finals >= target;
    }
    void Final()
    {
        ++finals;
        if (waiting)
            waiting->quit();
    }
    QEventLoop* waiting = nullptr;
};

void ftp_retr_64mib_vs_curl()
{
    Session s;
    if (!s.Start() || !WriteBytes(s.dir.path() + "/root/big.bin", qint64(64) << 20)) {
        std::printf("ftp_retr_64mib_vs_curl: skipped (no server)\n");
        return;
    }
    const QString target = s.dir.path() + "/big.bin";
    double ours = 1e300, theirs = 1e300;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        if (!s.client.Retrieve(QStringLiteral("big.bin"), target, rmReplace) || !s.Wait())
            return;
        ours = std::min(ours, double(t.nsecsElapsed()));
        QProcess curl;
        t.restart();
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), target + ".curl",
                                            QStringLiteral("ftp://kqv:kqv@127.0.0.1:%1/big.bin").arg(s.peer->Port())});
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
            std::printf("ftp_retr_64mib_vs_curl: skipped (curl failed)\n");
            return;
        }
        theirs = std::min(theirs, double(t.nsecsElapsed()));
    }
    bench::Figure("ftp_retr_64mib_ms", ours / 1e6, "ms");
    bench::Figure("ftp_retr_64mib_vs_curl", ours / theirs, "ratio");
}
QWL_BENCH(ftp_retr_64mib_vs_curl);

void ftp_retr_720_files_ms()
{
    Session s;
    if (!s.Start()) {
        std::printf("ftp_retr_720_files_ms: skipped (no server)\n");
        return;
    }
    for (int i = 0; i < 720; ++i)
        WriteBytes(s.dir.path() + QStringLiteral("/root/%1.dbb").arg(i), 12000);
    QDir().mkpath(s.dir.path() + "/local");
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 720; ++i) {
        const QString name = QStringLiteral("%1.dbb").arg(i);
        if (!s.client.Retrieve(name, s.dir.path() + "/local/" + name, rmReplace) || !s.Wait()) {
            std::printf("ftp_retr_720_files_ms: failed at file %d\n", i);
            return;
        }
    }
    bench::Figure("ftp_retr_720_files_ms", double(t.elapsed()), "ms");

    // The yardstick: lftp mirroring the same files from the same server.
    QProcess lftp;
    t.restart();
    lftp.start(QStringLiteral("lftp"),
               {QStringLiteral("-c"), QStringLiteral("set ftp:passive-mode on; open -u kqv,kqv -p %1 127.0.0.1; "
                                                     "mirror -I *.dbb . %2")
                                          .arg(s.peer->Port())
                                          .arg(s.dir.path() + "/mirror")});
    if (lftp.waitForFinished(300000) && lftp.exitCode() == 0)
        bench::Figure("ftp_lftp_mirror_720_files_ms", double(t.elapsed()), "ms");
}
QWL_BENCH(ftp_retr_720_files_ms);

// CPU time of the process while a RETR waits on a server that has stopped sending.
void ftp_stalled_retr_cpu_ms()
{
    Session s;
    if (!s.Start() || !WriteBytes(s.dir.path() + "/root/stall.bin", 100000)) {
        std::printf("ftp_stalled_retr_cpu_ms: skipped (no server)\n");
        return;
    }
    const auto cpuMs = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    {
        const double before = cpuMs();
        RunEventLoop(1000);
        bench::Figure("ftp_idle_cpu_ms_per_1s", cpuMs() - before, "ms");
    }
    if (!s.client.Retrieve(QStringLiteral("stall.bin"), s.dir.path() + "/stall.bin", rmReplace))
        return;
    RunEventLoop(500);
    const double before = cpuMs();
    RunEventLoop(2000);
    bench::Figure("ftp_stalled_retr_cpu_ms_per_2s", cpuMs() - before, "ms");
    s.client.Abort();
}
QWL_BENCH(ftp_stalled_retr_cpu_ms);

// From Abort to the client's idle state, with 1 MiB of a 300 MiB RETR in, against vsftpd and
// pyftpdlib. (A server that never answers is given up after AbortReplyMs.)
void ftp_abort_ms()
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/root";
    QDir().mkpath(root);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(root).constData(), 0755);
    QFile big(root + "/big.bin");
    if (!big.open(QIODevice::WriteOnly) || !big.resize(qint64(300) << 20))
        return;
    big.close();
    big.setPermissions(QFile::ReadOwner | QFile::ReadOther);
    const auto waitFor = [](const std::function<bool()>& Done) {
        QElapsedTimer t;
        t.start();
        while (!Done() && t.elapsed() < 60000)
            RunEventLoop(2);
        return Done();
    };
    const auto measure = [&](const char* Name, uint16_t Port, const QString& User) {
        TApdFtpClient c;
        c.SetServerAddress(QStringLiteral("127.0.0.1"));
        c.SetWsPort(QString::number(Port));
        c.SetUserName(User);
        c.SetPassword(User);
        c.SetPassiveMode(true);
        if (!c.Login() || !waitFor([&] { return c.LoggedIn(); })
            || !c.Retrieve(QStringLiteral("big.bin"), dir.path() + "/got.bin", rmReplace)
            || !waitFor([&] { return c.BytesTransferred() >= (1 << 20) || !c.InProgress(); }))
            return std::printf("%s: skipped (no transfer)\n", Name), void();
        QElapsedTimer t;
        t.start();
        if (c.Abort() && waitFor([&] { return !c.InProgress(); }))
            bench::Figure(Name, double(t.nsecsElapsed()) / 1e6, "ms");
    };
    VsftpdPeer vsftpd(root);
    if (vsftpd.Start())
        measure("ftp_abort_vsftpd_ms", vsftpd.Port(), QStringLiteral("anonymous"));
    FtpPeer pyftpdlib(root);
    if (pyftpdlib.Start())
        measure("ftp_abort_pyftpdlib_ms", pyftpdlib.Port(), QStringLiteral("kqv"));
}
QWL_BENCH(ftp_abort_ms);

// Servers that fall silent: the log-out while the server never greets, and the abort of a
// RETR whose ABOR the server never answers. Both end by the client's own limits.
void ftp_silent_server_ms()
{
    const auto point = [](TApdFtpClient& C, uint16_t Port) {
        C.SetServerAddress(QStringLiteral("127.0.0.1"));
        C.SetWsPort(QString::number(Port));
        C.SetUserName(QStringLiteral("kqv"));
        C.SetPassword(QStringLiteral("kqv"));
        C.SetPassiveMode(true);
    };
    {
        TcpPeer silent;
        TApdFtpClient c;
        point(c, silent.port());
        c.SetTransferTimeout(0);
        if (c.Login()) {
            RunEventLoop(100);
            QElapsedTimer t;
            t.start();
            c.Logout();
            bench::Figure("ftp_logout_silent_server_ms", double(t.elapsed()), "ms");
        }
    }
    TcpPeer ctl, data;
    TApdFtpClient c;
    point(c, ctl.port());
    // Answers the client's commands until Done or a minute passed; ABOR gets no answer.
    const auto serve = [&](const std::function<bool()>& Done) {
        QElapsedTimer t;
        t.start();
        while (!Done() && t.elapsed() < 60000) {
            RunEventLoop(2);
            if (!ctl.connected() && ctl.tryAccept())
                ctl.send("220 silent later\r\n");
            ctl.poll();
            QByteArray& in = ctl.received();
            for (qsizetype end; (end = in.indexOf("\r\n")) >= 0; in.remove(0, end + 2)) {
                const QByteArray line = in.left(end);
                const QByteArray pasv = "227 Passive (127,0,0,1," + QByteArray::number(data.port() >> 8) + ','
                                        + QByteArray::number(data.port() & 0xFF) + ")\r\n";
                if (line.startsWith("RETR")) {
                    ctl.send("150 go\r\n");
                    for (int i = 0; i < 5000 && !data.tryAccept(); ++i)
                        RunEventLoop(1);
                    data.send(QByteArray(65536, 'x'));
                } else if (!line.startsWith("ABOR")) {
                    ctl.send(line.startsWith("USER")   ? "331 password\r\n"
                             : line.startsWith("PASS") ? "230 in\r\n"
                             : line.startsWith("PASV") ? pasv
                                                       : "200 ok\r\n");
                }
            }
        }
        return Done();
    };
    if (!c.Login() || !serve([&] { return c.LoggedIn(); })
        || !c.Retrieve(QStringLiteral("f"), QDir::tempPath() + "/qwlbench-silent.bin", rmReplace)
        || !serve([&] { return c.BytesTransferred() >= 65536; }))
        return std::printf("ftp_abort_silent_server_ms: skipped (no transfer)\n"), void();
    QElapsedTimer t;
    t.start();
    if (c.Abort() && serve([&] { return !c.InProgress(); }))
        bench::Figure("ftp_abort_silent_server_ms", double(t.elapsed()), "ms");
    QFile::remove(QDir::tempPath() + "/qwlbench-silent.bin");
}
QWL_BENCH(ftp_silent_server_ms);

}  // namespace
