// SPDX-License-Identifier: MIT
// The progress model: jobs' reports, in the order a run gives them, and the figures every front
// end shows after each of them.
#include "base/progressmodel.h"

#include <QtTest>

#include <vector>

using namespace inkturn;

namespace {

// What happens to the model: a job's report at a time, a job's end, or the work still queued.
struct Event {
    enum Kind { Fold, End, Expect };
    Kind kind = Fold;
    Progress report;
    qint64 atMs = 0;
    int job = -1; // -1: the window's one job, keyed by nothing
    bool whole = true;
    int requests = 0;
};
using Events = std::vector<Event>;

Event at(qint64 ms, Progress::Stage stage, int hop, int hops, const char *from, const char *to,
         int piece, int pieces, int done, int total, int cachedLines = 0, int job = -1)
{
    Event event;
    event.atMs = ms;
    event.job = job;
    event.report.stage = stage;
    event.report.hop = hop;
    event.report.hops = hops;
    event.report.from = QString::fromLatin1(from);
    event.report.to = QString::fromLatin1(to);
    event.report.piece = piece;
    event.report.pieces = pieces;
    event.report.pauseMs = stage == Progress::Pause ? 1000 : 0;
    event.report.done = done;
    event.report.total = total;
    event.report.cachedLines = cachedLines;
    return event;
}

Event ended(int job, bool whole)
{
    Event event;
    event.kind = Event::End;
    event.job = job;
    event.whole = whole;
    return event;
}

Event expected(int requests)
{
    Event event;
    event.kind = Event::Expect;
    event.requests = requests;
    return event;
}

const char keys[4] = {};

const void *key(int job)
{
    return job < 0 ? nullptr : &keys[job];
}

void apply(ProgressModel &model, const Event &event)
{
    switch (event.kind) {
    case Event::Fold:
        model.fold(event.report, event.atMs, key(event.job));
        break;
    case Event::End:
        model.end(key(event.job), event.whole);
        break;
    case Event::Expect:
        model.expect(event.requests);
        break;
    }
}

// The figures in one line: the step and the bar side by side, so that a row shows they agree.
QString described(const ProgressFigures &f)
{
    QStringList parts;
    parts << (f.hop > 0 ? QStringLiteral("step %1/%2 %3>%4, piece %5/%6")
                              .arg(f.hop)
                              .arg(f.hops)
                              .arg(f.from, f.to)
                              .arg(f.piece)
                              .arg(f.pieces)
                        : QStringLiteral("no step"));
    parts << QStringLiteral("requests %1/%2").arg(f.done).arg(f.total);
    if (f.cachedLines > 0)
        parts << QStringLiteral("%1 lines cached").arg(f.cachedLines);
    if (f.waiting)
        parts << QStringLiteral("waiting %1 ms").arg(f.waitMs);
    if (f.msLeft)
        parts << QStringLiteral("%1 ms left").arg(*f.msLeft);
    return parts.join(QStringLiteral(", "));
}

} // namespace

Q_DECLARE_METATYPE(Events)

class ProgressModelTest : public QObject {
    Q_OBJECT
private slots:
    void figures_data();
    void figures();
    void reportsAsOneJob();
};

void ProgressModelTest::figures_data()
{
    QTest::addColumn<Events>("events");
    QTest::addColumn<QStringList>("shown"); // after each event

    const auto R = Progress::Request;
    const auto P = Progress::Pause;

    // The shared pair, one piece a hop: the bar is the step's request while it is out, and the
    // step itself while the pause after it runs.
    QTest::newRow("one piece a hop, pauses")
        << Events{at(0, R, 1, 3, "zh", "en", 1, 1, 0, 3), at(400, P, 1, 3, "zh", "en", 1, 1, 1, 3),
                  at(1400, R, 2, 3, "en", "de", 1, 1, 1, 3),
                  at(1800, P, 2, 3, "en", "de", 1, 1, 2, 3),
                  at(2800, R, 3, 3, "de", "zh", 1, 1, 2, 3)}
        << QStringList{"step 1/3 zh>en, piece 1/1, requests 0/3",
                       "step 1/3 zh>en, piece 1/1, requests 1/3, waiting 1000 ms",
                       "step 2/3 en>de, piece 1/1, requests 1/3",
                       "step 2/3 en>de, piece 1/1, requests 2/3, waiting 1000 ms, 900 ms left",
                       "step 3/3 de>zh, piece 1/1, requests 2/3, 1400 ms left"};

    // Two pieces side by side; the first outgrows the limit in English and goes into the second
    // hop as two requests: the step has three, known only once it began.
    QTest::newRow("pieces appear mid-hop")
        << Events{at(0, R, 1, 3, "zh", "en", 1, 2, 0, 6), at(5, R, 1, 3, "zh", "en", 2, 2, 0, 6),
                  at(300, R, 2, 3, "en", "de", 1, 3, 1, 7),
                  at(310, R, 2, 3, "en", "de", 2, 3, 1, 7),
                  at(320, R, 2, 3, "en", "de", 3, 3, 2, 7)}
        << QStringList{
               "step 1/3 zh>en, piece 1/2, requests 0/6", "step 1/3 zh>en, piece 2/2, requests 0/6",
               "step 2/3 en>de, piece 1/3, requests 1/7", "step 2/3 en>de, piece 2/3, requests 1/7",
               "step 2/3 en>de, piece 3/3, requests 2/7, 800 ms left"};

    // The service is busy: the request waits and goes again, and a repeat is no request more.
    QTest::newRow("a pause before a repeat")
        << Events{at(0, R, 1, 3, "zh", "en", 1, 1, 0, 3), at(200, P, 1, 3, "zh", "en", 1, 1, 0, 3),
                  at(1500, R, 2, 3, "en", "de", 1, 1, 1, 3)}
        << QStringList{"step 1/3 zh>en, piece 1/1, requests 0/3",
                       "step 1/3 zh>en, piece 1/1, requests 0/3, waiting 1000 ms",
                       "step 2/3 en>de, piece 1/1, requests 1/3"};

    // The first two hops came from the cache, without a report; the first is the pause before
    // the third. Their requests are done on the bar beside the step, and took no time: the pace
    // counts only what was answered since.
    const QString lastCached = QStringLiteral("step 4/5 jp>pt, piece 1/1, requests 4/5, 4 lines "
                                              "cached, waiting 1000 ms, 1300 ms left");
    QTest::newRow("cached parts")
        << Events{at(0, P, 2, 5, "en", "de", 1, 1, 2, 5, 4),
                  at(1000, R, 3, 5, "de", "jp", 1, 1, 2, 5, 4),
                  at(1300, P, 3, 5, "de", "jp", 1, 1, 3, 5, 4),
                  at(2300, R, 4, 5, "jp", "pt", 1, 1, 3, 5, 4),
                  at(2600, P, 4, 5, "jp", "pt", 1, 1, 4, 5, 4)}
        << QStringList{"step 2/5 en>de, piece 1/1, requests 2/5, 4 lines cached, waiting 1000 ms",
                       "step 3/5 de>jp, piece 1/1, requests 2/5, 4 lines cached",
                       "step 3/5 de>jp, piece 1/1, requests 3/5, 4 lines cached, waiting 1000 ms",
                       "step 4/5 jp>pt, piece 1/1, requests 3/5, 4 lines cached", lastCached};

    // The command line's texts, two side by side and a third waiting its turn, counted a request
    // a hop until they report: the bar is the run's, the step the latest report's. A text that
    // ended shows no step; one the cache answered whole never reported.
    QTest::newRow("texts side by side")
        << Events{expected(3),
                  expected(3),
                  expected(3),
                  at(0, R, 1, 3, "zh", "en", 1, 1, 0, 3, 0, 0),
                  at(100, R, 1, 3, "zh", "en", 1, 1, 0, 3, 0, 1),
                  at(300, R, 2, 3, "en", "de", 1, 1, 1, 3, 0, 0),
                  ended(1, true),
                  ended(0, false),
                  ended(2, true)}
        << QStringList{"no step, requests 0/3",
                       "no step, requests 0/6",
                       "no step, requests 0/9",
                       "step 1/3 zh>en, piece 1/1, requests 0/9",
                       "step 1/3 zh>en, piece 1/1, requests 0/9",
                       "step 2/3 en>de, piece 1/1, requests 1/9",
                       "step 2/3 en>de, piece 1/1, requests 4/9, 375 ms left",
                       "no step, requests 4/7, 225 ms left",
                       "no step, requests 4/4"};

    // A job that ended whole did all it needed; one that failed or was stopped sends no more.
    QTest::newRow("ended whole, ended short")
        << Events{at(0, R, 1, 3, "zh", "en", 1, 1, 0, 3, 0, 0),
                  at(100, R, 1, 3, "zh", "en", 1, 1, 0, 3, 0, 1), ended(0, true), ended(1, false)}
        << QStringList{
               "step 1/3 zh>en, piece 1/1, requests 0/3", "step 1/3 zh>en, piece 1/1, requests 0/6",
               "step 1/3 zh>en, piece 1/1, requests 3/6, 100 ms left", "no step, requests 3/3"};

    // A later report with more done than it thought it needed: the bar never overflows.
    QTest::newRow("done past the total") << Events{at(0, R, 1, 1, "zh", "en", 1, 1, 2, 1)}
                                         << QStringList{"step 1/1 zh>en, piece 1/1, requests 2/2"};
}

void ProgressModelTest::figures()
{
    QFETCH(Events, events);
    QFETCH(QStringList, shown);
    ProgressModel model;
    QStringList seen;
    for (const Event &event : events) {
        apply(model, event);
        seen << described(model.figures());
    }
    QCOMPARE(seen, shown);
}

void ProgressModelTest::reportsAsOneJob()
{
    // Rounds run a job a chain: their folded figures, reported on as one job's, fold into the
    // same figures again, but for the time left, which is the front end's.
    ProgressModel rounds;
    ProgressModel shown;
    const int first = 0, second = 1;
    rounds.fold(at(0, Progress::Request, 1, 3, "zh", "en", 1, 1, 0, 3, 2).report, 0, &first);
    shown.fold(rounds.asReport(), 0);
    rounds.fold(at(0, Progress::Pause, 2, 4, "en", "jp", 2, 3, 1, 4, 5).report, 0, &second);
    shown.fold(rounds.asReport(), 0);
    QCOMPARE(described(shown.figures()),
             QStringLiteral("step 2/4 en>jp, piece 2/3, requests 1/7, 7 lines cached, "
                            "waiting 1000 ms"));
    QCOMPARE(described(rounds.figures()), described(shown.figures()));
}

QTEST_GUILESS_MAIN(ProgressModelTest)
#include "tst_progressmodel.moc"
