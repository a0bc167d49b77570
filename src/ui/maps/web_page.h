#pragma once
// The map views' browser: CExplorer1 shows the map page in Qt WebEngine, cancels every
// navigation but the page itself and hands the page's callbacks on; CWebPage calls the page's
// script functions.

#include <QPointer>
#include <QWebEngineView>
#include <functional>
#include <string>
#include <vector>

#include "maps/map_state.h"

class QWebEnginePage;

namespace nv {

// Registers the program's URL scheme (maps/local_scheme.h) with the browser engine; must run
// before the application object is made. Idempotent.
void RegisterLocalScheme();
// Serves the scheme to the page's profile and takes local file access from the page.
void UseLocalScheme(QWebEnginePage* page);

// The bridge to one map view's page. The document is the page once it has loaded.
class CWebPage {
  public:
    virtual ~CWebPage() = default;

    // A null document is refused ("NULL pointer").
    bool SetDocument(QWebEnginePage* document);
    bool HasDocument() const { return !document_.isNull(); }
    // Calls a page function with text arguments. The call is refused when there is no document
    // or a value is not a number; a function the page lacks is skipped by the page. True when
    // the call was sent.
    bool Call(const std::string& name);
    bool Call(const std::string& name, const std::string& a);
    bool Call(const std::string& name, const std::string& a, const std::string& b);
    bool Call(const std::string& name, const std::vector<std::string>& arguments);
    // "JSCall Error:" and a line feed, then the last failure; for diagnostics only.
    const std::string& lastError() const { return lastError_; }
    // Number of calls sent so far.
    int callCount() const { return calls_; }

  private:
    QPointer<QWebEnginePage> document_;
    std::string lastError_;
    int calls_ = 0;
};

class CExplorer1 : public QWebEngineView {
    Q_OBJECT
  public:
    explicit CExplorer1(QWidget* parent);

    // Loads a page file; only this address may be navigated to afterwards.
    void Navigate(const QString& path);
    // 4 complete, 1 loading (as the platform's ready states).
    int ReadyState() const { return ready_ ? 4 : 1; }
    void Refresh();
    // A load of the page has started and not finished.
    bool loading() const { return loading_; }
    // Loads started so far (the first one and every refresh).
    int loadCount() const { return loads_; }
    QString pageAddress() const { return pageAddress_; }

  signals:
    // A navigation other than the page itself was cancelled; the callback it carried.
    void mapCallback(const nv::MapCallback& callback);

  private:
    QString pageAddress_;
    bool ready_ = false;
    bool loading_ = false;
    int loads_ = 0;
};

}  // namespace nv
