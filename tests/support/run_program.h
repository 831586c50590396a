#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace rv::test {

// What a program of a test said and how it ended (exitCode -1: it crashed or did not end in time).
struct Outcome {
    int exitCode = -1;
    QString out, err;
};

// Runs a program to its end with input on its standard input (closed after it), in cwd when one
// is given.
Outcome RunProgram(const QString &program, const QStringList &args, const QByteArray &input = QByteArray(),
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), const QString &cwd = QString());

// This build's rvsuite, run as RunProgram runs a program.
Outcome RunSuite(const QStringList &args, const QByteArray &input = QByteArray(),
                 const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), const QString &cwd = QString());

// Both outputs, for a failed expectation's message.
std::string Told(const Outcome &r);

} // namespace rv::test
