/*
 * Runs programs through QProcess, either detached, where the call returns once the program is
 * started, or waiting until it has ended. The waiting path has a fixed order: channel modes,
 * start, reading of standard error if asked for, then the exit code. Callers reach it through
 * processLauncher(), which hands out the built-in object as long as no other launcher is
 * installed.
 */
#include "platform/ProcessLauncher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace
{

QStringList toQStringList(const std::vector<std::string>& items)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items)
        list.append(QString::fromStdString(item));
    return list;
}

class SystemProcessLauncher final : public ProcessLauncher
{
public:
    bool start(const ProcessRequest& request) override
    {
        if (request.program.empty()) {
            if (request.failure)
                *request.failure = "No program file given.";
            return false;
        }
        const QString program = QString::fromStdString(request.program);
        const QStringList arguments = toQStringList(request.arguments);
        const QString folder = QString::fromStdString(request.workingFolder);
        if (!request.wait) {
            // Nothing is known here of how a detached program ends, so exitCode and errorOutput
            // stay untouched.
            QProcess detached;
            detached.setProgram(program);
            detached.setArguments(arguments);
            detached.setWorkingDirectory(folder);
            if (detached.startDetached())
                return true;
            if (request.failure)
                *request.failure = detached.errorString().toStdString();
            return false;
        }

        // The started program shares our terminal; only its standard error is collected when the caller asks.
        QProcess process;
        // Forwarding the output channel alone leaves standard error for this process to read; the
        // mode must be set before start().
        process.setProcessChannelMode(request.errorOutput ? QProcess::ForwardedOutputChannel
                                                          : QProcess::ForwardedChannels);
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.start(program, arguments);
        if (!process.waitForStarted(-1)) {
            if (request.failure)
                *request.failure = process.errorString().toStdString();
            return false;
        }
        if (request.errorOutput) {
            // Read as it comes, so that a talkative program never blocks on a full pipe; the last part is kept.
            constexpr qsizetype kKept = 16384;
            QByteArray collected;
            process.setReadChannel(QProcess::StandardError);
            // The waits also drive QProcess's state; -1 sets no time limit, so a silent program
            // keeps the loop waiting until it writes or ends.
            while (process.state() != QProcess::NotRunning) {
                process.waitForReadyRead(-1);
                collected += process.readAllStandardError();
                // Trimming in each round bounds the memory: 16000 bytes kept plus 1000 new ones
                // make 17000, and the oldest 616 go.
                if (collected.size() > kKept)
                    collected = collected.right(kKept);
            }
            // Output that arrived together with the end of the process may still be buffered after
            // the loop.
            collected += process.readAllStandardError();
            *request.errorOutput = collected.right(kKept).toStdString();
        }
        process.waitForFinished(-1);
        // A crash has no meaningful exit code, hence -1; the call still answers true because the
        // program did start.
        if (request.exitCode)
            *request.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return true;
    }

    std::string findExecutable(std::string_view name) override
    {
        return QStandardPaths::findExecutable(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
            .toStdString();
    }
};

SystemProcessLauncher g_systemLauncher;
ProcessLauncher* g_launcher = nullptr;

} // namespace

ProcessLauncher& processLauncher()
{
    return g_launcher ? *g_launcher : g_systemLauncher;
}

void setProcessLauncher(ProcessLauncher* launcher)
{
    g_launcher = launcher;
}
