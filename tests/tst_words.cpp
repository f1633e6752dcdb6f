// SPDX-License-Identifier: MIT
// The live log's words for what a command tells: every cause of a failure and every event, as the
// user reads them.
#include "client/fetch.h"
#include "engine/words.h"
#include "reword/levels.h"
#include "reword/rounds.h"

#include <QDir>
#include <QtTest>

using namespace inkturn;

// Checks the Chinese wording the application gives to failures, job events, cache notices, network
// faults, update verdicts and the target line. Small builders make a failure or event with just
// the fields a row needs; table functions pair such values with the exact expected text; the
// matching test functions pass each value to the wording functions and compare. Expected strings
// are compared character for character, so a change of punctuation or spacing in the wording has
// to be made here too. Declaring these types as metatypes lets the tables hold them and QFETCH
// read them back by type.
Q_DECLARE_METATYPE(inkturn::Failure)
Q_DECLARE_METATYPE(inkturn::JobEvent)
Q_DECLARE_METATYPE(inkturn::NetworkFault)
Q_DECLARE_METATYPE(inkturn::Judgement)

namespace {

// Takes the failure by value and returns the copy with its language pair filled in. The pair is
// what adds the second paragraph naming the stopped hop: "en" and "de" give 英文>>>德语失败，去重已中止. A
// failure left without a pair is expected to give its cause alone.
Failure atHop(Failure failure, const char *from, const char *to)
{
    failure.from = QString::fromLatin1(from);
    failure.to = QString::fromLatin1(to);
    return failure;
}

// The event is the same whether shown or not, apart from the flag, so the two rows using it prove
// that the flag alone decides between one log line and none.
JobEvent hopDone(bool shown)
{
    JobEvent event = JobEvent::of(JobEvent::HopDone);
    event.hop = 1;
    event.from = QStringLiteral("en");
    event.to = QStringLiteral("de");
    event.text = QStringLiteral("Guten Tag");
    event.shown = shown;
    return event;
}

// Serves the event kinds that carry a duration or a number. The rate row passes 0 ms and a count
// of 10, and the 10 appears in the text; the pauses pass a duration and leave the count at 0.
JobEvent counted(JobEvent::Kind kind, int ms, int count = 0)
{
    JobEvent event = JobEvent::of(kind);
    event.ms = ms;
    event.count = count;
    return event;
}

// The event keeps a pointer, not a copy. The chain passed in must outlive the event, which sits in
// the test table until the row is run.
JobEvent completed(const Chain &chain)
{
    JobEvent event = JobEvent::of(JobEvent::Completed);
    event.chain = &chain;
    return event;
}

// Wraps a notice in an event, so that the log's handling of it, including whether it counts as a
// failure, is tested as well as its text.
JobEvent cacheSaid(const CacheNotice &notice)
{
    JobEvent event = JobEvent::of(JobEvent::CacheSaid);
    event.notice = notice;
    return event;
}

// The shares are already percentages, not fractions: 40 and 12.54 are expected as 40.0% and 12.5%,
// each with one decimal.
JobEvent round(int number, int taken, double before, double after)
{
    JobEvent event = JobEvent::of(JobEvent::RoundDone);
    event.round = number;
    event.count = taken;
    event.before = before;
    event.after = after;
    return event;
}

// Points at the first of the round chains, so that list must not be empty. The expected text names
// French and Russian as the languages passed through, which ties the row to what that first chain
// holds.
JobEvent secondChain(int count)
{
    JobEvent event = JobEvent::of(JobEvent::SecondChain);
    event.count = count;
    event.chain = &roundChains().front();
    return event;
}

// The sentence is the same for each kind, so the noun naming the reason is the one part of the
// expected text that varies.
JobEvent kept(GuardedSpan::Kind kind)
{
    JobEvent event = JobEvent::of(JobEvent::Kept);
    event.text = QStringLiteral("2008年，SAP公司成立。");
    event.guarded = kind;
    return event;
}

} // namespace

// Qt Test pairs the slots by name: a slot X runs once for each row that X_data adds. Renaming one
// without the other leaves the test without its rows, and QFETCH then fails.
class WordsTest : public QObject {
    Q_OBJECT
private slots:
    void failures_data();
    void failures();
    void refusalCodes_data();
    void refusalCodes();
    void events_data();
    void events();
    void cacheNotices_data();
    void cacheNotices();
    void networkFaults_data();
    void networkFaults();
    void gate_data();
    void gate();
    void target_data();
    void target();
};

// The type given to each column must be exactly the type streamed into it, which is why a
// NetworkFault is wrapped in Failure here. A plain literal is stored as a QString read as UTF-8,
// so it fits a QString column.
void WordsTest::failures_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("text");
    // Text supplied by the caller comes out unchanged, with no prefix or advice added.
    QTest::newRow("a front end's own words")
        << Failure(Failure::Input, QStringLiteral("文档无法显示")) << "文档无法显示";
    QTest::newRow("empty text") << Failure(Failure::Input, Failure::EmptyText) << "翻译内容为空！";
    QTest::newRow("app ID that cannot be sent, at the first hop")
        << atHop({Failure::Credentials, Failure::UnsendableAppid}, "zh", "en")
        << "appid中含有空格、换行或符号，无法发送请求，请检查填写的appid\n"
           "中文>>>英文失败，去重已中止";
    QTest::newRow("bad address") << Failure(NetworkFault{NetworkFault::BadAddress})
                                 << "翻译请求失败：地址无效，请检查网络连接";
    QTest::newRow("no answer, at a hop")
        << atHop(Failure(noAnswerFault(QNetworkReply::ConnectionRefusedError, false)), "en", "de")
        << "翻译请求失败：服务器拒绝连接，请检查网络连接\n英文>>>德语失败，去重已中止";
    // The second argument says that the time limit ran out. With it set, the cancelled request is
    // told as a server that did not answer in time.
    QTest::newRow("timed out") << Failure(
                                      noAnswerFault(QNetworkReply::OperationCanceledError, true))
                               << "翻译请求失败：服务器在限定时间内没有应答，请检查网络连接";
    // The bound is given in bytes and told in the largest fitting unit: 16 * 1024 * 1024 becomes
    // 16 MiB.
    QTest::newRow("answer too large")
        << Failure(tooLargeFault(16 * 1024 * 1024))
        << "翻译请求失败：服务器的应答超过16 MiB，已停止接收，请检查网络连接";
    // The last argument is the number of repeats, and it goes into the sentence between the cause
    // and the advice.
    QTest::newRow("kept dropping")
        << Failure(noAnswerFault(QNetworkReply::RemoteHostClosedError, false),
                   Failure::KeptDropping, 5)
        << "翻译请求失败：服务器提前关闭了连接，重试5次后仍然如此，请检查网络连接";
    // The cause is chosen by the code, 58000, while the service's own message is quoted as
    // received, here not in English.
    QTest::newRow("refused by the service")
        << Failure(Failure::Refused, Failure::ServiceRefusal, QStringLiteral("58000"),
                   QStringLiteral("客户端IP非法"))
        << "翻译服务拒绝了请求：本机IP不在允许范围内（错误码58000，客户端IP非法）";
    // The text has three lines but makes two log entries: the refusal and its advice share the
    // first entry with a line break inside, and the hop is the second.
    QTest::newRow("refused for the pair, at the last hop of level 3")
        << atHop({Failure::Credentials, Failure::ServiceRefusal, QStringLiteral("54001"),
                  QStringLiteral("Invalid Sign")},
                 "est", "zh")
        << "翻译服务拒绝了请求：密钥不正确（错误码54001，Invalid Sign）\n"
           "请检查appid和密钥是否填写正确\n爱沙尼亚语>>>中文失败，去重已中止";
    QTest::newRow("kept refusing")
        << Failure(Failure::Refused, Failure::ServiceKeptRefusing, QStringLiteral("54003"),
                   QStringLiteral("Invalid Access Limit"), 20)
        << "翻译服务拒绝了请求：请求过于频繁（错误码54003，Invalid Access Limit），"
           "重试20次后仍然如此";
    // Without a known cause, the code and the message move out of the parentheses' usual place:
    // the code follows the colon directly and the message alone is bracketed.
    QTest::newRow("refused with a code of no known cause")
        << Failure(Failure::Refused, Failure::ServiceRefusal, QStringLiteral("59999"),
                   QStringLiteral("NEW ERROR"))
        << "翻译服务拒绝了请求：错误码59999（NEW ERROR）";
    // There is no code to tell, so the third argument is left empty, and the fourth carries the
    // address that the user is shown.
    QTest::newRow("sent on to another host")
        << Failure(Failure::Refused, Failure::RedirectRefused, {},
                   QStringLiteral("http://127.0.0.1:4242"))
        << "服务器要求把请求转到另一个地址（http://127.0.0.1:4242），已拒绝：文本和签名只发往所设的"
           "接口，请检查接口地址";
    QTest::newRow("HTTP 502") << Failure(Failure::Refused, Failure::HttpStatus,
                                         QStringLiteral("502"))
                              << "翻译服务拒绝了请求：HTTP状态502（服务器出错，请稍后再试）";
    QTest::newRow("HTTP 404")
        << Failure(Failure::Refused, Failure::HttpStatus, QStringLiteral("404"))
        << "翻译服务拒绝了请求：HTTP状态404（找不到翻译接口，请检查接口地址）";
    QTest::newRow("HTTP 302") << Failure(Failure::Refused, Failure::HttpStatus,
                                         QStringLiteral("302"))
                              << "翻译服务拒绝了请求：HTTP状态302（要求跳转到别的地址，已拒绝）";
    // A status without an explanation of its own is told by its number alone, with no empty
    // parentheses after it.
    QTest::newRow("HTTP 418, unnamed")
        << Failure(Failure::Refused, Failure::HttpStatus, QStringLiteral("418"))
        << "翻译服务拒绝了请求：HTTP状态418";
    // Here the failure's kind matters as well as its cause: with Network in place of Refused, the
    // status number is left out and the general connection message is used.
    QTest::newRow("HTTP 204") << Failure(Failure::Network, Failure::HttpStatus,
                                         QStringLiteral("204"))
                              << "请求错误,请检查网络连接";
    QTest::newRow("unreadable") << Failure(Failure::Malformed, Failure::UnreadableAnswer)
                                << "翻译结果格式错误，服务器的应答无法识别";
    QTest::newRow("lines that do not match")
        << Failure(Failure::Malformed, Failure::LineCountMismatch)
        << "翻译结果的行数与原文不符，服务器的应答无法识别";
    QTest::newRow("a line too long") << Failure(Failure::Malformed, Failure::LineTooLong)
                                     << "翻译结果中有一行远长于原文，服务器的应答无法识别";
    QTest::newRow("an empty line")
        << Failure(Failure::Malformed, Failure::EmptyLine)
        << "翻译结果中有一行是空的，而原文这一行有字，服务器的应答无法使用";
    // The same cause as the row above, with 20 repeats. The repeat clause goes before the closing
    // words about the answer, not at the end.
    QTest::newRow("an empty line, after repeats")
        << Failure(Failure::Malformed, Failure::EmptyLine, {}, {}, 20)
        << "翻译结果中有一行是空的，而原文这一行有字，重试20次后仍然如此，服务器的应答无法使用";
    QTest::newRow("a hop too long") << Failure(Failure::Malformed, Failure::HopTooLong)
                                    << "翻译结果远长于原文，服务器的应答无法识别";
    QTest::newRow("sentences that do not match")
        << Failure(Failure::Malformed, Failure::SentenceCountMismatch)
        << "改写后的句数与发送的句数不符，结果未采用，请重试。";
    // Differs from the row above in what is said to be discarded: this round (本轮) and not the
    // whole result (结果).
    QTest::newRow("a round's sentences that do not match")
        << Failure(Failure::Malformed, Failure::RoundCountMismatch)
        << "改写后的句数与发送的句数不符，本轮未采用，请重试。";
    QTest::newRow("stopped") << Failure(Failure::Cancelled, Failure::Stopped) << "已停止";
}

// Checks one failure by two routes, the joined text and the log entries, so that the two cannot
// drift apart.
void WordsTest::failures()
{
    QFETCH(Failure, failure);
    QFETCH(QString, text);
    QCOMPARE(failureText(failure), text);
    // The log tells the cause and the stopped hop as paragraphs of their own.
    JobEvent failed = JobEvent::of(JobEvent::Failed);
    failed.failure = failure;
    const std::vector<LogEntry> entries = logEntries(failed);
    QStringList paragraphs;
    for (const LogEntry &entry : entries) {
        paragraphs << entry.text;
        QCOMPARE(entry.kind, LogKind::Failure);
    }
    // Joining the entries with line breaks must give back the whole text. A cause may hold a line
    // break itself, so counting lines would not do; the entries are counted separately.
    QCOMPARE(paragraphs.join('\n'), text);
    // One entry for the cause, and a second when the failure names a hop. An empty source language
    // is taken to mean that there is no hop.
    QCOMPARE(int(entries.size()), failure.from.isEmpty() ? 1 : 2);
}

void WordsTest::refusalCodes_data()
{
    // Every code the service documents, with its message, named by its cause: the live log, the
    // terminal and the status bar all take this one sentence.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    // Builds the expected sentence from the three parts, and uses the code as the row's name. The
    // code and message are plain ASCII, while the cause is Chinese and must be read as UTF-8. For
    // "54004" the result ends in 账户余额不足（错误码54004，Please recharge）.
    const auto row = [](const char *code, const char *message, const char *cause) {
        QTest::newRow(code) << QString::fromLatin1(code) << QString::fromLatin1(message)
                            << QStringLiteral("翻译服务拒绝了请求：%1（错误码%2，%3）")
                                   .arg(QString::fromUtf8(cause), QString::fromLatin1(code),
                                        QString::fromLatin1(message));
    };
    row("52001", "TIMEOUT", "请求超时");
    row("52002", "SYSTEM ERROR", "翻译服务暂时出错");
    row("52003", "UNAUTHORIZED USER", "appid不正确或未开通服务");
    row("54000", "PARAM_FROM_TO_OR_Q_EMPTY", "请求缺少参数");
    row("54001", "Invalid Sign", "密钥不正确");
    row("54003", "Invalid Access Limit", "请求过于频繁");
    row("54004", "Please recharge", "账户余额不足");
    row("54005", "Long Query Too Frequently", "长文本请求过于频繁");
    row("58000", "Invalid Client IP", "本机IP不在允许范围内");
    row("58001", "INVALID_TO_PARAM", "不支持这一翻译方向");
    row("58002", "Service Closed", "翻译服务已关闭");
    row("90107", "Not Verified", "appid认证未通过或未生效");
    // With a null message the comma goes too: the parentheses hold the code alone.
    QTest::newRow("no message") << "54004" << QString()
                                << "翻译服务拒绝了请求：账户余额不足（错误码54004）";
}

void WordsTest::refusalCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    // Asks for the cause by itself, so no hop is set and no line about one is expected.
    QCOMPARE(causeText({Failure::Refused, Failure::ServiceRefusal, code, message}), text);
}

// The last column tells whether the entries are to be marked as failures or as ordinary progress.
void WordsTest::events_data()
{
    QTest::addColumn<JobEvent>("event");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("failed");
    const QString pause = QStringLiteral("延时1s后继续，稍等...");
    QTest::newRow("a hop the chain shows")
        << hopDone(true) << QStringList{"英文>>>德语完成：Guten Tag"} << false;
    // An empty list means that the event must log nothing at all. The failed column has no effect
    // in this row, since there is no entry to check it against.
    QTest::newRow("a hop the chain keeps quiet") << hopDone(false) << QStringList() << false;
    // The words the log has always had, whatever the pause: the status bar tells its length.
    QTest::newRow("the shared pair's pause, shortened")
        << counted(JobEvent::Waiting, 10) << QStringList{pause} << false;
    QTest::newRow("a repeat") << counted(JobEvent::Repeating, 1000) << QStringList{pause} << false;
    QTest::newRow("the rate learned")
        << counted(JobEvent::RateLearned, 0, 10)
        << QStringList{"翻译服务限制了请求频率，此后这个appid每秒最多发送10个请求"} << false;
    // The path is converted to the system's separators, as the wording does, so the row also holds
    // where they are backslashes.
    QTest::newRow("where the cache is")
        << cacheSaid({CacheNotice::Where, QStringLiteral("/c/l.sqlite")})
        << QStringList{QStringLiteral("译文已逐行缓存在%1，相同的句子以后不再发送；要清空或关闭，"
                                      "请用菜单“墨转”里的“清除缓存”或“使用译文缓存”。")
                           .arg(QDir::toNativeSeparators(QStringLiteral("/c/l.sqlite")))}
        << false;
    // Unlike the notice above, this one is marked as a failure. Its path is set but not told; the
    // operation and the database's message are.
    QTest::newRow("the cache failing")
        << cacheSaid({CacheNotice::Failed, QStringLiteral("/c/l.sqlite"),
                      QStringLiteral("database or disk is full"), CacheNotice::Write})
        << QStringList{"译文缓存无法写入（database or disk is full），本次运行不再使用缓存。"}
        << true;
    // The trailing true adds the clause on the month's usage, joined by a semicolon in place of
    // the full stop.
    QTest::newRow("the cache failing, the month's usage counted on in memory")
        << cacheSaid({CacheNotice::Failed, QStringLiteral("/c/l.sqlite"),
                      QStringLiteral("database or disk is full"), CacheNotice::Write, true})
        << QStringList{"译文缓存无法写入（database or disk is full），本次运行不再使用缓存；"
                       "本月用量本次照常计算，但无法记入文件，以后的运行会少算这次的用量。"}
        << true;
    QTest::newRow("level 1 done") << completed(chain1())
                                  << QStringList{"简单去重已完成！请查看输出窗口"} << false;
    QTest::newRow("level 2 done") << completed(chain2())
                                  << QStringList{"中级去重已完成！请查看输出窗口"} << false;
    QTest::newRow("level 3 done") << completed(chain3())
                                  << QStringList{"超级去重已完成！请查看输出窗口"} << false;
    // The same words as a cancelled failure, but a stop told by this event is progress, whereas a
    // Failed event logs them as a failure.
    QTest::newRow("stopped") << JobEvent::of(JobEvent::Stopped) << QStringList{"已停止"} << false;
    QTest::newRow("a round") << round(2, 3, 40, 12.54)
                             << QStringList{"第2轮：改写3句，相同比例 40.0% → 12.5%"} << false;
    QTest::newRow("a second chain")
        << secondChain(4) << QStringList{"有4句的数字或术语在译回后改变，改经法语、俄语再译一次"}
        << false;
    // Pairs each kind with the noun expected in the sentence. A kind added to the guard needs a
    // line here to be tested.
    const std::pair<GuardedSpan::Kind, const char *> reasons[] = {
        {GuardedSpan::Term, "术语"},         {GuardedSpan::Address, "网址或邮箱"},
        {GuardedSpan::Citation, "引用标注"}, {GuardedSpan::Title, "书名"},
        {GuardedSpan::Formula, "公式"},      {GuardedSpan::Number, "数字"},
        {GuardedSpan::Latin, "外文词"}};
    // The row's name is built with printf-style formatting. The literals are UTF-8, so the noun
    // must be converted with fromUtf8 before it goes into the expected sentence.
    for (const auto &[kind, name] : reasons)
        QTest::addRow("kept for its %s", name)
            << kept(kind)
            << QStringList{QStringLiteral(
                               "两次翻译都改变了其中的%1，保留原句：2008年，SAP公司成立。")
                               .arg(QString::fromUtf8(name))}
            << false;
}

void WordsTest::events()
{
    QFETCH(JobEvent, event);
    QFETCH(QStringList, log);
    QFETCH(bool, failed);
    QStringList said;
    for (const LogEntry &entry : logEntries(event)) {
        said << entry.text;
        QCOMPARE(entry.kind, failed ? LogKind::Failure : LogKind::Progress);
    }
    QCOMPARE(said, log);
}

// The path in a notice is the file or the folder, depending on the kind, and the expected text
// keeps a %1 wherever that path is told.
void WordsTest::cacheNotices_data()
{
    QTest::addColumn<CacheNotice>("notice");
    QTest::addColumn<QString>("text"); // %1: the path, as the system writes it
    const QString file = QStringLiteral("/home/u/.cache/inkturn/linecache.sqlite");
    const QString folder = QStringLiteral("/home/u/.cache/inkturn");
    QTest::newRow("unreadable") << CacheNotice(CacheNotice::Unreadable, file)
                                << "无法读取译文缓存%1，"
                                   "本次运行不使用缓存。";
    QTest::newRow("no folder") << CacheNotice(CacheNotice::NoFolder, folder)
                               << "无法在%1使用译文缓存（无法创建文件夹），"
                                  "本次运行不使用缓存。";
    QTest::newRow("not a cache") << CacheNotice(CacheNotice::NotACache, folder)
                                 << "无法在%1使用译文缓存（文件无法识别），"
                                    "本次运行不使用缓存。";
    QTest::newRow("unusable") << CacheNotice(CacheNotice::Unusable, folder,
                                             QStringLiteral("Permission denied"))
                              << "无法在%1使用译文缓存（Permission denied），"
                                 "本次运行不使用缓存。";
    // The usage clause depends on the flag and not on the kind of notice: it also follows the
    // words for an unusable cache, not just those for a failed write.
    QTest::newRow("unusable, the month's usage read")
        << CacheNotice(CacheNotice::Unusable, folder, QStringLiteral("database or disk is full"),
                       CacheNotice::Read, true)
        << "无法在%1使用译文缓存（database or disk is full），本次运行不使用缓存；"
           "本月用量本次照常计算，但无法记入文件，以后的运行会少算这次的用量。";
    QTest::newRow("stuck") << CacheNotice(CacheNotice::Stuck, file)
                           << "译文缓存文件%1已损坏且无法移开，"
                              "本次运行不使用缓存；请删除该文件。";
    // The path here is where the damaged file was moved to, not the place of the cache in use.
    QTest::newRow("moved aside") << CacheNotice(CacheNotice::MovedAside,
                                                file + QStringLiteral(".damaged-20261217-101010"))
                                 << "译文缓存文件已损坏，已移到%1并新建缓存，本次运行照常进行。";
    // Read, like Clear below and Write in the events' table, selects the verb in the sentence: 读取,
    // 清除 or 写入.
    QTest::newRow("reading failed")
        << CacheNotice(CacheNotice::Failed, file, QStringLiteral("disk I/O error"),
                       CacheNotice::Read)
        << "译文缓存无法读取（disk I/O error），本次运行不再使用缓存。";
    QTest::newRow("clearing failed")
        << CacheNotice(CacheNotice::Failed, file, QStringLiteral("database is locked"),
                       CacheNotice::Clear)
        << "译文缓存无法清除（database is locked），本次运行不再使用缓存。";
}

void WordsTest::cacheNotices()
{
    QFETCH(CacheNotice, notice);
    QFETCH(QString, text);
    // Rows that tell no path have no %1; QString::arg then returns the text unchanged and prints a
    // warning, so the comparison still holds.
    QCOMPARE(cacheNoticeText(notice), text.arg(QDir::toNativeSeparators(notice.path)));
    // Each kind in this table counts as a fault, even the damaged file moved aside, after which
    // the run goes on with a new cache.
    QVERIFY(notice.fault());
}

// These are the bare phrases. The failure text and the update check put their own words around
// them, as in 翻译请求失败：服务器拒绝连接，请检查网络连接.
void WordsTest::networkFaults_data()
{
    QTest::addColumn<NetworkFault>("fault");
    QTest::addColumn<QString>("text");
    using E = QNetworkReply;
    QTest::newRow("refused") << noAnswerFault(E::ConnectionRefusedError, false) << "服务器拒绝连接";
    QTest::newRow("no such host") << noAnswerFault(E::HostNotFoundError, false) << "找不到服务器";
    QTest::newRow("closed") << noAnswerFault(E::RemoteHostClosedError, false)
                            << "服务器提前关闭了连接";
    // The network's own timeout is worded differently from the program's time limit, which is the
    // flag in the next row.
    QTest::newRow("connection timed out") << noAnswerFault(E::TimeoutError, false) << "连接超时";
    // The flag wins over the error code: this same error without it is told as a connection closed
    // early, two rows above.
    QTest::newRow("the time limit, whatever the error")
        << noAnswerFault(E::RemoteHostClosedError, true) << "服务器在限定时间内没有应答";
    QTest::newRow("TLS") << noAnswerFault(E::SslHandshakeFailedError, false) << "安全连接失败";
    QTest::newRow("https to http") << noAnswerFault(E::InsecureRedirectError, false)
                                   << "服务器要求从https跳转到不安全的http，已拒绝";
    QTest::newRow("redirects") << noAnswerFault(E::TooManyRedirectsError, false) << "跳转次数过多";
    QTest::newRow("unknown scheme") << noAnswerFault(E::ProtocolUnknownError, false) << "地址无效";
    QTest::newRow("anything else") << noAnswerFault(E::UnknownNetworkError, false) << "网络错误";
    QTest::newRow("bad address") << NetworkFault{NetworkFault::BadAddress} << "地址无效";
    // 64 * 1024 bytes is below one MiB, so it is told in KiB.
    QTest::newRow("64 KiB") << tooLargeFault(64 * 1024) << "服务器的应答超过64 KiB，已停止接收";
    // 1000 bytes is less than 1024, and rounding down would tell a limit of 0 KiB.
    QTest::newRow("a bound in KiB, rounded up")
        << tooLargeFault(1000) << "服务器的应答超过1 KiB，已停止接收";
}

void WordsTest::networkFaults()
{
    QFETCH(NetworkFault, fault);
    QFETCH(QString, text);
    QCOMPARE(networkFaultText(fault), text);
}

void WordsTest::gate_data()
{
    QTest::addColumn<Judgement>("judgement");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("failed");
    // The address and version are filled in although neither may appear in the text: up to date is
    // told in one fixed sentence.
    Judgement upToDate;
    upToDate.verdict = Verdict::UpToDate;
    upToDate.newUrl = QStringLiteral("https://example.org/dl");
    upToDate.version = QStringLiteral("1.1");
    QTest::newRow("up to date") << upToDate << QStringList{"已经是最新版本！"} << false;
    // Copied from the row above to keep the address, with the verdict and version replaced. The
    // message holds a space and a line break before the address but is still one entry, and it is
    // marked as a failure.
    Judgement newer = upToDate;
    newer.verdict = Verdict::NewerVersion;
    newer.version = QStringLiteral("1.2");
    QTest::newRow("newer") << newer
                           << QStringList{"发现新版本，请更新！新版本号：1.2 \n下载地址为："
                                          "https://example.org/dl"}
                           << true;
    // The verdict is left at its default and a fault is set: the fault's phrase makes the first
    // entry, and the advice to check the network is a second entry of its own.
    Judgement unanswered;
    unanswered.fault = noAnswerFault(QNetworkReply::ConnectionRefusedError, false);
    QTest::newRow("no answer") << unanswered
                               << QStringList{"检查更新失败：服务器拒绝连接", "请检查网络连接！"}
                               << true;
    // No fault is set, so the status itself is the first entry, as a bare number.
    Judgement missing;
    missing.status = 404;
    QTest::newRow("404, as the status alone")
        << missing << QStringList{"404", "请检查网络连接！"} << true;
    // An answer did arrive, with status 200, but no verdict was set from it. That is told as a
    // version file in the wrong format and not as the number 200.
    Judgement malformed;
    malformed.status = 200;
    QTest::newRow("malformed") << malformed
                               << QStringList{"检查更新失败：版本文件格式错误", "请检查网络连接！"}
                               << true;
}

// Compares the entries as a list, so their order and the split between them are checked too, not
// just the combined text.
void WordsTest::gate()
{
    QFETCH(Judgement, judgement);
    QFETCH(QStringList, log);
    QFETCH(bool, failed);
    QStringList said;
    for (const LogEntry &entry : gateEntries(judgement)) {
        said << entry.text;
        QCOMPARE(entry.kind, failed ? LogKind::Failure : LogKind::Progress);
    }
    QCOMPARE(said, log);
}

// The share and the target are percentages, and the target is shown with one decimal.
void WordsTest::target_data()
{
    QTest::addColumn<double>("share");
    QTest::addColumn<double>("target");
    QTest::addColumn<QString>("text");
    QTest::newRow("below") << 3.1 << 5.0 << "已达到目标（不超过5.0%）";
    // The limit is inclusive: a share equal to the target has reached it.
    QTest::newRow("at it") << 5.0 << 5.0 << "已达到目标（不超过5.0%）";
    QTest::newRow("above") << 6.5 << 5.0 << "未达到目标（不超过5.0%）";
    // A target of zero is a real target, not a sign that none is set, so a share of 0.1 still
    // misses it.
    QTest::newRow("a target of none") << 0.1 << 0.0 << "未达到目标（不超过0.0%）";
}

// The last three checks do not depend on the row. They cover fixed sentences that have no table of
// their own, and simply run again with each row.
void WordsTest::target()
{
    QFETCH(double, share);
    QFETCH(double, target);
    QFETCH(QString, text);
    QCOMPARE(targetText(share, target), text);
    QCOMPARE(nothingImprovedText(), QStringLiteral("没有一句改得更好"));
    QCOMPARE(allFromCacheText(), QStringLiteral("全部译文取自缓存，没有发送请求，未计费。"));
    QCOMPARE(keptSummaryText(3), QStringLiteral("3句因数字或术语改变而保留原句"));
}

// The guiless main creates a QCoreApplication, so these tests need no display. A check that uses
// widgets would not work under it.
QTEST_GUILESS_MAIN(WordsTest)
#include "tst_words.moc"
