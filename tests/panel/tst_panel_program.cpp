// SPDX-License-Identifier: MIT
// vacuum-panel as a user starts it: without a display for --help, with a FIFO nobody reads as its
// record, and with nothing on standard error that is not the user's business; the broker's files
// as a site gets them wrong, each refused at start. Then the command line read on its own: what it
// accepts, and one clear line with exit code 2 for what it does not.
// Last, the traffic record on what an engineer points it at besides a plain file: a pipe whose
// reader goes away, a FIFO nobody reads yet, a file that reaches its size limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/command_line.h"
#include "record/traffic_recorder.h"
#include "support/file_size_limit.h"
#include "support/run_to_end.h"

using vp::record::TrafficRecorder;

namespace {

const QString kNotice = QStringLiteral("Could not write traffic record: ");

// The recorder's notice; empty when all went well.
QString Said(const vp::Result<>& recorded) {
    return recorded.ok() ? QString() : recorded.error();
}

QByteArray ReadAvailable(int fd) {
    QByteArray all;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) all.append(buf, n);
    return all;
}

Run Start(const QStringList& arguments, const QProcessEnvironment& environment, int waitMs = 20000,
          const QString& folder = {}) {
    return RunToEnd(QStringLiteral(VP_PANEL_PROGRAM), arguments, environment, folder, waitMs);
}

bool Openssl(const QString& folder, const QString& arguments) {
    const Run run = RunToEnd(QStringLiteral("openssl"), arguments.split(' '),
                             QProcessEnvironment::systemEnvironment(), folder, 30000);
    return run.finished && run.exitCode == 0;
}

}  // namespace

class TestPanelProgram : public QObject {
    Q_OBJECT

private slots:
    // Qt's complaints about seeking in a pipe or a device are noise on the panel's standard error.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("."))); }

    void initTestCase() {
        QVERIFY(runtime_.isValid());
        QVERIFY(tls_.isValid());
        MakeTlsFiles();
        QVERIFY(QFile::setPermissions(runtime_.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        withWindow_ = QProcessEnvironment::systemEnvironment();
        withWindow_.insert("QT_QPA_PLATFORM", "offscreen");
        withWindow_.insert("XDG_RUNTIME_DIR", runtime_.path());
        // Over ssh or in a service: no display at all, and the window system that would need one.
        noDisplay_ = withWindow_;
        noDisplay_.remove("DISPLAY");
        noDisplay_.remove("WAYLAND_DISPLAY");
        noDisplay_.insert("QT_QPA_PLATFORM", "xcb");
    }

    void commandLineIsReadWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");  // beginning of standard output
        QTest::addColumn<QString>("err");  // all of standard error
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: vacuum-panel [options]\n"
                              << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "vacuum-panel "
                                 << "";
        QTest::newRow("bad option") << QStringList{"--frobnicate"} << 2 << ""
                                    << "vacuum-panel: Unknown option 'frobnicate'.\n";
    }

    void commandLineIsReadWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run run = Start(arguments, noDisplay_);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.out.startsWith(out.toUtf8()), run.out.constData());
        QCOMPARE(QString::fromUtf8(run.err), err);
    }

    // Window modes where no display is set: one line and exit code 2, before Qt would abort, and
    // the way out where there is one. A platform that needs no display lets the window open.
    void windowModesWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM, or none
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        const QString window = QStringLiteral(
            "vacuum-panel: the window needs a display, and none is set (DISPLAY); --headless runs "
            "the panel without one\n");
        const QString url = QStringLiteral("mqtt://127.0.0.1:9/plant");
        QTest::newRow("plain") << QStringList{} << QString() << 2 << window;
        QTest::newRow("simulate") << QStringList{"--simulate"} << QString() << 2 << window;
        QTest::newRow("publish") << QStringList{"--publish", url} << QString() << 2 << window;
        QTest::newRow("view") << QStringList{"--view", url} << QString() << 2
                              << "vacuum-panel: the view is a window: it needs a display, and "
                                 "none is set (DISPLAY)\n";
        QTest::newRow("screenshot")
            << QStringList{"--screenshot", "/tmp/panel.png"} << QString() << 2
            << "vacuum-panel: the window needs a display, and none is set (DISPLAY); -platform "
               "offscreen takes the --screenshot without one\n";
        QTest::newRow("xcb named") << QStringList{} << "xcb" << 2 << window;
        QTest::newRow("-platform xcb")
            << QStringList{"-platform", "xcb"} << "offscreen" << 2 << window;
        QTest::newRow("-platform offscreen")
            << QStringList{"-platform", "offscreen", "--simulate", "--quit-after", "0.3"}
            << QString() << 0 << "";
        QTest::newRow("wayland named")
            << QStringList{} << "wayland" << 2
            << "vacuum-panel: the window needs a display, and none is set (WAYLAND_DISPLAY); "
               "--headless runs the panel without one\n";
    }

    void windowModesWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QProcessEnvironment environment = noDisplay_;
        environment.remove("QT_QPA_PLATFORM");
        if (!platform.isEmpty()) environment.insert("QT_QPA_PLATFORM", platform);
        // In a folder with its log folder, so the journal has nothing to say on stderr.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("log"));
        const Run run = Start(arguments, environment, 20000, dir.path());
        QVERIFY2(run.finished, run.err.constData());
        QCOMPARE(QString::fromUtf8(run.err), err);
        QCOMPARE(run.exitCode, exitCode);
    }

    // The gateway's package holds vacuum-panel without the window's program: nothing of the
    // simulated controller may ride along, and what needs the window's program is refused in
    // one line. Symbols with demangled names must be there at all, or the count proves nothing.
    void gatewayProgramCarriesNoSimulator() {
        const Run nm = RunToEnd(QStringLiteral("nm"), {"-C", QStringLiteral(VP_PANEL_PROGRAM)},
                                QProcessEnvironment::systemEnvironment(), {}, 60000);
        QVERIFY(nm.finished && nm.exitCode == 0);
        const QByteArray& symbols = nm.out;
        QVERIFY(symbols.contains("vp::app::RunPanel("));
        QCOMPARE(symbols.count("vp::sim::"), 0);
    }

    void gatewayAloneRefuses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");  // %1: the program's folder
        QTest::newRow("simulate headless")
            << QStringList{"--headless", "--simulate"} << 2
            << "vacuum-panel: --simulate needs the window's program, which is not installed here "
               "(package vacuum-panel)\n";
        QTest::newRow("simulate window")
            << QStringList{"--simulate"} << 2
            << "vacuum-panel: --simulate needs the window's program, which is not installed here "
               "(package vacuum-panel)\n";
        QTest::newRow("window") << QStringList{} << 1
                                << "vacuum-panel: the window's program is missing beside %1\n";
    }

    void gatewayAloneRefuses() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QTemporaryDir alone;
        const QString program = alone.filePath(QStringLiteral("vacuum-panel"));
        QVERIFY(QFile::copy(QStringLiteral(VP_PANEL_PROGRAM), program));
        const Run run = RunToEnd(program, arguments, withWindow_, alone.path());
        QVERIFY(run.finished);
        QCOMPARE(QString::fromUtf8(run.err),
                 QString(err).replace(QStringLiteral("%1"), alone.path()));
        QCOMPARE(run.exitCode, exitCode);
    }

    // A FIFO nobody reads must not hold the window up: opening it would wait for a reader, and
    // the program would never quit.
    void quietOnStandardError_data() {
        QTest::addColumn<QString>("record");
        QTest::newRow("no record") << QString();
        QTest::newRow("record to a file") << "file";
        QTest::newRow("record to /dev/null") << "/dev/null";
        QTest::newRow("record to a FIFO nobody reads") << "fifo";
    }

    void quietOnStandardError() {
        QFETCH(QString, record);
        QTemporaryDir dir;
        QStringList arguments{"--simulate", "--quit-after", "1"};
        if (record == "file" || record == "fifo") {
            const QString path = dir.filePath("record");
            if (record == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            record = path;
        }
        if (!record.isEmpty()) arguments << "--record" << record;
        // In a folder with its log folder: a journal that cannot be written is said on stderr.
        QVERIFY(QDir(dir.path()).mkdir("log"));
        const Run run = Start(arguments, withWindow_, 20000, dir.path());
        QVERIFY2(run.finished, run.err.constData());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QByteArray(run.err).replace('\n', ""), QByteArray());
    }

    // The window sets port 3 before the journal opens, so even its first record names that port.
    void theJournalOfAWindowNamesItsPortFromTheStart() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("log"));
        const Run run = Start({"--quit-after", "1"}, withWindow_, 20000, dir.path());
        QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
        const Run reader =
            RunToEnd(QFileInfo(QStringLiteral(VP_PANEL_PROGRAM)).dir().filePath("vacuum-journal"),
                     {dir.filePath("log")});
        QVERIFY(reader.finished && reader.exitCode == 0);
        const QList<QByteArray> records = reader.out.split('\n');
        QVERIFY2(records.first().contains(" start vacuum-panel "), records.first().constData());
        for (const QByteArray& record : records)
            if (!record.isEmpty()) QVERIFY2(record.contains(" Com3 "), record.constData());
    }

    // The site's own files for the broker, as they go wrong: each is one line at start naming the
    // file and the fault, never a hang (a FIFO nobody writes) nor a TLS error at every attempt.
    void brokerFilesAreCheckedAtStart_data() {
        QTest::addColumn<QStringList>("arguments");  // after the URL; names of files in tls_
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("fault");
        const auto row = [](const char* name, const QString& arguments, const char* file,
                            const char* fault) {
            QTest::newRow(name) << arguments.split(' ') << QString(file) << QString(fault);
        };
        row("credentials a FIFO", "--mqtt-credentials fifo", "fifo", "not a regular file");
        row("CA a FIFO", "--mqtt-ca fifo", "fifo", "not a regular file");
        row("certificate a FIFO", "--mqtt-cert fifo --mqtt-key a.key", "fifo",
            "not a regular file");
        row("key a FIFO", "--mqtt-cert a.crt --mqtt-key fifo", "fifo", "not a regular file");
        row("CA garbage", "--mqtt-ca garbage.pem", "garbage.pem", "holds no PEM certificate");
        row("CA empty", "--mqtt-ca empty.pem", "empty.pem", "is empty");
        row("CA in DER", "--mqtt-ca a.der", "a.der", "DER");
        row("CA a directory", "--mqtt-ca folder", "folder", "is a directory");
        row("CA missing", "--mqtt-ca none.pem", "none.pem", "No such file");
        row("certificate garbage", "--mqtt-cert garbage.pem --mqtt-key a.key", "garbage.pem",
            "holds no PEM certificate");
        row("key of another certificate", "--mqtt-cert a.crt --mqtt-key b.key", "b.key",
            "does not belong to the client certificate");
        row("key readable by others", "--mqtt-cert a.crt --mqtt-key loose.key", "loose.key",
            "(mode 0644)");
        row("key behind a pass phrase", "--mqtt-cert a.crt --mqtt-key locked.key", "locked.key",
            "pass phrase");
    }
    void brokerFilesAreCheckedAtStart() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QString, fault);
        const QString path = tls_.filePath(file);
        for (QString& argument : arguments)
            if (!argument.startsWith("--")) argument = tls_.filePath(argument);
        // Were a file taken, the run would end by itself, with 0.
        for (const char* broker : {"--publish", "--view"}) {
            QStringList all{"--quit-after", "3", broker, "mqtts://127.0.0.1:1/plant"};
            if (QByteArray(broker) == "--publish")
                all << "--headless"
                    << "--simulate";
            all += arguments;
            const Run run = Start(all, noDisplay_, 10000);
            QVERIFY2(run.finished, broker);
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.err.startsWith("vacuum-panel: ") && run.err.count('\n') == 1 &&
                         run.err.contains(path.toUtf8()) && run.err.contains(fault.toUtf8()),
                     run.err.constData());
        }
    }

    void goodBrokerFilesAreTaken() {
        const Run run =
            Start({"--headless", "--simulate", "--quit-after", "0", "--publish",
                   "mqtts://127.0.0.1:1/plant", "--mqtt-ca", tls_.filePath("a.crt"), "--mqtt-cert",
                   tls_.filePath("a.crt"), "--mqtt-key", tls_.filePath("a.key")},
                  noDisplay_);
        QVERIFY(run.finished);
        QVERIFY2(run.exitCode == 0, run.err.constData());
    }

    void brokerUrls_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("underscore in a host name") << "mqtt://mqtt_broker.site1/p" << true;
        QTest::newRow("fully qualified with the final dot") << "mqtt://broker.site./p" << true;
        QTest::newRow("link-local with its zone") << "mqtt://[fe80::1%eth0]:1883/p" << true;
        QTest::newRow("zone by number") << "mqtts://[fe80::1%2]/p" << true;
        QTest::newRow("empty zone") << "mqtt://[fe80::1%]/p" << false;
        QTest::newRow("empty label") << "mqtt://broker..site/p" << false;
        QTest::newRow("query") << "mqtt://broker/p?x=1" << false;
        QTest::newRow("fragment") << "mqtt://broker/p#top" << false;
        QTest::newRow("user and password") << "mqtt://alice:secret@broker/p" << false;
        QTest::newRow("password with a slash") << "mqtt://alice:sec/ret@broker/p" << false;
        QTest::newRow("password with an at") << "mqtt://alice:sec@ret@broker:x/p" << false;
    }
    // A refused URL is echoed to help, but never what may be a password.
    void brokerUrls() {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        const auto o = vp::app::ParseCommandLine({"vacuum-panel", "--publish", url});
        QCOMPARE(!o.exitCode, accepted);
        if (accepted) return;
        QCOMPARE(*o.exitCode, 2);
        for (const char* secret : {"secret", "sec", "ret@"})
            QVERIFY2(!o.message.contains(secret), qPrintable(o.message));
    }

    void accepted() {
        const auto o = vp::app::ParseCommandLine({"vacuum-panel", "--port", "2=/dev/pts/7",
                                                  "--port=10=/tmp/link", "--screenshot", "out.png",
                                                  "--quit-after", "1.5", "--simulate"});
        QVERIFY(!o.exitCode);
        QCOMPARE(o.ports.value(2), QStringLiteral("/dev/pts/7"));
        QCOMPARE(o.ports.value(10), QStringLiteral("/tmp/link"));
        QCOMPARE(o.screenshot, QStringLiteral("out.png"));
        QCOMPARE(*o.quitAfterSeconds, 1.5);
        QVERIFY(o.simulate);
        QVERIFY(!vp::app::ParseCommandLine({"vacuum-panel"}).exitCode);
        // The longest wait Qt's timers take, and the simulator beside a port other than its own.
        const auto longest = vp::app::ParseCommandLine(
            {"vacuum-panel", "--quit-after", "2147483", "--simulate", "--port", "4=/dev/ttyUSB0"});
        QVERIFY(!longest.exitCode);
        QCOMPARE(*longest.quitAfterSeconds, 2147483.0);
        // Qt's own options are the application object's to take.
        const auto qt = vp::app::ParseCommandLine({"vacuum-panel", "-platform", "offscreen",
                                                   "--style", "Fusion", "-reverse", "--simulate"});
        QVERIFY2(!qt.exitCode, qPrintable(qt.message));
        QVERIFY(qt.simulate);
        // Exit codes and first lines are checked on the real program; here, what help holds.
        const QString help = vp::app::ParseCommandLine({"vacuum-panel", "--help"}).message;
        QVERIFY(help.contains("--port") && !help.contains("platform"));
    }

    void rejected_data() {
        QTest::addColumn<QStringList>("args");
        // Unknown options are refused in the program's own test, as a user meets them.
        for (const char* args :
             {"--port 3", "--port 0=/dev/x", "--port a=/dev/x", "--port 2=", "--quit-after soon",
              "--quit-after -1", "--quit-after 2147484", "--screenshot", "--screenshot shot.jpg",
              "--simulate --port 3=/dev/ttyUSB0", "extra",
              "--publish mqtt://h/a --publish mqtt://h/b", "--view mqtt://h/a --view mqtt://h/a",
              "--record a --record b", "--quit-after 1 --quit-after 2",
              "--publish mqtts://h/a --mqtt-ca="})
            QTest::newRow(args) << QStringList{"vacuum-panel"} + QString(args).split(' ');
    }

    void rejected() {
        QFETCH(QStringList, args);
        const auto o = vp::app::ParseCommandLine(args);
        QCOMPARE(o.exitCode.value_or(0), 2);
        QVERIFY(o.message.startsWith("vacuum-panel: "));
        QCOMPARE(o.message.count('\n'), 1);
    }

    // Reaching here at all means the reader's going did not end the program with SIGPIPE.
    void pipeWhoseReaderGoesAwayFailsOnce() {
        int ends[2];
        QCOMPARE(::pipe2(ends, O_NONBLOCK), 0);
        TrafficRecorder recorder;
        QVERIFY(recorder.Open(QStringLiteral("/proc/self/fd/%1").arg(ends[1])).ok());
        ::close(ends[1]);
        QVERIFY(recorder.Sent("111_242\r").ok());
        QVERIFY(ReadAvailable(ends[0]).startsWith(TrafficRecorder::kHeader.data()));

        ::close(ends[0]);
        QCOMPARE(Said(recorder.Sent("111_242\r")), kNotice + QStringLiteral("Broken pipe"));
        QVERIFY(!recorder.IsRecording());
        QVERIFY(recorder.Received("111_", true).ok());  // said once
    }

    void fifoRecordsFromWhenItsReaderComes() {
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath("record"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        TrafficRecorder recorder;
        // No reader: nothing waits for one, and nothing is lost that anyone could read.
        QVERIFY(recorder.Open(QString::fromLocal8Bit(fifo)).ok());
        QVERIFY(recorder.IsRecording());
        QVERIFY(recorder.Sent("038_250\r").ok());

        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        QVERIFY(recorder.Sent("111_242\r").ok());
        const QList<QByteArray> lines = ReadAvailable(reader).split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QByteArray(TrafficRecorder::kHeader.data()));
        QVERIFY2(lines[1].endsWith("\tTX\t111_242\\r"), lines[1].constData());
        ::close(reader);
    }

    void fileLimitReachedInsideALine() {
        QTemporaryDir dir;
        TrafficRecorder recorder;
        QVERIFY(recorder.Open(dir.filePath("record")).ok());
        const FileSizeLimit limit(TrafficRecorder::kHeader.size() + 10);
        QCOMPARE(Said(recorder.Sent("111_242\r")), kNotice + QStringLiteral("File too large"));
        QVERIFY(!recorder.IsRecording());
    }

private:
    // A client certificate and its key, another key, and what a site gets wrong with them.
    void MakeTlsFiles() {
        const QString folder = tls_.path();
        QVERIFY(Openssl(folder,
                        "req -x509 -days 2 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                        "-subj /CN=vp-test-client -keyout a.key -out a.crt"));
        QVERIFY(Openssl(folder,
                        "genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out b.key"));
        QVERIFY(Openssl(folder, "x509 -in a.crt -outform DER -out a.der"));
        QVERIFY(Openssl(folder, "pkey -in a.key -aes256 -passout pass:x -out locked.key"));
        QVERIFY(QFile::copy(tls_.filePath("a.key"), tls_.filePath("loose.key")));
        QFile garbage(tls_.filePath("garbage.pem"));
        QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write("not a certificate\n") > 0);
        QFile empty(tls_.filePath("empty.pem"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        QVERIFY(QDir(folder).mkdir("folder"));
        QCOMPARE(::mkfifo(QFile::encodeName(tls_.filePath("fifo")).constData(), 0600), 0);
        for (const char* key : {"a.key", "b.key", "locked.key"})
            QCOMPARE(::chmod(QFile::encodeName(tls_.filePath(key)).constData(), 0600), 0);
        QCOMPARE(::chmod(QFile::encodeName(tls_.filePath("loose.key")).constData(), 0644), 0);
    }

    QTemporaryDir runtime_, tls_;
    QProcessEnvironment withWindow_, noDisplay_;
};

QTEST_GUILESS_MAIN(TestPanelProgram)
#include "tst_panel_program.moc"
