// SPDX-License-Identifier: MIT
#include "engine/words.h"

#include "reword/levels.h"
#include "reword/overlap.h"

#include <QDir>
#include <QHash>

namespace inkturn {
namespace {

// A refusal by HTTP status, named: the network is not to blame for it.
QString statusRefusal(int status)
{
    // Built on the first call and kept for the rest of the run. A status missing from the table
    // gives an empty QString, and the range tests below rely on that emptiness.
    static const QHash<int, QString> meanings{
        {404, QStringLiteral("找不到翻译接口，请检查接口地址")},
        {405, QStringLiteral("不接受这种请求方式")},
        {413, QStringLiteral("请求内容太长")},
        {414, QStringLiteral("请求地址太长")},
        {429, QStringLiteral("请求太频繁")},
    };
    // A status with its own entry keeps its words, because each range below fills in only an empty
    // meaning. So 503 gets the shared server-error words and 302 the redirect words, while 418
    // stays without a meaning.
    QString meaning = meanings.value(status);
    if (meaning.isEmpty() && status >= 500 && status < 600)
        meaning = QStringLiteral("服务器出错，请稍后再试");
    if (meaning.isEmpty() && status >= 300 && status < 400)
        meaning = QStringLiteral("要求跳转到别的地址，已拒绝");
    // A status below 300 is no refusal, so the sentence names neither status nor cause. 0 lands
    // here too, and that is what toInt() hands over from causeText() when the code is not a
    // number.
    if (status < 300)
        return QStringLiteral("请求错误,请检查网络连接");
    // 429 gives "翻译服务拒绝了请求：HTTP状态429（请求太频繁）"; a status without a meaning ends after its number,
    // with no empty brackets.
    return QStringLiteral("翻译服务拒绝了请求：HTTP状态%1").arg(status) +
           (meaning.isEmpty() ? QString() : QStringLiteral("（%1）").arg(meaning));
}

// "16 MiB", "300 KiB": a bound on an answer.
QString sizeText(qint64 bytes)
{
    // MiB is used only for whole ones; anything else is told in KiB, rounded up so that the text
    // never states less than the real bound. 16777216 bytes give "16 MiB", one byte more gives
    // "16385 KiB", and 1572864 give "1536 KiB".
    return bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0
               ? QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024))
               : QStringLiteral("%1 KiB").arg((bytes + 1023) / 1024);
}

QString errorText(QNetworkReply::NetworkError error, bool timedOut)
{
    // The time limit is tested before the error code: Qt reports a reply ended by abort() as
    // OperationCanceledError, which the switch would turn into the general "网络错误". The phrases
    // carry no full stop, since networkText() sets them in the middle of a sentence.
    if (timedOut)
        return QStringLiteral("服务器在限定时间内没有应答");
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝连接");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器提前关闭了连接");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("连接超时");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("安全连接失败");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("服务器要求从https跳转到不安全的http，已拒绝");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("跳转次数过多");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("地址无效");
    default:
        return QStringLiteral("网络错误");
    }
}

// The service's refusals by their code, in the words of their cause: its own message is English
// and terse ("Invalid Sign").
QString refusalCause(const QString &code)
{
    // The codes are compared as text, exactly as Failure carries them. A code not listed gives an
    // empty string, which serviceRefusalText() takes as the sign to lead with the code itself.
    static const QHash<QString, QString> causes{
        {QStringLiteral("52001"), QStringLiteral("请求超时")},
        {QStringLiteral("52002"), QStringLiteral("翻译服务暂时出错")},
        {QStringLiteral("52003"), QStringLiteral("appid不正确或未开通服务")},
        {QStringLiteral("54000"), QStringLiteral("请求缺少参数")},
        {QStringLiteral("54001"), QStringLiteral("密钥不正确")},
        {QStringLiteral("54003"), QStringLiteral("请求过于频繁")},
        {QStringLiteral("54004"), QStringLiteral("账户余额不足")},
        {QStringLiteral("54005"), QStringLiteral("长文本请求过于频繁")},
        {QStringLiteral("58000"), QStringLiteral("本机IP不在允许范围内")},
        {QStringLiteral("58001"), QStringLiteral("不支持这一翻译方向")},
        {QStringLiteral("58002"), QStringLiteral("翻译服务已关闭")},
        {QStringLiteral("90107"), QStringLiteral("appid认证未通过或未生效")},
    };
    return causes.value(code);
}

// "翻译服务拒绝了请求：密钥不正确（错误码54001，Invalid Sign）": the cause in words where the code
// is known, the code and the service's own message always.
QString serviceRefusalText(const Failure &failure)
{
    const QString cause = refusalCause(failure.code);
    // The comma belongs to the message, so that an empty one leaves nothing behind: 54003 without
    // a message ends in "（错误码54003）".
    const QString said =
        failure.detail.isEmpty() ? QString() : QStringLiteral("，") + failure.detail;
    if (cause.isEmpty())
        return QStringLiteral("翻译服务拒绝了请求：错误码%1（%2）")
            .arg(failure.code, failure.detail);
    // All the values go in through one arg() call, which does not search inserted text for
    // markers. A "%1" inside the service's own message therefore stays as it came; a chain of
    // arg() calls could fill it with the next value.
    return QStringLiteral("翻译服务拒绝了请求：%1（错误码%2%3）").arg(cause, failure.code, said);
}

QString networkText(const QString &why)
{
    return QStringLiteral("翻译请求失败：%1，请检查网络连接").arg(why);
}

QString emptyLineText(qint64 repeats)
{
    const QString said = QStringLiteral("翻译结果中有一行是空的，而原文这一行有字");
    // With no repeats made the sentence leaves the count out, instead of saying that it was tried
    // 0 times.
    if (repeats > 0)
        return said + QStringLiteral("，重试%1次后仍然如此，服务器的应答无法使用").arg(repeats);
    return said + QStringLiteral("，服务器的应答无法使用");
}

} // namespace

QString networkFaultText(const NetworkFault &fault)
{
    // There is no default, so a compiler that checks enum switches can point out a kind added
    // later. The return after the switch serves a value that matches no case. bound is read only
    // for TooLarge, error and timedOut only for NoAnswer.
    switch (fault.kind) {
    case NetworkFault::None:
        return QString();
    case NetworkFault::BadAddress:
        return QStringLiteral("地址无效");
    case NetworkFault::TooLarge:
        return QStringLiteral("服务器的应答超过%1，已停止接收").arg(sizeText(fault.bound));
    case NetworkFault::NoAnswer:
        return errorText(fault.error, fault.timedOut);
    }
    return QString();
}

QString routeText(const QString &from, const QString &to)
{
    return languageName(from) + QStringLiteral(">>>") + languageName(to);
}

QString causeText(const Failure &failure)
{
    // The cause decides how the other fields are read. code is an HTTP status for HttpStatus but
    // the service's own code for the two service refusals. detail is the whole sentence for Told,
    // the service's message in a refusal, and the other address for RedirectRefused. count is the
    // number of repeats. Whoever builds a Failure must fill the fields its cause reads here.
    switch (failure.cause) {
    case Failure::Unstated:
        return QString();
    case Failure::Told:
        return failure.detail;
    case Failure::EmptyText:
        return QStringLiteral("翻译内容为空！");
    case Failure::UnsendableAppid:
        return QStringLiteral("appid中含有空格、换行或符号，无法发送请求，请检查填写的appid");
    case Failure::NoAnswer:
        return networkText(networkFaultText(failure.network));
    case Failure::KeptDropping:
        // The repeats go inside the frame of networkText(), before its advice: a timeout after 3
        // repeats reads "翻译请求失败：连接超时，重试3次后仍然如此，请检查网络连接".
        return networkText(QStringLiteral("%1，重试%2次后仍然如此")
                               .arg(networkFaultText(failure.network))
                               .arg(failure.count));
    case Failure::ServiceRefusal:
        // The advice depends on kind, not on the code, and takes a second line of its own. A
        // refusal of another kind, such as one for too many requests, does not send the user to
        // check the key.
        return serviceRefusalText(failure) +
               (failure.kind == Failure::Credentials
                    ? QStringLiteral("\n请检查appid和密钥是否填写正确")
                    : QString());
    case Failure::ServiceKeptRefusing:
        return serviceRefusalText(failure) +
               QStringLiteral("，重试%1次后仍然如此").arg(failure.count);
    case Failure::HttpStatus:
        return statusRefusal(failure.code.toInt());
    case Failure::RedirectRefused:
        return QStringLiteral("服务器要求把请求转到另一个地址（%1），已拒绝：文本和签名只发往所设的"
                              "接口，请检查接口地址")
            .arg(failure.detail);
    case Failure::UnreadableAnswer:
        return QStringLiteral("翻译结果格式错误，服务器的应答无法识别");
    case Failure::LineCountMismatch:
        return QStringLiteral("翻译结果的行数与原文不符，服务器的应答无法识别");
    case Failure::LineTooLong:
        return QStringLiteral("翻译结果中有一行远长于原文，服务器的应答无法识别");
    case Failure::EmptyLine:
        return emptyLineText(failure.count);
    case Failure::HopTooLong:
        return QStringLiteral("翻译结果远长于原文，服务器的应答无法识别");
    case Failure::SentenceCountMismatch:
        return QStringLiteral("改写后的句数与发送的句数不符，结果未采用，请重试。");
    case Failure::RoundCountMismatch:
        return QStringLiteral("改写后的句数与发送的句数不符，本轮未采用，请重试。");
    case Failure::Stopped:
        return QStringLiteral("已停止");
    }
    return QString();
}

QString stoppedText(const Failure &failure)
{
    // An empty from means that no hop had begun. failureText() and logEntries() both test the
    // empty result to leave the second line out.
    if (failure.from.isEmpty())
        return QString();
    return routeText(failure.from, failure.to) + QStringLiteral("失败，去重已中止");
}

QString failureText(const Failure &failure)
{
    const QString stopped = stoppedText(failure);
    // The line feed is added only when a second line follows, so a failure before the first hop
    // does not end in an empty line.
    return stopped.isEmpty() ? causeText(failure) : causeText(failure) + '\n' + stopped;
}

QString cacheNoticeText(const CacheNotice &notice)
{
    const QString path = QDir::toNativeSeparators(notice.path);
    // What became of the month's usage, when the file could not keep it.
    const QString ledger = notice.ledgerInMemory
                               ? QStringLiteral("；本月用量本次照常计算，但无法记入文件，"
                                                "以后的运行会少算这次的用量")
                               : QString();
    // ledger opens with its own semicolon and stands before the full stop, so the sentence stays
    // whole with or without it. One arg() call fills all three places, so a percent sign in the
    // path is not taken for a marker.
    const auto unusable = [&](const QString &why) {
        return QStringLiteral("无法在%1使用译文缓存（%2），本次运行不使用缓存%3。")
            .arg(path, why, ledger);
    };
    switch (notice.kind) {
    case CacheNotice::Where:
        // The window's words: its menu, never the command line's options.
        return QStringLiteral("译文已逐行缓存在%1，相同的句子以后不再发送；要清空或关闭，请用菜单"
                              "“墨转”里的“清除缓存”或“使用译文缓存”。")
            .arg(path);
    case CacheNotice::Unreadable:
        return QStringLiteral("无法读取译文缓存%1，本次运行不使用缓存。").arg(path);
    case CacheNotice::NoFolder:
        return unusable(QStringLiteral("无法创建文件夹"));
    case CacheNotice::NotACache:
        return unusable(QStringLiteral("文件无法识别"));
    case CacheNotice::Unusable:
        return unusable(notice.reason);
    case CacheNotice::Stuck:
        return QStringLiteral("译文缓存文件%1已损坏且无法移开，本次运行不使用缓存；请删除该文件。")
            .arg(path);
    case CacheNotice::MovedAside:
        return QStringLiteral("译文缓存文件已损坏，已移到%1并新建缓存，本次运行照常进行。")
            .arg(path);
    // notice.action is the index into the array, so its values must stay in the order read 0,
    // write 1, clear 2. A new action needs its word here at the matching place.
    case CacheNotice::Failed: {
        static const QString actions[] = {QStringLiteral("读取"), QStringLiteral("写入"),
                                          QStringLiteral("清除")};
        return QStringLiteral("译文缓存无法%1（%2），本次运行不再使用缓存%3。")
            .arg(actions[notice.action], notice.reason, ledger);
    }
    }
    return QString();
}

QString guardedText(GuardedSpan::Kind kind)
{
    // These are bare nouns, because keptReasonText() sets them inside its sentence.
    switch (kind) {
    case GuardedSpan::Term:
        return QStringLiteral("术语");
    case GuardedSpan::Address:
        return QStringLiteral("网址或邮箱");
    case GuardedSpan::Citation:
        return QStringLiteral("引用标注");
    case GuardedSpan::Title:
        return QStringLiteral("书名");
    case GuardedSpan::Formula:
        return QStringLiteral("公式");
    case GuardedSpan::Number:
        return QStringLiteral("数字");
    case GuardedSpan::Latin:
        return QStringLiteral("外文词");
    }
    return {};
}

QString keptSummaryText(int kept)
{
    return QStringLiteral("%1句因数字或术语改变而保留原句").arg(kept);
}

QString keptReasonText(GuardedSpan::Kind kind)
{
    return QStringLiteral("两次翻译都改变了其中的%1，保留原句").arg(guardedText(kind));
}

QString roundText(int round, int taken, double before, double after)
{
    // The calls run in the order of the markers, since each arg() fills the lowest number left.
    // The percent sign after %3 and %4 has no digit behind it and stays as a plain character.
    return QStringLiteral("第%1轮：改写%2句，相同比例 %3% → %4%")
        .arg(round)
        .arg(taken)
        .arg(before, 0, 'f', 1)
        .arg(after, 0, 'f', 1);
}

std::vector<LogEntry> gateEntries(const Judgement &judgement)
{
    switch (judgement.verdict) {
    case Verdict::UpToDate:
        return {{QStringLiteral("已经是最新版本！")}};
    // Without an address the text simply ends after its colon. Version and address go in by one
    // call, so an escape such as "%20" in the address is left alone.
    case Verdict::NewerVersion:
        return {{QStringLiteral("发现新版本，请更新！新版本号：%1 \n下载地址为：%2")
                     .arg(judgement.version, judgement.newUrl.value_or(QString())),
                 LogKind::Failure}};
    // A failed check goes on to the shared ending below. A network fault is told first; then a
    // status other than 200, as the bare number, such as "404"; a 200 that still failed means that
    // the file came but could not be read.
    case Verdict::FailedCheck:
        break;
    }
    // The status alone, as the check has always said it.
    const QString what =
        judgement.fault.failed()
            ? QStringLiteral("检查更新失败：%1").arg(networkFaultText(judgement.fault))
        : judgement.status != 200 ? QString::number(judgement.status)
                                  : QStringLiteral("检查更新失败：版本文件格式错误");
    return {{what, LogKind::Failure}, {QStringLiteral("请检查网络连接！"), LogKind::Failure}};
}

std::vector<LogEntry> logEntries(const JobEvent &event)
{
    // Each entry returned is one paragraph of the log, in order, and an entry that names no kind
    // is Progress. The fields read depend on the kind of event, as with the causes of a Failure.
    switch (event.kind) {
    case JobEvent::HopDone:
        if (!event.shown)
            return {};
        return {{routeText(event.from, event.to) + QStringLiteral("完成：") + event.text}};
    case JobEvent::Waiting:
    case JobEvent::Repeating:
        // The words the log has always had, whatever the pause; the status bar tells its length.
        return {{QStringLiteral("延时1s后继续，稍等...")}};
    case JobEvent::RateLearned:
        return {{QStringLiteral("翻译服务限制了请求频率，此后这个appid每秒最多发送%1个请求")
                     .arg(event.count)}};
    case JobEvent::CacheSaid:
        return {{cacheNoticeText(event.notice),
                 event.notice.fault() ? LogKind::Failure : LogKind::Progress}};
    case JobEvent::Completed:
        // chain is followed without a test, here and for SecondChain, so both events must carry
        // one. done holds UTF-8 bytes, not a QString.
        return {{QString::fromUtf8(event.chain->done) + QStringLiteral("请查看输出窗口")}};
    case JobEvent::Failed: {
        // The cause and the stopped hop become two entries, where failureText() joins them into
        // one text.
        std::vector<LogEntry> lines{{causeText(event.failure), LogKind::Failure}};
        const QString stopped = stoppedText(event.failure);
        if (!stopped.isEmpty())
            lines.push_back({stopped, LogKind::Failure});
        return lines;
    }
    case JobEvent::Stopped:
        // A Failure is made up on the spot so that the words for stopping stay in causeText()
        // alone.
        return {{causeText({Failure::Cancelled, Failure::Stopped})}};
    case JobEvent::RoundDone:
        return {{roundText(event.round, event.count, event.before, event.after)}};
    case JobEvent::SecondChain: {
        QStringList through;
        // The count starts at 1 because the first hop's from is the language of the text itself.
        // For the hops zh>en, en>jp and jp>zh this lists the names of en and jp, the languages
        // passed through.
        for (std::size_t i = 1; i < event.chain->hops.size(); ++i)
            through << languageName(QString::fromLatin1(event.chain->hops[i].from));
        return {{QStringLiteral("有%1句的数字或术语在译回后改变，改经%2再译一次")
                     .arg(event.count)
                     .arg(through.join(QStringLiteral("、")))}};
    }
    case JobEvent::Kept:
        return {{keptReasonText(event.guarded) + QStringLiteral("：") + event.text}};
    }
    return {};
}

QString estimateSummary(const CostEstimate &estimate)
{
    // The number of steps is the number of entries in hopChars, one a hop, the same list that
    // hopCharsTexts() tells one by one.
    return QStringLiteral("预计计费约%1字符（%2步，已缓存%3行）")
        .arg(charsText(estimate.chars))
        .arg(estimate.hopChars.size())
        .arg(estimate.cachedLines);
}

QString secondChainText(const CostEstimate &estimate)
{
    if (estimate.secondChainChars <= 0)
        return {};
    return QStringLiteral("含数字或术语的句子译回后若有改变，换一条语言链重译，最多另计约%1字符")
        .arg(charsText(estimate.secondChainChars));
}

QStringList hopCharsTexts(const CostEstimate &estimate)
{
    QStringList texts;
    // Hops count from 0 here and from 1 in the text, so hopChars[0] is "第1步".
    for (std::size_t hop = 0; hop < estimate.hopChars.size(); ++hop)
        texts << QStringLiteral("第%1步：约%2字符")
                     .arg(hop + 1)
                     .arg(charsText(estimate.hopChars[hop]));
    return texts;
}

QString cachedLinesText(const CostEstimate &estimate)
{
    // The cached lines are the first hop's: a later hop sends what the cache lacks of its own.
    return QStringLiteral("共%1行，第1步已有%2行在译文缓存里；每一步只发送缓存里没有的行")
        .arg(estimate.lines)
        .arg(estimate.cachedLines);
}

QString monthUseText(qint64 used, qint64 monthlyChars)
{
    return QStringLiteral("你的appid本机本月已用%1字符，每月免费%2字符")
        .arg(charsText(used), charsText(monthlyChars));
}

QString overlapText(const Overlap &overlap)
{
    return QStringLiteral("与原文连续%1字以上相同：%2%")
        .arg(overlap.runChars)
        .arg(overlap.percent(), 0, 'f', 1);
}

QString lengthText(const Overlap &overlap)
{
    return QStringLiteral("结果%1字／原文%2字").arg(overlap.resultChars).arg(overlap.originalChars);
}

QString targetText(double share, double target)
{
    const QString goal = QString::number(target, 'f', 1);
    // A share equal to the target has reached it. The comparison uses the unrounded values: a
    // share of 5.04 against 5.0 has not reached it, though overlapText() would show that share as
    // 5.0%.
    return share <= target ? QStringLiteral("已达到目标（不超过%1%）").arg(goal)
                           : QStringLiteral("未达到目标（不超过%1%）").arg(goal);
}

QString allFromCacheText()
{
    return QStringLiteral("全部译文取自缓存，没有发送请求，未计费。");
}

QString nothingImprovedText()
{
    return QStringLiteral("没有一句改得更好");
}

} // namespace inkturn
