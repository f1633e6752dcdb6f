// SPDX-License-Identifier: MIT
// Deploy-time settings: a default fixed by the build, overridden by the environment.
#pragma once

#include <QString>

#include <optional>

namespace inkturn {

// How much of one source is read, and where it is cut: a hostile file (a PDF of 200,000 empty
// pages, or of 20,000 that share one page's text) costs no more than this, and a real source
// never comes near it.
struct SourceLimits {
    int pages = 3000;
    int chars = 5000000; // of text, as extracted
};

// Every setting, read once by a front end and handed on as a value; tests build one directly.
struct Settings {
    QString defaultAppid;  // INKTURN_APPID: the shared default pair
    QString defaultSecret; // INKTURN_SECRET
    QString baseUrl;       // INKTURN_BASE_URL: the translation endpoint
    QString updateUrl;     // INKTURN_UPDATE_URL: the version file; empty, no version gate
    QString creditUrl;     // INKTURN_CREDIT_URL
    // The numbers below as the functions further down describe them.
    int timeoutMs = 15000;
    int pauseMs = 1000;
    int runChars = 13;
    int maxChars = 1000;
    // The requests a second the user's own pair starts with (INKTURN_QPS: 1, 10 or 100, the
    // service's tiers); 0, unset, means the rate is learned from the service's first refusal.
    int qps = 0;
    int maxInputMb = 50;
    SourceLimits sourceLimits; // INKTURN_SOURCE_PAGES, INKTURN_SOURCE_CHARS
    bool cacheOn = true;
    int cacheMegabytes = 200;
    int monthlyChars = 50000;
    // Rounds on the sentences that still match stop once the share is at or below this, in
    // percent (INKTURN_TARGET_SHARE), or after this many rounds.
    double targetShare = 5.0;
    int rounds = 3;
    QString cachePath; // the line cache's file; empty: the user's cache folder
    // INKTURN_USER_APPID: the user's own pair, whose key comes from a file or INKTURN_USER_SECRET.
    QString userAppid;
    std::optional<QString> userSecret; // INKTURN_USER_SECRET, when it was set
    // INKTURN_DOCX_KEEP_REFERENCES: a document's reference list stays as written (1, the default)
    // or is reworded too (0); nothing: set to something else, which the command line refuses.
    std::optional<bool> docxKeepReferences = true;
    bool trace = false; // INKTURN_TRACE=1: the client's answers are traced on standard output

    // Reads the environment (and the secrets kept from it) over the build's defaults. A value
    // that is set but unusable is named once on standard error: the program still runs, and the
    // operator learns why it ignores it. Switches the trace on or off for the whole program.
    static Settings fromEnvironment();
    // A build or deployment with no update address has no version gate: distribution packages
    // leave updates to the package manager and never call home.
    bool versionGateEnabled() const { return !updateUrl.isEmpty(); }
};

// The program's own version, as the build defines it.
QString programVersion();

// Takes INKTURN_APPID, INKTURN_SECRET and INKTURN_USER_SECRET out of the environment and keeps
// them for the run: no child the program starts (the browser, for one) inherits the key. Called
// first thing in main, before any thread; until then the functions below read the environment.
void keepSecretsFromEnvironment();

QString default_appid();  // INKTURN_APPID
QString default_secret(); // INKTURN_SECRET
// INKTURN_USER_SECRET, the key of the user's own pair, when it was set.
std::optional<QString> userSecretSetting();
QString base_url_setting(); // INKTURN_BASE_URL
QString update_url();       // INKTURN_UPDATE_URL
QString credit_url();       // INKTURN_CREDIT_URL

// Limit on one HTTP exchange, in milliseconds (INKTURN_TIMEOUT_MS, 15 s by default).
int requestTimeoutMs();
// Length of the pause between hops and between repeated requests (INKTURN_PAUSE_MS, 1 s by
// default); tests shorten it so that they count pauses instead of sitting through them.
int pauseMs();
// Length of the shared runs that count as unchanged, in characters (INKTURN_RUN_CHARS, 13 by
// default: what duplicate checkers are commonly said to flag).
int runChars();
// Characters of text in one request (INKTURN_MAX_CHARS, 1000 by default, which every tier of the
// service accepts); a longer text goes in pieces.
int maxChars();
// The share of a result in runs shared with its original that rounds aim for, in percent
// (INKTURN_TARGET_SHARE, 5.0 by default, from 0 to 100).
double targetShare();
// Largest input the command line reads, in MiB (INKTURN_MAX_INPUT_MB, 50 by default): a device or
// a runaway pipe is refused before anything is sent.
int maxInputMb();
// The most pages and characters of text read from one source (INKTURN_SOURCE_PAGES,
// INKTURN_SOURCE_CHARS), the defaults above.
SourceLimits sourceLimits();
// INKTURN_QPS, 0 when unset or not one of the tiers.
int startingQps();

// The line cache: on unless INKTURN_CACHE is 0, false, no or off; bounded to INKTURN_CACHE_MB
// megabytes (200 by default), beyond which the least recently used lines go first.
bool cacheEnabled();
int cacheMegabytes();
// Free characters a month of the service's standard tier (INKTURN_MONTHLY_CHARS, 50,000 by
// default): a run whose estimate would pass them asks first (the window) or warns (command line).
int monthlyChars();

} // namespace inkturn
