/*
 * Runs a program to its end with the given arguments, input, environment and folder, and returns
 * its exit code with both outputs decoded as UTF-8.
 */
#include "support/run_program.h"

#include "support/build_programs.h"

#include <QProcess>

namespace rv::test {

Outcome RunProgram(const QString &program, const QStringList &args, const QByteArray &input, const QProcessEnvironment &env,
                   const QString &cwd)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    if (!input.isEmpty())
        p.write(input);
    // A program that reads its input up to end-of-file would otherwise wait until the timeout.
    p.closeWriteChannel();
    Outcome r;
    // A restore of a whole database on a loaded machine takes its time.
    if (!p.waitForFinished(180000))
        return r;
    // After a crash exitCode() has no meaning, so the result is -1, as after a timeout.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Outcome RunSuite(const QStringList &args, const QByteArray &input, const QProcessEnvironment &env, const QString &cwd)
{
    return RunProgram(BuildProgram("bin/rvsuite"), args, input, env, cwd);
}

std::string Told(const Outcome &r) { return ("out: " + r.out + "\nerr: " + r.err).toStdString(); }

} // namespace rv::test
