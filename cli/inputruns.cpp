// SPDX-License-Identifier: MIT
#include "cli/inputruns.h"

#include "base/platform.h"
#include "base/resultfile.h"
#include "base/settings.h"
#include "cli/runshared.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace inkturn {

QString rewordedName(const QString &path, const QString &outputDir)
{
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    const QString stem = file.completeBaseName();
    const QString name = suffix.isEmpty() || stem.isEmpty()
                             ? file.fileName() + QStringLiteral(".reworded")
                             : stem + QStringLiteral(".reworded.") + suffix;
    // With Windows' own separators there, as its users read a path.
    return QDir::toNativeSeparators(
        (outputDir.isEmpty() ? file.dir() : QDir(outputDir)).filePath(name));
}

namespace {

// Standard output and standard error show on one terminal or go to one file: what one writes
// continues the other's last line.
bool outputsShareALine()
{
    if (platform::isTerminal(1) && platform::isTerminal(2))
        return true;
    return platform::sameFile(1, 2);
}

} // namespace

InputRuns::InputRuns(RunShared &run, TextJobs &jobs)
    : run_(run), reader_(run.settings.maxInputMb, run.options.jsonLines), texts_(run, jobs)
{
}

void InputRuns::standardInput()
{
    const int group = run_.log.open();
    // Known before anything is read or sent: the result would have nowhere to go.
    if (!run_.options.dryRun && standardOutputClosed()) {
        run_.fail(group, QStringLiteral("标准输出已关闭，结果无处可写，没有发送任何请求"));
        run_.log.close(group);
        return;
    }
    // A terminal waits for typing: say so, or the program seems to hang.
    if (platform::isTerminal(0) && !run_.options.quiet)
        run_.status.print(
            QStringLiteral("请输入要去重的文本，结束后按 %1").arg(platform::endOfInputKeys()));
    const InputText input = reader_.standardInput();
    if (!input.bytes) {
        run_.fail(group, input.failure);
        run_.log.close(group);
        return;
    }
    if (run_.options.dryRun) {
        texts_.estimate(group, input);
        run_.log.close(group);
        return;
    }
    if (input.kind == InputKind::Records) {
        // The records' lines come before what becomes of the output.
        run_.log.close(group);
        recordsToStandardOutput(*input.bytes);
        return;
    }
    const auto output = [this](int outputGroup, const QByteArray &result) {
        // Standard input is the run's one text: its end is the progress line's, which is
        // cleared first so that a result on the same terminal starts a line of its own.
        run_.status.finish();
        if (const std::optional<QString> failure = writeStandardOutput(result)) {
            run_.fail(outputGroup, *failure);
            return false;
        }
        // A result without a final line end would have the summary continue its last line.
        if (!result.endsWith('\n') && !run_.options.quiet && outputsShareALine())
            tell(QString());
        return true;
    };
    // Standard output is UTF-8 unless the encoding is forced. Standard input is read as text
    // even when it looks like a document: a document is known by its file's name.
    const TextEncoding encoding = run_.options.encoding == EncodingChoice::Gb18030
                                      ? TextEncoding::Gb18030
                                      : TextEncoding::Utf8;
    texts_.plain(group, input.name, *input.bytes, encoding,
                 [this, group, output](std::optional<TextRuns::Outcome> result) {
                     if (result && output(group, result->bytes))
                         run_.log.write(group, result->summary, LogKind::Progress);
                     run_.log.close(group);
                 });
}

void InputRuns::file(const QString &path)
{
    const int group = run_.log.open();
    const bool force = run_.options.force;
    const QString target = run_.options.outputFile
                               ? QDir::toNativeSeparators(*run_.options.outputFile)
                               : rewordedName(path, run_.options.outputDir.value_or(QString()));
    if (run_.options.verbose)
        run_.log.write(group, QStringLiteral("处理文件：%1").arg(path), LogKind::Progress);
    if (run_.options.dryRun) {
        const InputText input = reader_.file(path);
        if (input.bytes)
            texts_.estimate(group, input);
        else
            run_.fail(group, input.failure);
        run_.log.close(group);
        return;
    }
    // Both known before the first request: no quota is spent on a result that cannot land.
    // Two inputs of one name in one output folder would write one result.
    std::optional<QString> problem = destinationProblem(target, force);
    if (!problem && !force && claimed_.contains(target))
        problem = QStringLiteral("%1 已存在，没有覆盖（加 --force 可以覆盖）").arg(target);
    if (problem) {
        run_.fail(group, *problem);
        run_.log.close(group);
        return;
    }
    claimed_.insert(target);
    const InputText input = reader_.file(path);
    if (!input.bytes) {
        run_.fail(group, input.failure);
        run_.log.close(group);
        return;
    }
    if (input.kind == InputKind::Records) {
        // The records' lines come between the file's first line and its last.
        run_.log.close(group);
        fileOfRecords(input, target);
        return;
    }
    const mode_t permissions = input.permissions;
    const auto saved = [this, group, path, target,
                        permissions](std::optional<TextRuns::Outcome> result) {
        if (save(group, path, target, result ? std::optional(result->bytes) : std::nullopt,
                 permissions))
            run_.log.write(group, QStringLiteral("%1 → %2　").arg(path, target) + result->summary,
                           LogKind::Progress);
        run_.log.close(group);
    };
    if (input.kind == InputKind::Document)
        texts_.document(group, path, *input.bytes, saved);
    else
        texts_.plain(group, path, *input.bytes, std::nullopt, saved);
}

// Each record's output line is written as soon as those before it are.
void InputRuns::recordsToStandardOutput(const QByteArray &bytes)
{
    const auto failure = std::make_shared<std::optional<QString>>();
    const auto write = [this, failure](const QByteArray &lines) {
        // Records on the terminal the progress line is drawn on: it gives way to them.
        if (platform::isTerminal(1))
            run_.status.finish();
        *failure = writeStandardOutput(lines);
        return !failure->has_value();
    };
    texts_.records(bytes, write, [this, failure](bool) {
        if (!*failure)
            return;
        // After the lines of the records started before the output failed.
        const int last = run_.log.open();
        run_.fail(last, **failure);
        run_.log.close(last);
    });
}

// The result is written as the records are done, and put in place once the last one is.
void InputRuns::fileOfRecords(const InputText &input, const QString &target)
{
    const auto file = std::make_shared<ResultFile>(target, run_.options.force, input.permissions);
    texts_.records(
        *input.bytes, [file](const QByteArray &lines) { return !file->append(lines); },
        [this, target, file](bool) {
            const int last = run_.log.open();
            std::optional<QString> failure = file->finish();
            if (!failure)
                failure = file->commit();
            if (failure)
                run_.fail(last, *failure);
            else
                run_.log.write(last, QStringLiteral("结果已写入 %1").arg(target),
                               LogKind::Progress);
            run_.log.close(last);
        });
}

bool InputRuns::save(int group, const QString &path, const QString &target,
                     const std::optional<QByteArray> &result, mode_t permissions)
{
    if (!result) {
        run_.fail(group, QStringLiteral("%1 去重失败，没有写出结果").arg(path));
        return false;
    }
    if (const std::optional<QString> failure =
            writeResultFile(target, *result, run_.options.force, permissions)) {
        run_.fail(group, *failure);
        return false;
    }
    return true;
}

} // namespace inkturn
