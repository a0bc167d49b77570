/*
 * Shows one map page in Qt WebEngine and carries data both ways between it and the program.
 * Navigate registers the page file, loads it through the local scheme, and the scheme handler
 * answers the engine's requests from disk. Script calls go out through CWebPage::Call as text run
 * in the page; answers come back as navigations, which the page object cancels and CExplorer1
 * emits as mapCallback. The scheme must be registered before the application object exists, and
 * the page address must be set before a load starts, since both the navigation check and the ready
 * state compare against it.
 */
#include "ui/maps/web_page.h"

#include <QFile>
#include <QFileInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "maps/local_scheme.h"

namespace nv {

namespace {

// Serves the files that ServeLocalFolder handed out; refuses every other address.
class LocalSchemeHandler : public QWebEngineUrlSchemeHandler {
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    // A request passes three gates: the method is GET, ResolveLocalUrl gives a path, and that file
    // opens. The first two failures answer RequestDenied, the last UrlNotFound.
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        if (job->requestMethod() != QByteArrayLiteral("GET")) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString path = ResolveLocalUrl(job->requestUrl());
        if (path.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        // The job is the file's parent, because the engine reads the device after this function
        // has returned; a local QFile would be gone by then.
        auto* file = new QFile(path, job);
        if (!file->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(MimeType(path), file);
    }

  private:
    // Chooses by the lower-cased last suffix, so "MAP.HTML" is served as text/html. An unlisted
    // suffix falls back to plain bytes.
    static QByteArray MimeType(const QString& path) {
        const QString s = QFileInfo(path).suffix().toLower();
        if (s == u"html" || s == u"htm") return "text/html";
        if (s == u"js") return "text/javascript";
        if (s == u"css") return "text/css";
        if (s == u"png") return "image/png";
        if (s == u"gif") return "image/gif";
        if (s == u"bmp") return "image/bmp";
        if (s == u"jpg" || s == u"jpeg") return "image/jpeg";
        if (s == u"webp") return "image/webp";
        if (s == u"svg") return "image/svg+xml";
        return "application/octet-stream";
    }
};

// Registered before any code of ours runs (tests build their application in QTEST_MAIN); main()
// registers it again explicitly, which does nothing the second time.
const bool kSchemeRegistered = [] {
    RegisterLocalScheme();
    return true;
}();

// Views that share a profile share one handler: the second view finds it installed and returns.
// The profile owns the handler, so it outlives any single view.
void InstallSchemeHandler(QWebEngineProfile* profile) {
    if (profile->urlSchemeHandler(kLocalScheme)) return;
    profile->installUrlSchemeHandler(kLocalScheme, new LocalSchemeHandler(profile));
}

// The map page's own page: callbacks arrive as navigations; script dialogs never show (the
// browser stays silent when the map services cannot be reached).
class MapWebEnginePage : public QWebEnginePage {
  public:
    MapWebEnginePage(QObject* parent, std::function<bool(const QUrl&)> onNavigation)
        : QWebEnginePage(parent), onNavigation_(std::move(onNavigation)) {}

  protected:
    // Returning false cancels the navigation. The main frame's decision is left to onNavigation_,
    // which also reports the callback.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        // A frame of the page (a provider's) neither navigates nor reports.
        if (!isMainFrame) return false;
        return onNavigation_(url);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

  private:
    std::function<bool(const QUrl&)> onNavigation_;
};

}  // namespace

// The function-local static runs the lambda on the first call, so later calls change nothing.
void RegisterLocalScheme() {
    static const bool done = [] {
        QWebEngineUrlScheme scheme(kLocalScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    (void)done;
}

void UseLocalScheme(QWebEnginePage* page) {
    (void)kSchemeRegistered;
    InstallSchemeHandler(page->profile());
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

// A refused null leaves the earlier document in place. The document is held by a QPointer, so it
// turns null by itself when the page is destroyed.
bool CWebPage::SetDocument(QWebEnginePage* document) {
    if (!document) {
        lastError_ = "JSCall Error:\nNULL pointer";
        return false;
    }
    document_ = document;
    return true;
}

bool CWebPage::Call(const std::string& name) {
    return Call(name, std::vector<std::string>{});
}

bool CWebPage::Call(const std::string& name, const std::string& a) {
    return Call(name, std::vector<std::string>{a});
}

bool CWebPage::Call(const std::string& name, const std::string& a, const std::string& b) {
    return Call(name, std::vector<std::string>{a, b});
}

// The other overloads end here. lastError_ is not cleared by a later success, so judge a call by
// its return value.
bool CWebPage::Call(const std::string& name, const std::vector<std::string>& arguments) {
    if (document_.isNull()) {
        lastError_ = "JSCall Error:\nNULL pointer\nCannot GetScript";
        return false;
    }
    const std::optional<std::string> script = ScriptCallText(name, arguments);
    if (!script) {
        lastError_ = "JSCall Error:\nRefused call of " + name;
        return false;
    }
    // Runs asynchronously and without a result callback: true means the script was handed over,
    // not that the page has run it.
    document_->runJavaScript(QString::fromStdString(*script));
    ++calls_;
    return true;
}

CExplorer1::CExplorer1(QWidget* parent) : QWebEngineView(parent) {
    // The lambda reads pageAddress_ at each navigation, so it follows a later Navigate. An allowed
    // address loads; otherwise the parsed callback is emitted from inside the navigation request,
    // before the cancellation is returned.
    auto* page = new MapWebEnginePage(this, [this](const QUrl& url) {
        const MapCallback cb =
            ParseMapCallback(url.toString().toStdString(), pageAddress_.toStdString());
        if (!cb.allowed) emit mapCallback(cb);
        return cb.allowed;
    });
    QWebEngineSettings* s = page->settings();
    // Without it script navigations to "changeZoom:..." never reach the page's handler.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    UseLocalScheme(page);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    setPage(page);
    setContextMenuPolicy(Qt::NoContextMenu);
    // A cancelled callback navigation also ends with a failed load: only the page's own load
    // counts.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        loading_ = false;
        // The address check keeps another load's end from marking the page ready. A failed end
        // leaves ready_ as it was, so a callback cancelled after loading does not undo readiness.
        if (ok && url().toString() == pageAddress_) ready_ = true;
    });
}

void CExplorer1::Navigate(const QString& path) {
    const QFileInfo file(path);
    // Hands out the file before the load asks for it. For "/work/map.html" the folder is "/work"
    // and the one name listed is "map.html".
    ServeLocalFolder(LocalHost::kMap, file.absolutePath().toStdString(), LocalFiles::kNamed,
                     {file.fileName().toStdString()});
    pageAddress_ = LocalUrl(LocalHost::kMap, file.absoluteFilePath()).toString();
    ready_ = false;
    loading_ = true;
    ++loads_;
    load(QUrl(pageAddress_));
}

void CExplorer1::Refresh() {
    ready_ = false;
    loading_ = true;
    ++loads_;
    // An empty address means there is nothing to reload yet, so the stored page address is loaded
    // from the start.
    if (url().isEmpty()) {
        load(QUrl(pageAddress_));
    } else {
        reload();
    }
}

}  // namespace nv
