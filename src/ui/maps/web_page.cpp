#include "ui/maps/web_page.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace nv {

namespace {

// The map page's own page: callbacks arrive as navigations; script dialogs never show (the
// browser stays silent when the map services cannot be reached).
class MapWebEnginePage : public QWebEnginePage {
  public:
    MapWebEnginePage(QObject* parent, std::function<bool(const QUrl&)> onNavigation)
        : QWebEnginePage(parent), onNavigation_(std::move(onNavigation)) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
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
    document_->runJavaScript(QString::fromStdString(*script));
    ++calls_;
    return true;
}

CExplorer1::CExplorer1(QWidget* parent) : QWebEngineView(parent) {
    auto* page = new MapWebEnginePage(this, [this](const QUrl& url) {
        const MapCallback cb =
            ParseMapCallback(url.toString().toStdString(), pageAddress_.toStdString());
        if (!cb.allowed) emit mapCallback(cb);
        return cb.allowed;
    });
    QWebEngineSettings* s = page->settings();
    // Without it script navigations to "changeZoom:..." never reach the page's handler.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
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
        if (ok && url().toString() == pageAddress_) ready_ = true;
    });
}

void CExplorer1::Navigate(const QString& path) {
    pageAddress_ = QUrl::fromLocalFile(path).toString();
    ready_ = false;
    loading_ = true;
    ++loads_;
    load(QUrl(pageAddress_));
}

void CExplorer1::Refresh() {
    ready_ = false;
    loading_ = true;
    ++loads_;
    if (url().isEmpty()) {
        load(QUrl(pageAddress_));
    } else {
        reload();
    }
}

}  // namespace nv
